/*
 * Checks the export layouts, the workspace built on them, and the path of stored JSON back into
 * workspaces. normalizePersistedState accepts any parsed JSON: it keeps the fields it can use,
 * gives the rest their defaults and ends with at least one workspace and a valid active id. Work
 * item states are stored apart from the items and found again through workItemKey, which
 * recoveryTotals relies on. The last test saves a full state and reads it back, so a field has to
 * be handled in both directions to pass.
 */
#include "core/engine/workspace.hpp"

#include <gtest/gtest.h>

#include "core/engine/layouts.hpp"

namespace quorvial::engine {
namespace {

using nlohmann::json;

// Keeps the order of the layout's columns, so comparing the result checks both which columns are
// on and where they stand.
std::vector<std::string> enabledKeys(const ExportLayout& layout) {
  std::vector<std::string> keys;
  for (const auto& c : layout.columns)
    if (c.enabled) keys.push_back(c.key);
  return keys;
}

TEST(Layouts, CatalogAndMakeLayout) {
  EXPECT_EQ(exportColumns("lines").size(), 27u);
  EXPECT_EQ(exportColumns("claims").size(), 13u);
  EXPECT_EQ(exportColumns("queue").size(), 15u);
  // An unknown target gives an empty list and no error.
  EXPECT_TRUE(exportColumns("other").empty());

  // With no key list every column is enabled.
  auto all = makeLayout("custom-1", "", "claims");
  EXPECT_EQ(enabledKeys(all).size(), 13u);
  EXPECT_EQ(all.columns[11].header, "Patient Resp (CLP05)");

  // The key list never reorders the columns.
  auto some = makeLayout("x", "X", "queue", std::vector<std::string>{"reason", "rank", "nope"});
  // All 15 queue columns stay in the layout, since the list only decides which are enabled. The
  // unknown key nope adds no column, and rank still comes before reason.
  ASSERT_EQ(some.columns.size(), 15u);
  EXPECT_EQ(some.columns.front().key, "rank");
  EXPECT_EQ(enabledKeys(some), (std::vector<std::string>{"rank", "reason"}));
}

TEST(Layouts, Presets) {
  auto presets = presetLayouts();
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0].id, "preset-full-lines");
  EXPECT_EQ(presets[0].name, "Quorvial Full Service Lines");
  EXPECT_EQ(enabledKeys(presets[0]).size(), 27u);
  EXPECT_EQ(presets[1].id, "preset-pm-posting");
  EXPECT_EQ(presets[1].name, "PM Posting Compact");
  // The compact preset also carries all 27 line columns with 13 of them enabled; the others are
  // switched off, not removed.
  EXPECT_EQ(presets[1].columns.size(), 27u);
  EXPECT_EQ(enabledKeys(presets[1]),
            (std::vector<std::string>{"payer", "trace", "payment_date", "pcn", "patient", "dos",
                                      "paid_cpt", "billed", "allowed", "paid", "cas_group", "carc",
                                      "cas_amt"}));
  EXPECT_EQ(presets[2].id, "preset-recovery-queue");
  EXPECT_EQ(presets[2].name, "Recovery Queue Summary");
  EXPECT_EQ(presets[2].target, "queue");
  EXPECT_EQ(json(presets[2])["columns"][10],
            (json{{"key", "recoverable"}, {"header", "Recoverable (est.)"}, {"enabled", true}}));
}

TEST(Workspace, NewWorkspacesOwnTheirPresets) {
  Workspace a = newWorkspace("default", "Default Workspace");
  Workspace b = newWorkspace("ws-1", "Other", "12-3456789");
  EXPECT_EQ(a.exportLayouts, b.exportLayouts);
  // Changing one workspace's layout must reach neither another workspace nor the presets that
  // later calls hand out, so each needs its own copy.
  a.exportLayouts[0].columns[0].header = "Source file";
  EXPECT_EQ(b.exportLayouts[0].columns[0].header, "File");
  EXPECT_EQ(presetLayouts()[0].columns[0].header, "File");

  json j = b;
  EXPECT_EQ(j["tin"], "12-3456789");
  // The whole object is compared, so a setting added to or dropped from the saved form fails here.
  EXPECT_EQ(
      j["settings"],
      (json{
          {"ghostDays", 30}, {"minSamples", 5}, {"lookbackDays", 365}, {"rules", json::array()}}));
  EXPECT_EQ(j["mpfs"]["localityLabel"], "National average (1.000 / 1.000 / 1.000)");
  EXPECT_EQ(j["mpfs"]["nonFacility"], true);
  // An empty map of states must be written as {} and empty lists as [], never as null.
  EXPECT_EQ(j["items"], json::object());
  EXPECT_EQ(j["feeSchedule"], json::array());
  EXPECT_EQ(j["snapshots"], json::array());
}

