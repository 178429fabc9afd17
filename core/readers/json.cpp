/*
 * Turns issues, delimiters, segments and names into JSON values, and JSON values into text. The
 * to_json overloads are ones the library finds by argument-dependent lookup, so splitResultJson
 * can push or nest a record directly. An nlohmann::json object sorts its keys, so the order
 * written here is not the order put out.
 */
#include "core/readers/json.hpp"

namespace quorvial::readers {

void to_json(nlohmann::json& j, const Issue& issue) {
  j = nlohmann::json{
      {"severity", severityName(issue.severity)}, {"code", issue.code}, {"message", issue.message}};
  if (issue.segmentIndex) j["segmentIndex"] = *issue.segmentIndex;
  if (issue.hint) j["hint"] = *issue.hint;
}

void to_json(nlohmann::json& j, const Delimiters& d) {
  j = nlohmann::json{{"element", d.element}, {"component", d.component}, {"segment", d.segment}};
  j["repetition"] = d.repetition ? nlohmann::json(*d.repetition) : nlohmann::json(nullptr);
}

void to_json(nlohmann::json& j, const Segment& s) {
  j = nlohmann::json{
      {"index", s.index}, {"id", s.id}, {"elements", elementTexts(s)}, {"raw", s.raw}};
}

void to_json(nlohmann::json& j, const PersonName& n) {
  j = nlohmann::json{{"last", n.last},
                     {"first", n.first},
                     {"middle", n.middle},
                     {"idQualifier", n.idQualifier},
                     {"id", n.id}};
}

nlohmann::json splitResultJson(const SplitResult& result) {
  nlohmann::json segments = nlohmann::json::array();
  for (const Segment& s : result.segments) segments.push_back(s);
  nlohmann::json j{
      {"delimiters", result.delimiters}, {"hasIsa", result.hasIsa}, {"segments", segments}};
  // Left out when the delimiters never change, so whoever reads the result must take a missing key
  // as an empty list.
  if (!result.changes.empty()) {
    nlohmann::json changes = nlohmann::json::array();
    for (const DelimiterChange& c : result.changes)
      changes.push_back({{"segmentStart", c.segmentStart}, {"delimiters", c.delimiters}});
    j["delimiterChanges"] = std::move(changes);
  }
  return j;
}

std::string dumpJson(const nlohmann::json& j) {
  // An indent of -1 gives one line; the library's default error handler would throw on an invalid
  // byte.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dumpJson(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace quorvial::readers
