#pragma once
// Custom CSV layouts: the column catalog of each row source, the layout
// record and the three presets every workspace starts with.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::engine {

struct ExportColumn {
  std::string key;
  std::string header;
  bool enabled = true;

  bool operator==(const ExportColumn&) const = default;
};

struct ExportLayout {
  std::string id;
  std::string name;
  std::string target;  // "lines", "claims" or "queue"
  std::vector<ExportColumn> columns;

  bool operator==(const ExportLayout&) const = default;
};

struct CatalogColumn {
  const char* key;
  const char* header;
};

// The catalog of a target in catalog order; empty for an unknown target.
const std::vector<CatalogColumn>& exportColumns(std::string_view target);
inline constexpr const char* exportTargets[] = {"lines", "claims", "queue"};
bool isExportTarget(std::string_view target);

// Every catalog column of the target in catalog order with its default
// header, enabled when no key list is given or the key is in the list.
ExportLayout makeLayout(std::string id, std::string name, std::string target,
                        const std::optional<std::vector<std::string>>& enabledKeys = std::nullopt);

// Fresh copies on every call, so no two workspaces share a layout.
std::vector<ExportLayout> presetLayouts();

void to_json(nlohmann::json& j, const ExportColumn& column);
void to_json(nlohmann::json& j, const ExportLayout& layout);
// A stored layout with its fields type-checked; none when it has no known
// target. Columns without a text key are dropped.
std::optional<ExportLayout> exportLayoutFromJson(const nlohmann::json& stored);
nlohmann::json exportColumnsJson();

}  // namespace quorvial::engine