TEST(Workspace, NormalizeCurrentForm) {
  // The stored text leaves out many fields on purpose: the first workspace has no tin, fee
  // schedule or snapshots and only one setting. Each gap must be filled without touching the
  // values that are there.
  json stored = json::parse(R"({
    "v": 2, "activeWorkspaceId": "ws-9",
    "workspaces": [
      {"id": "default", "name": "Default Workspace", "settings": {"ghostDays": 45},
       "mpfs": {"enabled": true}, "exportLayouts": [],
       "items": {"denial|P|1|99213|2026-01-01": {"status": "appealed", "updatedAt": "t"}}},
      {"id": "ws-2", "name": "Clinic", "tin": "123", "feeSchedule": [
         {"id": "fs-0-99213", "payerPattern": "*", "procedure": "99213", "allowedCents": 9500},
         {"id": "fs-0-99213", "payerPattern": "*", "procedure": "99213", "allowedCents": 9600}],
       "exportLayouts": [{"id": "custom-5", "name": "Mine", "target": "claims",
         "columns": [{"key": "pcn", "header": "Account", "enabled": false}]}],
       "snapshots": [{"month": "2026-11", "savedAt": "s", "claims": 3, "avgDaysToPay": null}]}
    ],
    "csvTemplates": [
      {"id": "csvtpl-1", "name": "Kept", "pmSystem": "Generic", "headersByField": {"pcn": "Acct"},
       "createdAt": "c"},
      {"id": "csvtpl-2", "name": 5, "headersByField": {}},
      {"id": "csvtpl-3", "name": "No headers"},
      null
    ]})");
  NormalizedState state = normalizePersistedState(stored);
  ASSERT_EQ(state.workspaces.size(), 2u);
  // The first workspace becomes the active one when the stored id matches none.
  EXPECT_EQ(state.activeWorkspaceId, "default");  // ws-9 names no workspace

  const Workspace& first = state.workspaces[0];
  EXPECT_EQ(first.tin, "");
  EXPECT_EQ(first.settings.ghostDays, 45);
  EXPECT_EQ(first.settings.lookbackDays, 365);
  EXPECT_TRUE(first.mpfs.enabled);
  EXPECT_FALSE(first.mpfs.qpp);
  // An empty layout list is filled with the presets, while the second workspace's own layout is
  // kept alone, with no presets added.
  EXPECT_EQ(first.exportLayouts, presetLayouts());
  EXPECT_EQ(first.items.at("denial|P|1|99213|2026-01-01").status, "appealed");
  EXPECT_TRUE(first.snapshots.empty());
  EXPECT_TRUE(first.feeSchedule.empty());

  const Workspace& second = state.workspaces[1];
  ASSERT_EQ(second.feeSchedule.size(), 2u);
  EXPECT_EQ(second.feeSchedule[0].id, "fs-0-99213");
  // Both rates are kept although they share an id; the later one gets a suffix so that ids stay
  // unique within the workspace.
  EXPECT_EQ(second.feeSchedule[1].id, "fs-0-99213-2");
  ASSERT_EQ(second.exportLayouts.size(), 1u);
  EXPECT_EQ(second.exportLayouts[0].columns[0], (ExportColumn{"pcn", "Account", false}));
  ASSERT_EQ(second.snapshots.size(), 1u);
  EXPECT_EQ(second.snapshots[0].claims, 3);
  EXPECT_FALSE(second.snapshots[0].avgDaysToPay.has_value());

  // A template needs a text name and its headers: csvtpl-2 has a number for a name, csvtpl-3 has
  // no headers, and the last entry is null.
  ASSERT_EQ(state.csvTemplates.size(), 1u);
  EXPECT_EQ(state.csvTemplates[0]["name"], "Kept");

  // The same state with a valid id shows that the fallback above is used only when it is needed.
  stored["activeWorkspaceId"] = "ws-2";
  EXPECT_EQ(normalizePersistedState(stored).activeWorkspaceId, "ws-2");
}

