/*
 * Restores workspaces from stored JSON, writes them back, and sums what their work items are
 * worth. normalizePersistedState drives the restore: it settles an id for each workspace entry
 * that is an object, then workspaceFromJson starts from newWorkspace's defaults and lays the
 * readable stored parts over them. Decisions on items live in a map keyed by workItemKey, and
 * recoveryTotals looks them up with the same key, so changing the key's form would cut stored
 * decisions off from their items. The to_json overloads write the field names the readers here
 * look up, so a renamed field has to change on both sides.
 */
#include "core/engine/workspace.hpp"

#include <set>

#include "core/engine/json_read.hpp"

namespace quorvial::engine {

namespace {

std::optional<WorkItemState> itemStateFromJson(const nlohmann::json& stored) {
  if (!stored.is_object()) return std::nullopt;
  WorkItemState state;
  state.status = textField(stored, "status", "todo");
  state.note = optionalTextField(stored, "note");
  state.confirmedCents = integerField(stored, "confirmedCents");
  state.recoveredCents = integerField(stored, "recoveredCents");
  state.updatedAt = textField(stored, "updatedAt");
  return state;
}

// A template as the CSV import reads it: a text name and an object of
// field → header text. Other fields are kept only with their proper types.
std::optional<nlohmann::json> templateFromJson(const nlohmann::json& stored) {
  auto name = optionalTextField(stored, "name");
  const nlohmann::json* headers = fieldOf(stored, "headersByField");
  if (!name || headers == nullptr || !headers->is_object()) return std::nullopt;
  nlohmann::json headersByField = nlohmann::json::object();
  // Headers are filtered one at a time, so a bad entry does not cost the whole template: {"a":
  // "X", "b": 5} keeps only "a".
  for (auto it = headers->begin(); it != headers->end(); ++it)
    if (it.value().is_string()) headersByField[it.key()] = it.value();
  nlohmann::json out{{"id", textField(stored, "id")},
                     {"name", *name},
                     {"pmSystem", textField(stored, "pmSystem", "Generic")},
                     {"headersByField", headersByField},
                     {"createdAt", textField(stored, "createdAt")}};
  return out;
}

// Returns the id itself when it is free, otherwise the first free one of id-2, id-3 and so on, and
// records the result in used. The ids "a", "a", "a-2" in that order become "a", "a-2", "a-2-2".
std::string uniqueId(std::string id, std::set<std::string>& used) {
  if (used.count(id) != 0) {
    // The number is put on the original id each time. Adding it to id itself would pile up
    // suffixes such as "a-2-3".
    std::string base = id;
    for (int n = 2; used.count(id) != 0; ++n) id = base + "-" + std::to_string(n);
  }
  used.insert(id);
  return id;
}

// The id comes in as an argument because the caller has already made it unique, while the one
// inside stored may repeat.
Workspace workspaceFromJson(const nlohmann::json& stored, std::string id) {
  Workspace ws = newWorkspace(std::move(id), textField(stored, "name"), textField(stored, "tin"));
  if (const nlohmann::json* items = fieldOf(stored, "items")) ws.items = itemStatesFromJson(*items);
  if (const nlohmann::json* settings = fieldOf(stored, "settings"))
    ws.settings = overlaySettings(defaultDetectionSettings(), *settings);
  if (const nlohmann::json* mpfs = fieldOf(stored, "mpfs"))
    ws.mpfs = overlayMpfs(mpfsDefaults(), *mpfs);
  const nlohmann::json* fees = fieldOf(stored, "feeSchedule");
  if (fees != nullptr && fees->is_array()) {
    std::vector<FeeRate> rates;
    for (const auto& entry : *fees)
      if (auto rate = feeRateFromJson(entry)) rates.push_back(std::move(*rate));
    // Older saves could hold the same id twice; make them unique on the way in.
    appendFeeRates(ws.feeSchedule, rates);
  }
  const nlohmann::json* layouts = fieldOf(stored, "exportLayouts");
  if (layouts != nullptr && layouts->is_array()) {
    std::vector<ExportLayout> restored;
    for (const auto& entry : *layouts)
      if (auto layout = exportLayoutFromJson(entry)) restored.push_back(std::move(*layout));
    // The presets from newWorkspace give way only when at least one stored layout could be read,
    // so a workspace saved with an empty list comes back with the presets.
    if (!restored.empty()) ws.exportLayouts = std::move(restored);
  }
  const nlohmann::json* snapshots = fieldOf(stored, "snapshots");
  if (snapshots != nullptr && snapshots->is_array())
    for (const auto& entry : *snapshots)
      if (auto snapshot = snapshotFromJson(entry)) ws.snapshots.push_back(std::move(*snapshot));
  return ws;
}

}  // namespace

std::optional<MonthlySnapshot> snapshotFromJson(const nlohmann::json& stored) {
  auto month = optionalTextField(stored, "month");
  if (!month) return std::nullopt;
  MonthlySnapshot s;
  s.month = *month;
  s.savedAt = textField(stored, "savedAt");
  s.claims = integerField(stored, "claims").value_or(0);
  s.deniedLines = integerField(stored, "deniedLines").value_or(0);
  s.totalLines = integerField(stored, "totalLines").value_or(0);
  s.depositsCents = integerField(stored, "depositsCents").value_or(0);
  s.plbCents = integerField(stored, "plbCents").value_or(0);
  s.recoverableCents = integerField(stored, "recoverableCents").value_or(0);
  s.recoveredCents = integerField(stored, "recoveredCents").value_or(0);
  // The counts and amounts above fall back to 0, but this one stays absent, since 0 days would
  // read as a real average.
  s.avgDaysToPay = integerField(stored, "avgDaysToPay");
  return s;
}

std::string workItemKey(const WorkItem& item) {
  const std::string_view type = keyOf(item.type);
  std::string key;
  // The 4 is for the separators, so the appends below need no further allocation. An empty field
  // still leaves its separator, which keeps the later fields in their places.
  key.reserve(type.size() + item.payer.size() + item.pcn.size() + item.procedure.size() +
              item.serviceDate.size() + 4);
  key.append(type).append(1, '|').append(item.payer).append(1, '|').append(item.pcn);
  key.append(1, '|').append(item.procedure).append(1, '|').append(item.serviceDate);
  return key;
}

// Items, fee schedule and snapshots start empty. workspaceFromJson counts on that, as it adds
// stored fee rows and snapshots to what is already there.
Workspace newWorkspace(std::string id, std::string name, std::string tin) {
  Workspace ws;
  ws.id = std::move(id);
  ws.name = std::move(name);
  ws.tin = std::move(tin);
  ws.settings = defaultDetectionSettings();
  ws.mpfs = mpfsDefaults();
  ws.exportLayouts = presetLayouts();
  return ws;
}

std::map<std::string, WorkItemState> itemStatesFromJson(const nlohmann::json& stored) {
  std::map<std::string, WorkItemState> states;
  if (!stored.is_object()) return states;
  // Keys are taken as they stand, without asking whether an item with that key exists; values that
  // are not objects are left out.
  for (auto it = stored.begin(); it != stored.end(); ++it)
    if (auto state = itemStateFromJson(it.value())) states[it.key()] = std::move(*state);
  return states;
}

NormalizedState normalizePersistedState(const nlohmann::json& stored) {
  NormalizedState out;
  // Templates are read first because the function has two exits and both hand them over.
  const nlohmann::json* templates = fieldOf(stored, "csvTemplates");
  if (templates != nullptr && templates->is_array())
    for (const auto& entry : *templates)
      if (auto t = templateFromJson(entry)) out.csvTemplates.push_back(std::move(*t));

  const nlohmann::json* workspaces = fieldOf(stored, "workspaces");
  if (workspaces != nullptr && workspaces->is_array()) {
    std::set<std::string> used;
    for (const auto& entry : *workspaces) {
      if (!entry.is_object()) continue;
      // Entries without a text id share the fallback, so two of them become "ws-restored" and
      // "ws-restored-2".
      std::string id = uniqueId(textField(entry, "id", "ws-restored"), used);
      out.workspaces.push_back(workspaceFromJson(entry, std::move(id)));
    }
  }
  if (!out.workspaces.empty()) {
    auto active = optionalTextField(stored, "activeWorkspaceId");
    // The first workspace is the fallback, and the stored choice replaces it only when it names a
    // restored one. The comparison uses the ids after uniqueId, so with two entries stored as "a",
    // an active id of "a" selects the first.
    out.activeWorkspaceId = out.workspaces.front().id;
    if (active)
      for (const Workspace& ws : out.workspaces)
        if (ws.id == *active) out.activeWorkspaceId = *active;
    return out;
  }

  // The older form, and anything without one usable workspace.
  Workspace ws = newWorkspace("default", "Default Workspace", "");
  if (const nlohmann::json* items = fieldOf(stored, "items")) ws.items = itemStatesFromJson(*items);
  if (const nlohmann::json* settings = fieldOf(stored, "settings"))
    ws.settings = overlaySettings(defaultDetectionSettings(), *settings);
  out.workspaces.push_back(std::move(ws));
  // With this, both exits return at least one workspace and an active id that belongs to one of
  // them.
  out.activeWorkspaceId = "default";
  return out;
}

// The three sums overlap instead of splitting the amount: each item counts as suspected whatever
// its status, and a recovered one counts as confirmed too. With recoverable 10000, status
// "recovered", confirmedCents 8000 and no recoveredCents, the item adds 10000 suspected, 8000
// confirmed and 8000 recovered.
void addToTotals(RecoveryTotals& totals, const WorkItem& item, const WorkItemState* state) {
  totals.suspectedCents += item.recoverable;
  if (state == nullptr) return;
  const std::string& status = state->status;
  bool confirmed = state->confirmedCents.has_value() || status == "confirmed" ||
                   status == "appealed" || status == "rebilled" || status == "recovered";
  if (confirmed) {
    totals.confirmedCents += state->confirmedCents.value_or(item.recoverable);
    totals.confirmedCount += 1;
  }
  if (status == "recovered") {
    totals.recoveredCents +=
        state->recoveredCents.value_or(state->confirmedCents.value_or(item.recoverable));
    totals.recoveredCount += 1;
  }
}

RecoveryTotals recoveryTotals(const std::vector<WorkItem>& items,
                              const std::map<std::string, WorkItemState>& states) {
  RecoveryTotals totals;
  for (const WorkItem& item : items) {
    auto found = states.find(workItemKey(item));
    // An item without a decision passes a null state and so adds to suspectedCents alone.
    addToTotals(totals, item, found == states.end() ? nullptr : &found->second);
  }
  return totals;
}

void to_json(nlohmann::json& j, const WorkItemState& state) {
  j = nlohmann::json{{"status", state.status}};
  // Optional fields are left out when they have no value, so an absent amount is not read back as
  // 0.
  if (state.note) j["note"] = *state.note;
  if (state.confirmedCents) j["confirmedCents"] = *state.confirmedCents;
  if (state.recoveredCents) j["recoveredCents"] = *state.recoveredCents;
  j["updatedAt"] = state.updatedAt;
}

void to_json(nlohmann::json& j, const MonthlySnapshot& s) {
  j = nlohmann::json{{"month", s.month},
                     {"savedAt", s.savedAt},
                     {"claims", s.claims},
                     {"deniedLines", s.deniedLines},
                     {"totalLines", s.totalLines},
                     {"depositsCents", s.depositsCents},
                     {"plbCents", s.plbCents},
                     {"recoverableCents", s.recoverableCents},
                     {"recoveredCents", s.recoveredCents}};
  // Written as null when unknown, so the field is present in each snapshot, unlike the optional
  // fields of WorkItemState.
  j["avgDaysToPay"] = s.avgDaysToPay ? nlohmann::json(*s.avgDaysToPay) : nlohmann::json(nullptr);
}

void to_json(nlohmann::json& j, const Workspace& ws) {
  j = nlohmann::json{{"id", ws.id},
                     {"name", ws.name},
                     {"tin", ws.tin},
                     {"items", nlohmann::json::object()},
                     {"settings", ws.settings},
                     {"feeSchedule", ws.feeSchedule},
                     {"mpfs", ws.mpfs},
                     {"exportLayouts", ws.exportLayouts},
                     {"snapshots", ws.snapshots}};
  for (const auto& [key, state] : ws.items) j["items"][key] = state;
}

void to_json(nlohmann::json& j, const NormalizedState& state) {
  j = nlohmann::json{{"workspaces", state.workspaces},
                     {"activeWorkspaceId", state.activeWorkspaceId},
                     {"csvTemplates", state.csvTemplates}};
}

// The restore does not look at v; it falls back to the older form when no usable workspace entry
// is found.
void to_json(nlohmann::json& j, const PersistedState& state) {
  j = nlohmann::json{{"v", state.v},
                     {"activeWorkspaceId", state.activeWorkspaceId},
                     {"workspaces", state.workspaces},
                     {"csvTemplates", state.csvTemplates}};
}

void to_json(nlohmann::json& j, const RecoveryTotals& t) {
  j = nlohmann::json{{"suspectedCents", t.suspectedCents},
                     {"confirmedCents", t.confirmedCents},
                     {"recoveredCents", t.recoveredCents},
                     {"confirmedCount", t.confirmedCount},
                     {"recoveredCount", t.recoveredCount}};
}

}  // namespace quorvial::engine
