#pragma once
// Workspaces: one client each, with the user's decisions on work items, its
// settings, fee rows, layouts and saved monthly totals; their stored form and
// how a stored (or older, or damaged) form is brought back into shape.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/layouts.hpp"
#include "core/engine/records.hpp"
#include "core/engine/settings.hpp"

namespace quorvial::engine {

inline constexpr Label workStatusLabels[] = {
    {"todo", "To do"},        {"confirmed", "Confirmed variance"}, {"appealed", "Appealed"},
    {"rebilled", "Rebilled"}, {"written_off", "Written off"},      {"recovered", "Recovered"},
};

struct WorkItemState {
  std::string status = "todo";
  std::optional<std::string> note;
  std::optional<Cents> confirmedCents;
  std::optional<Cents> recoveredCents;
  std::string updatedAt;

  bool operator==(const WorkItemState&) const = default;
};

struct MonthlySnapshot {
  std::string month;
  std::string savedAt;
  long long claims = 0;
  long long deniedLines = 0;
  long long totalLines = 0;
  Cents depositsCents = 0;
  Cents plbCents = 0;
  Cents recoverableCents = 0;
  Cents recoveredCents = 0;
  std::optional<long long> avgDaysToPay;

  bool operator==(const MonthlySnapshot&) const = default;
};

struct Workspace {
  std::string id;
  std::string name;
  std::string tin;
  std::map<std::string, WorkItemState> items;
  DetectionSettings settings;
  std::vector<FeeRate> feeSchedule;
  MpfsSettings mpfs;
  std::vector<ExportLayout> exportLayouts;
  std::vector<MonthlySnapshot> snapshots;

  bool operator==(const Workspace&) const = default;
};

// What a restore hands the workbench. Column templates stay JSON objects
// (their record belongs to the CSV import); only their shape is checked.
struct NormalizedState {
  std::vector<Workspace> workspaces;
  std::string activeWorkspaceId;
  nlohmann::json csvTemplates = nlohmann::json::array();
};

// The stored form of all workspaces, as the vault and bundles keep it.
struct PersistedState {
  int v = 2;
  std::string activeWorkspaceId;
  std::vector<Workspace> workspaces;
  nlohmann::json csvTemplates = nlohmann::json::array();
};

struct RecoveryTotals {
  Cents suspectedCents = 0;
  Cents confirmedCents = 0;
  Cents recoveredCents = 0;
  long long confirmedCount = 0;
  long long recoveredCount = 0;

  bool operator==(const RecoveryTotals&) const = default;
};

// type|payer|pcn|procedure|serviceDate: no id, so a decision survives a
// reload of the same files; identical items share one decision.
std::string workItemKey(const WorkItem& item);

Workspace newWorkspace(std::string id, std::string name, std::string tin = "");

// Accepts the current stored form, the older one (items and settings at the
// top) and anything else without throwing: a field is taken only when it has
// the expected type, workspace entries that are not objects are skipped, and
// workspace ids are made unique so the switcher can tell them apart.
NormalizedState normalizePersistedState(const nlohmann::json& stored);

RecoveryTotals recoveryTotals(const std::vector<WorkItem>& items,
                              const std::map<std::string, WorkItemState>& states);
// One item's share of the totals, with its state (none when it has none):
// for callers that already know each item's key.
void addToTotals(RecoveryTotals& totals, const WorkItem& item, const WorkItemState* state);

std::map<std::string, WorkItemState> itemStatesFromJson(const nlohmann::json& stored);
// A saved month as a workspace stores it; none without a text month.
std::optional<MonthlySnapshot> snapshotFromJson(const nlohmann::json& stored);

void to_json(nlohmann::json& j, const WorkItemState& state);
void to_json(nlohmann::json& j, const MonthlySnapshot& snapshot);
void to_json(nlohmann::json& j, const Workspace& workspace);
void to_json(nlohmann::json& j, const NormalizedState& state);
void to_json(nlohmann::json& j, const PersistedState& state);
void to_json(nlohmann::json& j, const RecoveryTotals& totals);

}  // namespace quorvial::engine