TEST(Workspace, NormalizeOlderForm) {
  // Items and settings stand at the top level here, with no list of workspaces. They must end up
  // inside a single default workspace, or the user's saved statuses would be lost.
  json stored = json::parse(R"({"items": {"k": {"status": "recovered", "recoveredCents": 5,
                                  "updatedAt": "t"}}, "settings": {"ghostDays": 45}})");
  NormalizedState state = normalizePersistedState(stored);
  ASSERT_EQ(state.workspaces.size(), 1u);
  const Workspace& ws = state.workspaces[0];
  EXPECT_EQ(ws.id, "default");
  EXPECT_EQ(ws.name, "Default Workspace");
  EXPECT_EQ(state.activeWorkspaceId, "default");
  EXPECT_EQ(ws.settings.ghostDays, 45);
  EXPECT_EQ(ws.settings.minSamples, 5);
  EXPECT_EQ(ws.settings.lookbackDays, 365);
  EXPECT_EQ(ws.items.at("k").recoveredCents, 5);
  EXPECT_EQ(ws.exportLayouts.size(), 3u);
  EXPECT_EQ(state.csvTemplates, json::array());
}

// Damaged or foreign states: every wrongly typed field falls back to its
// default; nothing throws.
TEST(Workspace, NormalizeDamagedAndForeignStates) {
  // All of these parse as JSON but hold no usable workspace. The list with 1, "a" and null loses
  // each entry and ends up like an empty one; the last text is the older form with both parts
  // unusable.
  const char* texts[] = {
      "null",
      "42",
      "\"text\"",
      "[]",
      "[1,2]",
      "{}",
      R"({"workspaces": "many"})",
      R"({"workspaces": [1, "a", null]})",
      R"({"csvTemplates": {"a": 1}})",
      R"({"items": [1], "settings": "fast"})",
  };
  for (const char* text : texts) {
    NormalizedState state;
    ASSERT_NO_THROW(state = normalizePersistedState(json::parse(text))) << text;
    ASSERT_EQ(state.workspaces.size(), 1u) << text;
    // Comparing with a new workspace covers every field at once, so a leftover from the damaged
    // input shows up too.
    EXPECT_EQ(state.workspaces[0], newWorkspace("default", "Default Workspace")) << text;
    EXPECT_EQ(state.activeWorkspaceId, "default");
    EXPECT_EQ(state.csvTemplates, json::array());
  }

  // Good and bad values are mixed within each part, to show that one bad value costs only itself
  // or its entry and not the fields and entries beside it.
  json stored = json::parse(R"({"activeWorkspaceId": 7, "workspaces": [
    {"id": 12, "name": ["x"], "tin": {"a": 1},
     "items": {"a": "done", "b": {"status": 3, "confirmedCents": "12", "note": 1,
                                  "recoveredCents": 12.5, "updatedAt": null}},
     "settings": {"ghostDays": "45", "minSamples": 7.0, "lookbackDays": 12.5,
                  "rules": [{"pattern": "ACME", "appealDays": 60, "timelyFilingDays": 90},
                            {"pattern": 3, "appealDays": 1, "timelyFilingDays": 1},
                            "rule", {"pattern": "X", "appealDays": "9", "timelyFilingDays": 1}]},
     "mpfs": {"enabled": "yes", "qpp": 1, "workGpci": "1.2", "peGpci": 1.1},
     "feeSchedule": [{"procedure": "99213", "allowedCents": "95"}, {"procedure": 99213},
                     {"procedure": "99214", "allowedCents": 100, "payerPattern": null},
                     {"procedure": "99215", "allowedCents": 0},
                     {"procedure": "99215", "allowedCents": -11250}],
     "exportLayouts": [{"id": "l", "target": "nowhere"}, 5],
     "snapshots": [{"claims": 4}, {"month": "2026-10", "claims": "4", "avgDaysToPay": 9}]},
    {"name": "Copy"}, {"id": "ws-restored", "name": "Dup"}]})");
  NormalizedState state;
  ASSERT_NO_THROW(state = normalizePersistedState(stored));
  ASSERT_EQ(state.workspaces.size(), 3u);
  const Workspace& ws = state.workspaces[0];
  // The number 12 is no valid id, so a made-up one is used. The second workspace has no id and
  // gets the suffix -2; the third really is named ws-restored, but the name and -2 are taken by
  // then, so it becomes -3.
  EXPECT_EQ(ws.id, "ws-restored");
  EXPECT_EQ(state.workspaces[1].id, "ws-restored-2");
  EXPECT_EQ(state.workspaces[2].id, "ws-restored-3");
  EXPECT_EQ(state.activeWorkspaceId, "ws-restored");
  EXPECT_EQ(ws.name, "");
  EXPECT_EQ(ws.tin, "");
  // Item a is a plain text and is dropped. Item b is an object and stays, but its status, note and
  // amounts are all unusable.
  ASSERT_EQ(ws.items.size(), 1u);
  const WorkItemState& b = ws.items.at("b");
  EXPECT_EQ(b.status, "todo");
  // The text "12" isn't converted to a number, and 12.5 isn't rounded to whole cents; both amounts
  // stay empty.
  EXPECT_FALSE(b.confirmedCents || b.recoveredCents || b.note);
  EXPECT_EQ(ws.settings.ghostDays, 30);
  // 7.0 has no fraction and is taken as 7, while 12.5 for lookbackDays falls back to 365.
  EXPECT_EQ(ws.settings.minSamples, 7);
  EXPECT_EQ(ws.settings.lookbackDays, 365);
  // A rule with one wrong field is dropped whole, because a default pattern or deadline would
  // apply days nobody entered.
  EXPECT_EQ(ws.settings.rules, (std::vector<CustomPayerRule>{{"ACME", 60, 90}}));
  // Flags must be true booleans: neither "yes" nor 1 switches a setting on.
  EXPECT_FALSE(ws.mpfs.enabled);
  EXPECT_FALSE(ws.mpfs.qpp);
  EXPECT_EQ(ws.mpfs.workGpci, 1);
  EXPECT_EQ(ws.mpfs.peGpci, 1.1);
  // Only the 99214 row has both a text procedure and a positive whole amount; 0 and -11250 are
  // refused. Its null payer becomes the wildcard.
  ASSERT_EQ(ws.feeSchedule.size(), 1u);
  EXPECT_EQ(ws.feeSchedule[0].payerPattern, "*");
  // The one layout object has an unknown target and the other entry is a number, so none is left
  // and the presets return.
  EXPECT_EQ(ws.exportLayouts, presetLayouts());
  // A snapshot without a month can't be placed and is dropped. With a month it is kept, and the
  // unusable claim count becomes 0.
  ASSERT_EQ(ws.snapshots.size(), 1u);
  EXPECT_EQ(ws.snapshots[0].claims, 0);
  EXPECT_EQ(ws.snapshots[0].avgDaysToPay, 9);
}

