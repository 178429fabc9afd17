/*
 * Holds the column catalogs of the three row sources and builds, writes and reads export layouts
 * from them. A layout made here copies its target's whole catalog and only marks columns on or
 * off, while one read back from JSON keeps the columns it was stored with. The catalog lookup is
 * the single place that ties a target name to its columns, and the check for a known target rests
 * on it.
 */
#include "core/engine/layouts.hpp"

#include <algorithm>

#include "core/engine/json_read.hpp"

namespace quorvial::engine {

namespace {

const std::vector<CatalogColumn> lineColumns = {
    {"file", "File"},
    {"payer", "Payer"},
    {"payer_id", "Payer ID"},
    {"trace", "Trace (TRN02)"},
    {"payment_date", "Payment Date"},
    {"pcn", "PCN (CLP01)"},
    {"clp02", "Status (CLP02)"},
    {"icn", "Payer ICN (CLP07)"},
    {"patient", "Patient"},
    {"member_id", "Member ID"},
    {"dos", "DOS"},
    {"paid_cpt", "Paid CPT (SVC01)"},
    {"modifiers", "Modifiers"},
    {"billed_cpt", "Billed CPT (SVC06)"},
    {"units", "Units"},
    {"billed", "Billed (SVC02)"},
    {"allowed", "Allowed (AMT*B6)"},
    {"paid", "Paid (SVC03)"},
    {"cas_group", "CAS Group"},
    {"carc", "CARC"},
    {"carc_desc", "CARC Description"},
    {"carc_cat", "Action Category"},
    {"cas_amt", "Adjustment Amt"},
    {"rarc", "RARC"},
    {"rarc_desc", "RARC Description"},
    {"classification", "Classification"},
    {"reason", "Reason"},
};

// A key is unique only within its target: `billed` is headed "Billed (SVC02)" for lines but
// "Billed (CLP03)" here.
const std::vector<CatalogColumn> claimColumns = {
    {"file", "File"},
    {"payer", "Payer"},
    {"trace", "Trace (TRN02)"},
    {"payment_date", "Payment Date"},
    {"pcn", "PCN (CLP01)"},
    {"clp02", "Status (CLP02)"},
    {"patient", "Patient"},
    {"member_id", "Member ID"},
    {"icn", "Payer ICN (CLP07)"},
    {"billed", "Billed (CLP03)"},
    {"paid", "Paid (CLP04)"},
    {"patient_resp", "Patient Resp (CLP05)"},
    {"balanced", "Balanced"},
};

const std::vector<CatalogColumn> queueColumns = {
    {"rank", "Rank"},
    {"type", "Type"},
    {"payer", "Payer"},
    {"pcn", "PCN"},
    {"patient", "Patient"},
    {"procedure", "Procedure"},
    {"dos", "DOS"},
    {"billed", "Billed"},
    {"paid", "Paid"},
    {"expected", "Expected"},
    {"recoverable", "Recoverable (est.)"},
    {"deadline", "Deadline"},
    {"days_left", "Days Left"},
    {"codes", "Codes"},
    {"reason", "Reason"},
};

// Lives as long as the program because it is returned by reference.
const std::vector<CatalogColumn> noColumns;

}  // namespace

const std::vector<CatalogColumn>& exportColumns(std::string_view target) {
  if (target == "lines") return lineColumns;
  if (target == "claims") return claimColumns;
  if (target == "queue") return queueColumns;
  return noColumns;
}

// An empty catalog counts as unknown, so a new target needs at least one column before its stored
// layouts load.
bool isExportTarget(std::string_view target) {
  return !exportColumns(target).empty();
}

ExportLayout makeLayout(std::string id, std::string name, std::string target,
                        const std::optional<std::vector<std::string>>& enabledKeys) {
  ExportLayout layout{std::move(id), std::move(name), std::move(target), {}};
  // Reads the target from the layout, as the parameter has been moved from by now.
  for (const CatalogColumn& column : exportColumns(layout.target)) {
    // No list enables everything, but an empty list disables everything. A listed key that the
    // catalog lacks is ignored.
    bool enabled = !enabledKeys || std::find(enabledKeys->begin(), enabledKeys->end(),
                                             column.key) != enabledKeys->end();
    layout.columns.push_back({column.key, column.header, enabled});
  }
  return layout;
}

// The list given for the compact preset selects columns without ordering them: it names
// `payment_date` first, yet the layout starts with `file` (disabled), then `payer`. Its 13 keys
// leave the other 14 line columns present but disabled.
std::vector<ExportLayout> presetLayouts() {
  return {
      makeLayout("preset-full-lines", "Quorvial Full Service Lines", "lines"),
      makeLayout("preset-pm-posting", "PM Posting Compact", "lines",
                 std::vector<std::string>{"payment_date", "trace", "payer", "pcn", "patient", "dos",
                                          "paid_cpt", "billed", "allowed", "paid", "cas_group",
                                          "carc", "cas_amt"}),
      makeLayout("preset-recovery-queue", "Recovery Queue Summary", "queue"),
  };
}

void to_json(nlohmann::json& j, const ExportColumn& column) {
  j = nlohmann::json{{"key", column.key}, {"header", column.header}, {"enabled", column.enabled}};
}

// The column list is converted through the overload for a single column above.
void to_json(nlohmann::json& j, const ExportLayout& layout) {
  j = nlohmann::json{{"id", layout.id},
                     {"name", layout.name},
                     {"target", layout.target},
                     {"columns", layout.columns}};
}

std::optional<ExportLayout> exportLayoutFromJson(const nlohmann::json& stored) {
  std::string target = textField(stored, "target");
  if (!isExportTarget(target)) return std::nullopt;
  ExportLayout layout{textField(stored, "id"), textField(stored, "name"), target, {}};
  const nlohmann::json* columns = fieldOf(stored, "columns");
  // A missing or non-array list still yields a layout, with no columns.
  if (columns != nullptr && columns->is_array()) {
    for (const auto& entry : *columns) {
      auto key = optionalTextField(entry, "key");
      if (!key) continue;
      // Stored order is kept and keys are not checked against the catalog, so unknown or repeated
      // ones pass through. A column without a readable `enabled` flag counts as enabled.
      layout.columns.push_back(
          {*key, textField(entry, "header"), boolField(entry, "enabled").value_or(true)});
    }
  }
  return layout;
}

nlohmann::json exportColumnsJson() {
  nlohmann::json out = nlohmann::json::object();
  for (const char* target : exportTargets) {
    // Made an array explicitly, since a default JSON value with nothing pushed would be written as
    // null. The array also preserves catalog order.
    nlohmann::json list = nlohmann::json::array();
    for (const CatalogColumn& column : exportColumns(target))
      list.push_back({{"key", column.key}, {"header", column.header}});
    out[target] = list;
  }
  return out;
}

}  // namespace quorvial::engine
