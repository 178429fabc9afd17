#pragma once
// The code tables as one JSON document, in their own order, for the page and
// the developer CLI.
#include <nlohmann/json.hpp>

namespace quorvial::codes {

// {"carc": [...], "rarc": [...], "coreScenarios": {id: scenario},
//  "categoryLabels": {key: label}, "categoryGuidance": {key: sentence},
//  "groupCodeTexts": {group: text}}; "rarc" holds every remark entry,
// band-filled codes included.
nlohmann::ordered_json codeTablesJson();

}  // namespace quorvial::codes