TEST(Workspace, AppendFeeRatesKeepsIdsUnique) {
  std::vector<FeeRate> rows = {{"fs-0-99213", "*", "99213", std::nullopt, 9500, std::nullopt}};
  // The first two rates repeat an id already in rows, and each other's. The second must also be
  // checked against the one just added, hence -2 and then -3.
  std::vector<FeeRate> again = {rows[0], rows[0], {"fs-1-99214", "*", "99214", {}, 1, {}}};
  appendFeeRates(rows, again);
  ASSERT_EQ(rows.size(), 4u);
  // A repeated rate is added as a further row, not merged with the one it equals.
  EXPECT_EQ(rows[1].id, "fs-0-99213-2");
  EXPECT_EQ(rows[2].id, "fs-0-99213-3");
  EXPECT_EQ(rows[3].id, "fs-1-99214");
}

// The type key must be a known one, because the lookup result is dereferenced without a check.
WorkItem item(std::string type, std::string payer, std::string pcn, std::string procedure,
              std::string date, Cents recoverable, std::string id = "") {
  WorkItem w;
  w.id = std::move(id);
  w.type = *itemTypeFromKey(type);
  w.payer = std::move(payer);
  w.pcn = std::move(pcn);
  w.procedure = std::move(procedure);
  w.serviceDate = std::move(date);
  w.recoverable = recoverable;
  return w;
}

TEST(Workspace, WorkItemKeyIgnoresTheId) {
  WorkItem a = item("denial", "ACME", "P1", "99213-25", "2026-01-02", 0, "denial:l1");
  WorkItem b = item("denial", "ACME", "P1", "99213-25", "2026-01-02", 0, "denial:l2");
  // The key is built from what the item says and leaves out the id, so a saved state is found
  // again when the same line gets another id in a later analysis.
  EXPECT_EQ(workItemKey(a), "denial|ACME|P1|99213-25|2026-01-02");
  EXPECT_EQ(workItemKey(a), workItemKey(b));
  WorkItem plb1 = item("plb", "ACME", "", "PLB WO", "2026-01-05", 0, "plb:p1:30:0");
  WorkItem plb2 = item("plb", "ACME", "", "PLB WO", "2026-01-05", 0, "plb:p1:30:1");
  // An empty pcn leaves its place empty between two bars, which keeps the other parts where they
  // were.
  EXPECT_EQ(workItemKey(plb1), "plb|ACME||PLB WO|2026-01-05");
  EXPECT_EQ(workItemKey(plb1), workItemKey(plb2));
  // The adjustment code is part of the procedure text, so a different code gives a different key
  // and a state of its own.
  EXPECT_NE(workItemKey(plb1), workItemKey(item("plb", "ACME", "", "PLB FB", "2026-01-05", 0)));
}

