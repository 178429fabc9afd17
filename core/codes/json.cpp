/*
 * Copies the code tables into one ordered JSON object whose keys keep the order of the
 * assignments. The scenarios alone change shape, from a list to an object keyed by id.
 */
#include "core/codes/json.hpp"

#include "core/codes/carc.hpp"
#include "core/codes/rarc.hpp"

namespace quorvial::codes {

nlohmann::ordered_json codeTablesJson() {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["carc"] = carcTable();
  j["rarc"] = rarcEntries();
  nlohmann::ordered_json scenarios = nlohmann::ordered_json::object();
  for (const auto& s : coreScenarios()) scenarios[s.id] = s;
  j["coreScenarios"] = std::move(scenarios);
  j["categoryLabels"] = categoryLabels();
  j["categoryGuidance"] = categoryGuidance();
  j["groupCodeTexts"] = groupCodeTexts();
  return j;
}

}  // namespace quorvial::codes
