#include "core/readers/short_text.hpp"

#include <nlohmann/json.hpp>

namespace quorvial::readers {

void to_json(nlohmann::json& j, const ShortText& t) {
  j = t.str();
}

void from_json(const nlohmann::json& j, ShortText& t) {
  t = ShortText(j.get_ref<const std::string&>());
}

void to_json(nlohmann::json& j, const ShortCode& t) {
  j = t.str();
}

void from_json(const nlohmann::json& j, ShortCode& t) {
  t = ShortCode(j.get_ref<const std::string&>());
}

void to_json(nlohmann::json& j, const CodeList& list) {
  j = nlohmann::json::array();
  for (std::string_view item : list) j.push_back(std::string(item));
}

void from_json(const nlohmann::json& j, CodeList& list) {
  list.clear();
  for (const nlohmann::json& item : j) list.push_back(item.get_ref<const std::string&>());
}

}  // namespace quorvial::readers
