#pragma once
// Records to JSON with the field names the page uses. Optional fields that
// are "present only when" are left out when absent; "X or none" is null.
#include <nlohmann/json.hpp>

#include "core/readers/csv.hpp"
#include "core/readers/issue.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers {

void to_json(nlohmann::json& j, const Issue& issue);
void to_json(nlohmann::json& j, const Delimiters& d);
void to_json(nlohmann::json& j, const Segment& s);
void to_json(nlohmann::json& j, const PersonName& n);
nlohmann::json splitResultJson(const SplitResult& result);

// Serialises with invalid UTF-8 replaced rather than throwing; control
// characters (some files use 0x1C-0x1F as separators) come out escaped.
std::string dumpJson(const nlohmann::json& j);
std::string dumpJson(const nlohmann::ordered_json& j);

}  // namespace quorvial::readers