TEST(Workspace, RecoveryTotals) {
  std::vector<WorkItem> items = {
      item("denial", "A", "1", "99213", "d", 1000),  // no state
      item("denial", "A", "2", "99213", "d", 2000),  // written off with an amount
      item("denial", "A", "3", "99213", "d", 4000),  // recovered without amounts
      item("denial", "A", "4", "99213", "d", 7000),  // two identical lines share
      item("denial", "A", "4", "99213", "d", 7000),
      item("denial", "A", "5", "99213", "d", 800),  // appealed
      item("denial", "A", "6", "99213", "d", 900),  // todo: not confirmed
  };
  std::map<std::string, WorkItemState> states;
  // An entered confirmed amount takes the place of the item's own: 3000 counts here, not 2000.
  states["denial|A|2|99213|d"] = {"written_off", {}, 3000, {}, "t"};
  states["denial|A|3|99213|d"] = {"recovered", {}, {}, {}, "t"};
  // Only the recovered amount is entered, so the confirmed one falls back to the recoverable 7000.
  // Both items with this key find this state, and its 5000 counts once for each of them.
  states["denial|A|4|99213|d"] = {"recovered", {}, {}, 5000, "t"};
  states["denial|A|5|99213|d"] = {"appealed", {}, {}, {}, "t"};
  states["denial|A|6|99213|d"] = {"todo", {}, {}, {}, "t"};
  RecoveryTotals t = recoveryTotals(items, states);
  EXPECT_EQ(t.suspectedCents, 1000 + 2000 + 4000 + 7000 + 7000 + 800 + 900);
  EXPECT_EQ(t.confirmedCents, 3000 + 4000 + 7000 + 7000 + 800);
  EXPECT_EQ(t.confirmedCount, 5);
  // Item 3 has no amounts and counts its full 4000. The written-off and appealed items are
  // confirmed but not recovered, which leaves 3 items and 14000.
  EXPECT_EQ(t.recoveredCents, 4000 + 5000 + 5000);
  EXPECT_EQ(t.recoveredCount, 3);
}

}  // namespace
}  // namespace quorvial::engine

namespace quorvial::engine {
namespace {

// What is saved comes back unchanged.
TEST(Workspace, StoredStateRoundTrips) {
  PersistedState saved;
  saved.activeWorkspaceId = "ws-2";
  saved.workspaces.push_back(newWorkspace("default", "Default Workspace"));
  // The name ends in a two-byte UTF-8 character, to check that text outside ASCII survives the
  // trip.
  Workspace second = newWorkspace("ws-2", "Clinic \xC3\xA9", "12-3456789");
  // Every optional field is filled here and in the entries below, since one that was lost on
  // saving would go unnoticed if it were empty.
  second.items["k"] = {"recovered", std::string("called"), 100, 90, "2026-12-16T10:00:00.000Z"};
  second.settings.rules.push_back({"ACME", 60, 90});
  second.feeSchedule.push_back(
      {"fs-1", "ACME", "99213", std::string("25"), 9500, std::string("n")});
  second.mpfs.workGpci = 1.094;
  second.exportLayouts.push_back(makeLayout("custom-7", "", "claims", std::vector<std::string>{}));
  second.snapshots.push_back(
      {"2026-11", "2026-12-01T00:00:00.000Z", 3, 1, 4, 500, 20, 900, 100, 31});
  saved.workspaces.push_back(second);
  saved.csvTemplates.push_back({{"id", "csvtpl-1"},
                                {"name", "Mine"},
                                {"pmSystem", "Generic"},
                                {"headersByField", {{"pcn", "Acct"}}},
                                {"createdAt", "c"}});
  // Going through text and back checks the form that is stored, not just the JSON object in
  // memory; a number such as 1.094 must be written with enough digits to compare equal.
  nlohmann::json stored = nlohmann::json::parse(nlohmann::json(saved).dump());
  EXPECT_EQ(stored["v"], 2);
  NormalizedState back = normalizePersistedState(stored);
  EXPECT_EQ(back.activeWorkspaceId, "ws-2");
  // The members are compared one by one because saving and loading use two different types.
  EXPECT_EQ(back.workspaces, saved.workspaces);
  EXPECT_EQ(back.csvTemplates, saved.csvTemplates);
}

}  // namespace
}  // namespace quorvial::engine
