// The engine's answers against the whole records: the pages of the queue,
// the claims list and the payments, the claim details and the analysis head
// must say exactly what filtering, masking and reading the full analysis
// result would say, for the sample data and the multi-payer fixtures, masked
// and unmasked.
#include "core/queries/engine_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/bank/json.hpp"
#include "core/bank/payments_view.hpp"
#include "core/demo/demo.hpp"
#include "core/engine/json_read.hpp"
#include "core/engine/tests/engine_fixtures.hpp"
#include "core/privacy/redactor.hpp"
#include "core/queries/payments_query.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::queries {
namespace {

using nlohmann::json;

std::string fixture(const std::string& name) {
  return engine::testing::multiFixture(name);
}

struct File {
  std::string name;
  std::string bytes;
};

// The files are generated for the same date that settingsFor puts in "today", so what the demo
// data yields does not shift with the day the tests run. Other tests rely on the order: files[1]
// must be read as an 835.
std::vector<File> demoFiles() {
  std::vector<File> out;
  for (const auto& f : demo::generateDemoFiles("2026-12-16")) out.push_back({f.name, f.text});
  return out;
}

// Two remittances, one submission and one acknowledgement, so a Loaded built from this set fills
// each of its three record lists.
std::vector<File> multiFiles() {
  std::vector<File> out;
  for (const char* name :
       {"summit_era.835", "medicare_era.835", "lakeside_claims.837", "summit_277ca.277"})
    out.push_back({name, fixture(name)});
  return out;
}

// "multi" starts from the fixture's own settings, any other set from an empty object. The date is
// written last, so it replaces a "today" the fixture may carry.
json settingsFor(const std::string& set) {
  json options =
      set == "multi" ? engine::parseJsonText(fixture("settings.json"), "settings") : json::object();
  options["today"] = "2026-12-16";
  return options;
}

// The same files loaded into an engine and, as whole records, beside it.
struct Loaded {
  // The engine under test. The three vectors after it hold the same files as plain records, from
  // which the expected answers are worked out without going through the engine's pages.
  EngineState state;
  std::vector<readers::RemitFile> remits;
  std::vector<readers::SubmissionFile> subs;
  std::vector<readers::AckFile> acks;
  // The request as JSON, kept so that a test can edit it and analyse again. wholeResult reads its
  // options too, so both sides follow the same edit.
  json request = {{"remits", json::array()},
                  {"submissions", json::array()},
                  {"acks", json::array()},
                  {"tin", ""}};
  json head;
  json scope;

  // Reads each file twice, once into the engine and once as a record beside it, then runs the
  // first analysis and keeps its head and scope.
  Loaded(const std::vector<File>& files, const std::string& set, bool masked) {
    // One counter for each reading. Both start at 0 and move in step, so a file gets the same id
    // on both sides; a shared counter would give the two copies different ids, and the comparisons
    // by claim and line id would fail.
    std::int64_t counter = 0, wholeCounter = 0;
    for (const File& f : files) {
      json entry = json::parse(state.ingestFile(f.name, f.bytes, counter));
      readers::ReadRecord whole = readers::readFileRecord(f.name, f.bytes, wholeCounter);
      std::string type = entry["type"];
      // An entry without a file handle, such as an error, leaves a null here, and its conversion
      // to int throws. A fixture that stops being recognised therefore fails at once instead of
      // shrinking the data.
      int handle = entry["file"]["handle"];
      if (type == "835") {
        request["remits"].push_back(handle);
        remits.push_back(*whole.remit);
      } else if (type == "837") {
        request["submissions"].push_back(handle);
        subs.push_back(*whole.submission);
      } else if (type == "ack") {
        request["acks"].push_back(handle);
        acks.push_back(*whole.ack);
      }
    }
    request["options"] = settingsFor(set);
    // Masking is chosen before the analysis, so the head, the scope and the later pages are all
    // produced under the same mode.
    state.setMasking(masked);
    json reply = json::parse(state.analyze(analyzeRequestFromJson(request)));
    head = reply["analysis"];
    scope = reply["scope"];
  }

  // The id of the analysis run by the constructor. It does not follow later calls to
  // state.analyze; a test that analyses again must take the new id from that reply. It needs a
  // head that is not null.
  int id() const { return head["analysisId"]; }

  // Runs the analysis directly on the records, with the options as they stand in `request` at the
  // time of the call. After a test edits those options, a second call gives the expected result
  // for the new settings.
  engine::AnalysisResult wholeResult() const {
    engine::AnalysisOptions options = engine::analysisOptionsFromJson(request["options"]);
    // Only addresses are passed on, for acknowledgements as for remittances and submissions, so
    // the three vectors must not grow or move while the analysis runs.
    for (const readers::AckFile& a : acks) options.acks.push_back(&a);
    std::vector<const readers::RemitFile*> r;
    std::vector<const readers::SubmissionFile*> s;
    for (const auto& f : remits) r.push_back(&f);
    for (const auto& f : subs) s.push_back(&f);
    return engine::analyzeRemits(r, s, options);
  }

  // The scope over the same records, used to seed a test's own redactor so that it can be compared
  // with the engine's masked output.
  privacy::WorkspaceScope wholeScope() const {
    std::vector<const readers::RemitFile*> r;
    std::vector<const readers::SubmissionFile*> s;
    for (const auto& f : remits) r.push_back(&f);
    for (const auto& f : subs) s.push_back(&f);
    return privacy::filterByWorkspace(r, s, "");
  }
};

std::string lower(const std::string& s) {
  return text::toLower(s);
}

// Puts one space between parts and none at the ends: {"a", "b"} gives "a b", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " " : "") + parts[i];
  return out;
}

// The queue as the view would list it from the whole result.
json referenceQueue(const engine::AnalysisResult& result, privacy::Redactor& red,
                    const QueueFilter& f, const ItemStates& states) {
  json rows = json::array();
  engine::Cents listed = 0;
  for (const engine::WorkItem& item : result.items) {
    auto found = states.find(engine::workItemKey(item));
    std::string status = found == states.end() ? "todo" : found->second.status;
    std::string identifier = red.itemPcn(item);
    std::string reason = red.itemReason(item);
    // The search runs over the identifier and reason as displayed, so under masking a search
    // matches the token and not the value behind it.
    std::string line = identifier + " " + item.procedure + " " + joined(item.codes) + " " + reason;
    // "open" takes in everything except written_off and recovered, so an appealed item is still
    // open. Other than "all", a filter value must equal the status exactly.
    bool statusOk =
        f.status == "all" || (f.status == "open" ? status != "written_off" && status != "recovered"
                                                 : f.status == status);
    // Both sides are lowered, so the search ignores case. It is a plain substring test over the
    // joined line, so an empty search text is found at position 0 and lets the row through.
    if ((f.type != "all" && f.type != engine::keyOf(item.type)) ||
        (f.payer != "all" && f.payer != item.payer) || !statusOk ||
        lower(line).find(lower(f.search)) == std::string::npos)
      continue;
    // Added after the filters, so the sum covers the filtered list as a whole and not a single
    // page of it.
    listed += item.recoverable;
    rows.push_back({{"id", item.id},
                    {"identifier", identifier},
                    {"patient", red.patientKeyDisplay(item.patientKey)},
                    {"reason", reason},
                    {"status", status},
                    {"recoverable", item.recoverable}});
  }
  return {{"rows", rows}, {"listedRecoverable", listed}};
}

// Every page of `limit` rows, joined again.
json allPages(EngineState& state, int id, const QueueFilter& f, const ItemStates& states,
              std::size_t limit) {
  // Asks for pages until one comes back short. When the row count is a multiple of the limit, one
  // more, empty page is read: 6 rows at 3 a page take offsets 0, 3 and 6. The limit must be above
  // 0, or the loop would not end.
  json rows = json::array();
  json first;
  for (std::size_t offset = 0;; offset += limit) {
    json page = json::parse(state.queuePage(id, f, states, offset, limit));
    if (offset == 0) first = page;
    EXPECT_LE(page["rows"].size(), limit);
    for (auto& row : page["rows"]) {
      // Positions count from 1 through the whole filtered list, not within a page: with 3 rows a
      // page, the second page starts at position 4.
      EXPECT_EQ(row["position"], rows.size() + 1);
      // Keeps just the six fields referenceQueue builds, so the two row lists can be compared as
      // JSON; the fuller row is checked separately.
      rows.push_back({{"id", row["id"]},
                      {"identifier", row["identifier"]},
                      {"patient", row["patient"]},
                      {"reason", row["reason"]},
                      {"status", row["status"]},
                      {"recoverable", row["recoverable"]}});
    }
    if (page["rows"].size() < limit) break;
  }
  // The total stated on the first page must equal the number of rows that paging really delivers.
  // The first page is also returned whole, for its recovery totals.
  EXPECT_EQ(first["total"], rows.size());
  return {{"rows", rows}, {"listedRecoverable", first["listedRecoverable"]}, {"first", first}};
}

struct Case {
  const char* set;
  bool masked;
};
// Each test of this suite runs for both data sets, masked and unmasked.
class EngineAnswers : public ::testing::TestWithParam<Case> {};

std::vector<File> filesOf(const std::string& set) {
  return set == "demo" ? demoFiles() : multiFiles();
}

TEST_P(EngineAnswers, HeadSummariesAndScopeMatchTheWholeRecords) {
  Loaded l(filesOf(GetParam().set), GetParam().set, GetParam().masked);
  engine::AnalysisResult whole = l.wholeResult();
  // The expected result goes through text and back, as the engine's reply did, so both sides carry
  // numbers and keys in the same JSON form.
  json wholeJson = json::parse(engine::analysisResultJson(whole));
  for (const char* key :
       {"summary", "matchSummary", "payers", "systemicPatterns", "promptPayCandidates",
        "matchedSubmissions", "unmatchedRemitClaims", "baselines"})
    EXPECT_EQ(l.head[key], wholeJson[key]) << key;
  EXPECT_EQ(l.head["itemCount"], whole.items.size());
  EXPECT_EQ(l.head["lineCount"], whole.lines.size());
  long long counted = 0;
  // The counts must add up to all items. The size check below wants one entry for each item type
  // label, so a type without items must still be listed, with a count of 0.
  for (const auto& t : l.head["itemsByType"]) counted += t["count"].get<long long>();
  EXPECT_EQ(counted, static_cast<long long>(whole.items.size()));
  EXPECT_EQ(l.head["itemsByType"].size(), std::size(engine::itemTypeLabels));
  std::vector<std::string> payers = l.head["itemPayers"];
  EXPECT_TRUE(std::is_sorted(payers.begin(), payers.end()));

  long long claims = 0;
  for (const auto& f : l.remits)
    for (const auto& p : f.payments) claims += static_cast<long long>(p.claims.size());
  EXPECT_EQ(l.scope["remitFiles"], l.remits.size());
  EXPECT_EQ(l.scope["claims"], claims);
}

TEST_P(EngineAnswers, QueuePagesEqualTheFilteredWholeQueue) {
  Loaded l(filesOf(GetParam().set), GetParam().set, GetParam().masked);
  engine::AnalysisResult whole = l.wholeResult();
  // The test takes the first and last item by position, so an empty queue must stop it here.
  ASSERT_FALSE(whole.items.empty());
  privacy::Redactor red(GetParam().masked);
  // The reference redactor is seeded from the same records as the engine's scope; the identifiers,
  // patients and reasons compared below depend on the two agreeing.
  red.seed(l.wholeScope());

  // Decisions on a few items: one written off, one appealed with amounts.
  ItemStates states;
  states[engine::workItemKey(whole.items[0])] = {"written_off", std::nullopt, 3000, std::nullopt,
                                                 "t"};
  if (whole.items.size() > 2)
    states[engine::workItemKey(whole.items[2])] = {"appealed", std::string("n"), std::nullopt, 1200,
                                                   "t"};

  // Filters built from a real item are sure to have something to aim at, whatever the data set
  // holds. The last item also lies on the last page of an unfiltered list.
  const engine::WorkItem& sample = whole.items.back();
  std::string identifier = red.itemPcn(sample);
  // The fields are type, payer, status and search, in that order. The lower-case code searches
  // check that case is ignored, and the last filter checks a list with no rows.
  std::vector<QueueFilter> filters = {
      {},
      {"all", "all", "all", ""},
      {"all", "all", "todo", ""},
      {"all", "all", "written_off", ""},
      {std::string(engine::keyOf(sample.type)), "all", "all", ""},
      {"all", std::string(sample.payer), "open", ""},
      {"all", "all", "all", sample.procedure},
      {"all", "all", "all", "co-45"},
      {"all", "all", "all", identifier},
      {"all", "all", "all", sample.codes.empty() ? "" : lower(sample.codes[0])},
      {"all", "all", "all", "no such text"},
  };
  for (const QueueFilter& f : filters) {
    SCOPED_TRACE(f.type + " / " + f.payer + " / " + f.status + " / " + f.search);
    json expected = referenceQueue(whole, red, f, states);
    // Pages of 3 are small enough to make a longer queue cross page borders, where a wrong offset
    // would repeat or drop rows.
    json got = allPages(l.state, l.id(), f, states, 3);
    EXPECT_EQ(got["rows"], expected["rows"]);
    // Two empty lists would also compare equal, so filters that must find something are checked
    // for rows.
    if (f.search == identifier || f.search.empty()) EXPECT_FALSE(got["rows"].empty());
    EXPECT_EQ(got["listedRecoverable"], expected["listedRecoverable"]);
    // Recovery totals are taken over all items, whatever the filter: the expected value does not
    // depend on `f`.
    EXPECT_EQ(got["first"]["recoveryTotals"], json(engine::recoveryTotals(whole.items, states)));
  }

  // A full row carries the item, its key and next step, without the raw PCN
  // and patient key.
  json page = json::parse(l.state.queuePage(l.id(), {"all", "all", "all", ""}, {}, 0, 1));
  json row = page["rows"][0];
  EXPECT_EQ(row["key"], engine::workItemKey(whole.items[0]));
  EXPECT_EQ(row["nextStep"], engine::nextStepAdvice(whole.items[0]));
  EXPECT_EQ(row["score"], json(whole.items[0])["score"]);
  // These two raw fields must be absent in plain mode as well as masked; the page gets
  // `identifier` and `patient` in their place.
  EXPECT_FALSE(row.contains("pcn"));
  EXPECT_FALSE(row.contains("patientKey"));

  json stats = json::parse(l.state.itemStats(l.id(), states));
  // Of the two decisions only the write-off closes an item, as an appealed one stays open: 10
  // items would give 9. This also relies on no other item sharing the first one's key.
  EXPECT_EQ(stats["openCount"], whole.items.size() - 1);
  EXPECT_EQ(stats["recoveryTotals"], json(engine::recoveryTotals(whole.items, states)));
}

TEST_P(EngineAnswers, ClaimPagesAndDetailsEqualTheWholeRecords) {
  Loaded l(filesOf(GetParam().set), GetParam().set, GetParam().masked);
  engine::AnalysisResult whole = l.wholeResult();
  privacy::Redactor red(GetParam().masked);
  red.seed(l.wholeScope());

  std::vector<std::pair<const readers::Payment*, const readers::RemitClaim*>> claims;
  // Runs parallel to `claims`: fileOf[i] is the index of the remittance that holds claims[i],
  // needed later for the file name and the segment text.
  std::vector<std::size_t> fileOf;
  for (std::size_t f = 0; f < l.remits.size(); ++f)
    for (const auto& p : l.remits[f].payments)
      for (const auto& c : p.claims) {
        claims.push_back({&p, &c});
        fileOf.push_back(f);
      }
  // Collects the distinct classes of a claim's lines, in the order the lines first show them,
  // which is the order the page must use too. It matches by claim id alone, so it is right only
  // while no two loaded claims share an id.
  auto outcomes = [&](const std::string& claimId) {
    std::vector<std::string> out;
    for (const auto& line : whole.lines)
      if (line.claimId == claimId &&
          std::find(out.begin(), out.end(), engine::keyOf(line.cls)) == out.end())
        out.push_back(std::string(engine::keyOf(line.cls)));
    return out;
  };
  const auto& [p0, c0] = claims.front();
  // The searches cover the patient's real last name, the displayed name, a lower-cased payer name
  // and the displayed PCN. Under masking the first must fail while the others still find rows.
  std::vector<ClaimsFilter> filters = {
      {},
      {"denial", ""},
      {"paid", ""},
      {"all", c0->patient.last},
      {"all", red.displayName(c0->patient.last, c0->patient.first)},
      {"all", lower(p0->payer.name)},
      {"all", red.token(privacy::TokenKind::pcn, c0->pcn)}};
  for (const ClaimsFilter& f : filters) {
    SCOPED_TRACE(f.outcome + " / " + f.search);
    std::vector<std::string> expected;
    for (const auto& [p, c] : claims) {
      std::string pcn = red.token(privacy::TokenKind::pcn, c->pcn);
      std::string name = red.displayName(c->patient.last, c->patient.first);
      std::vector<std::string> procs;
      for (const auto& line : c->serviceLines) procs.push_back(line.procedure);
      // Names and numbers enter the search text as displayed, while payer and procedures are not
      // masked.
      std::string search = lower(pcn + " " + name + " " + p->payer.name + " " + joined(procs));
      auto cls = outcomes(c->id);
      if (f.outcome != "all" && std::find(cls.begin(), cls.end(), f.outcome) == cls.end()) continue;
      if (search.find(lower(f.search)) == std::string::npos) continue;
      expected.push_back(c->id + "|" + pcn + "|" + name + "|" + joined(cls));
    }
    std::vector<std::string> got;
    for (std::size_t offset = 0;; offset += 2) {
      // The total must be that of the full filtered list on each page, including an empty one at
      // the end.
      json page = json::parse(l.state.claimsPage(l.id(), f, offset, 2));
      EXPECT_EQ(page["total"], expected.size());
      for (const auto& row : page["rows"])
        got.push_back(row["claimId"].get<std::string>() + "|" + row["pcn"].get<std::string>() +
                      "|" + row["patient"].get<std::string>() + "|" +
                      joined(row["outcomes"].get<std::vector<std::string>>()));
      if (page["rows"].size() < 2) break;
    }
    EXPECT_EQ(got, expected);
    bool realName = GetParam().masked && f.search == c0->patient.last;
    // With no outcome filter, each search here is taken from the first claim and so must find it.
    // The one exception is its real name under masking, which must find nothing. Outcome filters
    // are left out, since a data set may have no such claim.
    if (f.outcome == "all") EXPECT_EQ(got.empty(), realName);
  }
  if (GetParam().masked) {
    // A masked list is not found by the patient's real name.
    json page = json::parse(l.state.claimsPage(l.id(), {"all", c0->patient.last}, 0, 10));
    EXPECT_EQ(page["total"], 0);
  }

  for (std::size_t i = 0; i < claims.size(); ++i) {
    const auto& [p, c] = claims[i];
    json d = json::parse(l.state.claimDetail(l.id(), c->id));
    // Stops before the fields are read, since an unknown claim answers null.
    ASSERT_FALSE(d.is_null());
    EXPECT_EQ(d["pcn"], red.token(privacy::TokenKind::pcn, c->pcn));
    EXPECT_EQ(d["memberId"], red.token(privacy::TokenKind::member, c->patient.id));
    EXPECT_EQ(d["icn"], red.token(privacy::TokenKind::icn, c->payerClaimControl));
    EXPECT_EQ(d["payer"], p->payer.name);
    EXPECT_EQ(d["fileName"], l.remits[fileOf[i]].name);
    EXPECT_EQ(d["masked"], GetParam().masked);
    // The expected segments are cut from the file the claim came from, using the claim's own
    // bounds, and pass through the redactor, so masking of the raw text is checked along with its
    // range.
    json segments = json::array();
    for (const auto& s :
         privacy::segmentLines(l.remits[fileOf[i]], red, c->segmentStart, c->segmentEnd))
      segments.push_back({{"index", s.index}, {"text", s.text}});
    EXPECT_EQ(d["segments"], segments);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(d["serviceLines"].size(), c->serviceLines.size());
    for (std::size_t k = 0; k < c->serviceLines.size(); ++k) {
      const json& line = d["serviceLines"][k];
      EXPECT_EQ(line["adjustments"], json(c->serviceLines[k].adjustments));
      // Lines are paired by id. A service line the analysis did not cover stays null here, and the
      // answer must then say null rather than leave out or invent a class.
      const engine::AnalysedLine* analysed = nullptr;
      for (const auto& a : whole.lines)
        if (a.id == c->serviceLines[k].id) analysed = &a;
      if (analysed) {
        EXPECT_EQ(line["analysis"]["cls"], engine::keyOf(analysed->cls));
        EXPECT_EQ(line["analysis"]["reason"], analysed->reason);
      } else {
        EXPECT_TRUE(line["analysis"].is_null());
      }
    }
  }
  // The answer is compared as text: an unknown claim gives the JSON literal null, not an
  // exception.
  EXPECT_EQ(l.state.claimDetail(l.id(), "no-such-claim"), "null");
}

INSTANTIATE_TEST_SUITE_P(Sets, EngineAnswers,
                         ::testing::Values(Case{"demo", false}, Case{"demo", true},
                                           Case{"multi", false}, Case{"multi", true}),
                         [](const auto& info) {
                           // GoogleTest needs a distinct name of letters and digits for each case;
                           // this gives demoPlain, demoMasked, multiPlain and multiMasked.
                           return std::string(info.param.set) +
                                  (info.param.masked ? "Masked" : "Plain");
                         });

TEST(EngineState, StaleAnalysesAreRefusedAndSettingsChangesReuseTheScope) {
  Loaded l(demoFiles(), "demo", false);
  int first = l.id();
  json request = l.request;
  // The same files under one changed setting: even that gives a new analysis id, and the old id
  // stops working.
  request["options"]["ghostDays"] = 90;
  json reply = json::parse(l.state.analyze(analyzeRequestFromJson(request)));
  int second = reply["analysis"]["analysisId"];
  EXPECT_NE(first, second);
  EXPECT_THROW(l.state.queuePage(first, {}, {}, 0, 10), StaleAnalysisError);
  EXPECT_THROW(l.state.itemStats(first, {}), StaleAnalysisError);
  // There is no claim "x", yet the call must throw and not answer "null": the analysis id is
  // checked before the claim is looked up.
  EXPECT_THROW(l.state.claimDetail(first, "x"), StaleAnalysisError);
  EXPECT_NO_THROW(l.state.queuePage(second, {}, {}, 0, 10));
  // Without an analysis id the drawer still finds the claim.
  json claim = json::parse(l.state.claimsPage(second, {}, 0, 1))["rows"][0];
  EXPECT_FALSE(json::parse(l.state.claimDetail(std::nullopt, claim["claimId"].get<std::string>()))
                   .is_null());

  // A workspace TIN no file carries leaves nothing to analyse.
  request["tin"] = "99-9999999";
  reply = json::parse(l.state.analyze(analyzeRequestFromJson(request)));
  EXPECT_TRUE(reply["analysis"].is_null());
  EXPECT_EQ(reply["scope"]["remitFiles"], 0);
  // An analysis that comes back null still ends the one before it, so the last good id is refused
  // instead of answering for a different workspace.
  EXPECT_THROW(l.state.queuePage(second, {}, {}, 0, 10), StaleAnalysisError);
  EXPECT_THROW(l.state.exportRawX12("2026-12-16"), std::invalid_argument);

  l.state.clear();
  // The request still holds handles from before the clear, and these must be refused.
  EXPECT_THROW(l.state.analyze(analyzeRequestFromJson(l.request)), std::invalid_argument);
}

// The claims list keeps its rows while the scope stays, so each new analysis
// must refresh their outcomes; and claims of two files that share an id each
// show their own lines' outcomes.
TEST(EngineState, ClaimOutcomesFollowEachAnalysisAndEachFile) {
  // Gives each claim as "id=outcomes" in list order. The limit of 1000 reads the list in one page,
  // so the data set must stay below that.
  auto outcomesOf = [](EngineState& state, int id) {
    std::vector<std::string> out;
    json page = json::parse(state.claimsPage(id, {}, 0, 1000));
    for (const auto& row : page["rows"])
      out.push_back(row["claimId"].get<std::string>() + "=" +
                    joined(row["outcomes"].get<std::vector<std::string>>()));
    return out;
  };
  // Builds the same strings from the records, walking files, payments and claims in order. Lines
  // are matched by claim id alone, so it is not used for the doubled file further down.
  auto expectedOf = [](const engine::AnalysisResult& whole,
                       const std::vector<readers::RemitFile>& remits) {
    std::vector<std::string> out;
    for (const auto& f : remits)
      for (const auto& p : f.payments)
        for (const auto& c : p.claims) {
          std::vector<std::string> cls;
          for (const auto& line : whole.lines)
            if (line.claimId == c.id &&
                std::find(cls.begin(), cls.end(), engine::keyOf(line.cls)) == cls.end())
              cls.push_back(std::string(engine::keyOf(line.cls)));
          out.push_back(c.id + "=" + joined(cls));
        }
    return out;
  };

  Loaded l(multiFiles(), "multi", false);
  std::vector<std::string> first = outcomesOf(l.state, l.id());
  EXPECT_EQ(first, expectedOf(l.wholeResult(), l.remits));
  // These two settings are changed because they alter the outcomes of some claims in this set; the
  // last check of this part proves it. Without a real difference, rows left over from the first
  // analysis would pass unnoticed.
  l.request["options"]["minSamples"] = 1;
  l.request["options"]["feeSchedule"] = json::array();
  json reply = json::parse(l.state.analyze(analyzeRequestFromJson(l.request)));
  std::vector<std::string> second = outcomesOf(l.state, reply["analysis"]["analysisId"]);
  EXPECT_EQ(second, expectedOf(l.wholeResult(), l.remits));
  EXPECT_NE(first, second);  // the settings do change some claim's outcomes

  // The same file read twice under one id: two sets of rows, alike.
  EngineState state;
  json request = {{"remits", json::array()}, {"tin", ""}, {"options", settingsFor("multi")}};
  for (int copy = 0; copy < 2; ++copy) {
    // The counter starts again for each copy, so both are read as "r1" with equal claim ids. Only
    // their handles tell them apart.
    std::int64_t counter = 0;
    json entry =
        json::parse(state.ingestFile("summit_era.835", fixture("summit_era.835"), counter));
    EXPECT_EQ(entry["file"]["id"], "r1");
    request["remits"].push_back(entry["file"]["handle"]);
  }
  reply = json::parse(state.analyze(analyzeRequestFromJson(request)));
  std::vector<std::string> rows = outcomesOf(state, reply["analysis"]["analysisId"]);
  ASSERT_EQ(rows.size() % 2, 0u);
  const std::size_t half = rows.size() / 2;
  // Rows follow file order, so the first half belongs to one copy and the second half to the
  // other.
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + half),
            std::vector<std::string>(rows.begin() + half, rows.end()));
  // A row ending in "=" has no outcomes. That is what one copy's claims would show if the lines of
  // a shared id were credited to the other copy alone.
  for (const std::string& row : rows) EXPECT_NE(row.back(), '=');  // every claim has an outcome
}

TEST(EngineState, IngestKeepsFilesAndAnswersEntries) {
  EngineState state;
  std::int64_t counter = 0;
  auto files = demoFiles();
  json remit = json::parse(state.ingestFile(files[1].name, files[1].bytes, counter));
  EXPECT_EQ(remit["type"], "835");
  EXPECT_EQ(remit["file"]["id"], "r1");
  const readers::RemitFile& kept = state.store().remit(remit["file"]["handle"]);
  EXPECT_EQ(remit["file"]["payments"], kept.payments.size());
  EXPECT_EQ(remit["file"]["payees"].size(), kept.payments.size());
  // An unrecognised file is answered with an entry of type "error" and does not throw, so one bad
  // file need not stop a batch.
  EXPECT_EQ(
      json::parse(state.ingestFile("notes.txt", "hello", counter)),
      json(
          {{"type", "error"}, {"name", "notes.txt"}, {"message", readers::kNotRecognizedMessage}}));
  json csv = json::parse(state.ingestFile(
      "claims.csv",
      "PCN,Patient,DOS,CPT,Charge,Payer\nA1,\"Doe, Jane\",2026-03-02,99213,125.00,Aetna\n",
      counter));
  EXPECT_EQ(csv["type"], "csv");
  // Row 0 is the header, so the claim is row 1. The comma inside the quotes stays within its cell,
  // giving six cells and not seven.
  EXPECT_EQ(csv["rows"][1],
            json::array({"A1", "Doe, Jane", "2026-03-02", "99213", "125.00", "Aetna"}));
  // Only the remittance has taken a number; neither the unrecognised text nor the CSV moved the
  // counter.
  EXPECT_EQ(counter, 1);

  // Maps field names to column positions counted from 0. The rows go in with their header, and the
  // single claim checked below shows that it does not become a claim.
  json sub = json::parse(state.confirmCsv(
      csv["rows"],
      {{"pcn", 0}, {"patientName", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}, {"payer", 5}},
      "claims.csv", std::nullopt));
  EXPECT_EQ(sub["kind"], "CSV");
  EXPECT_EQ(sub["id"], "csv1");
  EXPECT_EQ(state.store().submission(sub["handle"]).claims.size(), 1u);

  // Forgotten and cleared files are refused by handle, never reused.
  state.forget({remit["file"]["handle"].get<int>()});
  EXPECT_THROW(state.store().remit(remit["file"]["handle"]), std::invalid_argument);
  state.clear();
  json again = json::parse(state.ingestFile(files[1].name, files[1].bytes, counter));
  // Handle numbers go on rising after a clear, so a handle the page still holds from before cannot
  // come to mean another file.
  EXPECT_GT(again["file"]["handle"].get<int>(), sub["handle"].get<int>());
}

TEST(EngineState, IngestOnceReadsAByteIdenticalFileOnce) {
  EngineState state;
  std::int64_t counter = 0;
  const auto files = demoFiles();
  const std::string& era = files[1].bytes;
  // The last argument is `once`: refuse bytes that are already loaded.
  json first = json::parse(state.ingestFile("era.835", era, counter, true));
  ASSERT_EQ(first["type"], "835");
  // Dropped again, under its own name or another: not read, no id taken.
  EXPECT_EQ(json::parse(state.ingestFile("era.835", era, counter, true)),
            json({{"type", "info"}, {"name", "era.835"}, {"message", "Already loaded: era.835"}}));
  // The message gives the name the bytes were first loaded under, not the name of the new copy.
  EXPECT_EQ(json::parse(state.ingestFile("copy.835", era, counter, true))["message"],
            "Already loaded: era.835");
  EXPECT_EQ(counter, 1);
  // A file that differs by one byte is another file; without `once` (the
  // sample data) every copy is read.
  EXPECT_EQ(json::parse(state.ingestFile("other.835", era + "\n", counter, true))["type"], "835");
  EXPECT_EQ(json::parse(state.ingestFile("era.835", era, counter))["type"], "835");
  // Once forgotten, or after a clear, it is read again.
  state.forget({first["file"]["handle"].get<int>()});
  // The copy read without `once` is still loaded at this point, yet does not block this read:
  // forgetting the file first read with `once` is enough.
  json again = json::parse(state.ingestFile("era.835", era, counter, true));
  EXPECT_EQ(again["type"], "835");
  state.clear();
  EXPECT_EQ(json::parse(state.ingestFile("era.835", era, counter, true))["type"], "835");
}

TEST(EngineState, HeldBytesAreReadWhereTheyWereWritten) {
  const auto files = demoFiles();
  // Two engines take the same files, one through ingestFile and one through its own held buffers,
  // each with its own counter, so that entries and ids can be compared.
  EngineState viewed, held;
  std::int64_t viewCounter = 0, heldCounter = 0;
  for (const auto& file : {files[1], files[0], File{"notes.txt", "hello"}}) {
    SCOPED_TRACE(file.name);
    int number = 0;
    // Returns a buffer already of the asked size and sets `number`, by which ingestHeld finds it.
    std::string& buffer = held.holdBytes(file.bytes.size(), number);
    ASSERT_EQ(buffer.size(), file.bytes.size());
    // Replaces equal length with equal length, so the bytes land in the buffer the engine handed
    // out. Its address is noted afterwards for the check below.
    buffer.replace(0, buffer.size(), file.bytes);
    const char* where = buffer.data();
    const json entry = json::parse(held.ingestHeld(file.name, number, heldCounter, true));
    EXPECT_EQ(entry, json::parse(viewed.ingestFile(file.name, file.bytes, viewCounter, true)));
    EXPECT_EQ(heldCounter, viewCounter);
    // A buffer is read once: its number is gone with it.
    EXPECT_THROW(held.ingestHeld(file.name, number, heldCounter), std::invalid_argument);
    // A UTF-8 remittance keeps the very buffer as its text.
    if (entry["type"] == "835") {
      const auto& segments = held.store().remit(entry["file"]["handle"].get<int>()).segments;
      // The first segment must point inside the range that was written. An address outside it
      // would mean the text had been copied on the way.
      const char* first = segments[0].raw.data();
      EXPECT_TRUE(first >= where && first < where + file.bytes.size());
    }
  }
  // A held buffer no file took (a damaged member) is freed with the rest.
  int number = 0;
  held.holdBytes(10, number);
  // `number` now names the second buffer; the first is still held and is counted, but can no
  // longer be read from here.
  held.holdBytes(20, number);
  EXPECT_EQ(held.heldCount(), 2u);
  held.dropHeld();
  EXPECT_EQ(held.heldCount(), 0u);
  EXPECT_THROW(held.ingestHeld("x", number, heldCounter), std::invalid_argument);
  held.holdBytes(10, number);
  // clear must drop held buffers as well as loaded files.
  held.clear();
  EXPECT_EQ(held.heldCount(), 0u);
}

// The payments list, page by page, against the whole list of cards and the
// whole tie-out, for the sample data and the multi-payer fixtures together
// (both carry provider-level references, which are masked in list order).
class PaymentPages : public ::testing::TestWithParam<bool> {};

std::vector<File> demoAndMulti() {
  std::vector<File> files = demoFiles();
  // The temporary list lives until the loop ends, so its files can be moved out. The demo files
  // stay first, which fixes the order of the payments.
  for (File& f : multiFiles()) files.push_back(std::move(f));
  return files;
}

// Deposits for the loaded payments: the first by its trace, the second by
// amount and date only, the third a cent short under its trace, two equal
// rows that no payment explains.
std::vector<bank::BankDeposit> depositsFor(const std::vector<readers::RemitFile>& remits) {
  std::vector<const readers::Payment*> payments;
  for (const auto& f : remits)
    for (const auto& p : f.payments) payments.push_back(&p);
  // The deposits below use payments 0 to 2, so the loaded files must carry at least three.
  EXPECT_GE(payments.size(), 3u);
  std::vector<bank::BankDeposit> out;
  // Ids follow the position in the list: d0, d1, d2. The date is always the payment's own, so
  // trace and amount are what set the cases apart.
  auto deposit = [&](const readers::Payment& p, std::string trace, money::Cents amount) {
    out.push_back({"d" + std::to_string(out.size()), "CSV", "bank.csv", p.paymentDate, amount,
                   std::move(trace), "ERA"});
  };
  deposit(*payments[0], payments[0]->traceNumber, payments[0]->amount);
  deposit(*payments[1], "", payments[1]->amount);
  // One cent less under the right trace: a payment of 50000 cents gets a deposit of 49999, which
  // must be reported as an amount mismatch.
  deposit(*payments[2], payments[2]->traceNumber, payments[2]->amount - 1);
  out.push_back({"x", "CSV", "bank.csv", "2026-01-05", 123456, "ZZ999999", "MISC"});
  out.push_back(out.back());
  return out;
}

TEST_P(PaymentPages, EqualTheWholeListAndTieOut) {
  const bool masked = GetParam();
  Loaded paged(demoAndMulti(), "demo", masked);
  // A second engine with the same files draws the full list. Drawing it on the paged engine would
  // hand out that engine's masking tokens in list order beforehand and hide a fault in paging.
  Loaded whole(demoAndMulti(), "demo", masked);
  // The whole list as drawing every card at once would give it.
  json cards = bank::bankPaymentsJson(*whole.state.scope(), whole.state.redactor());
  const std::vector<bank::BankDeposit> deposits = depositsFor(whole.remits);
  json wholeTie = bank::tieOutJson(
      bank::matchDeposits(bank::scopedPayments(whole.state.scope()), deposits), deposits);

  PaymentsQuery query;
  json tie = json::parse(query.tieOut(paged.state, paged.id(), deposits));
  for (const char* key :
       {"unmatchedDeposits", "matchedCount", "lowConfidenceCount", "ambiguousCount",
        "missingDepositCount", "mismatchCount", "duplicateDepositsCount"})
    EXPECT_EQ(tie[key], wholeTie[key]) << key;
  // The tie-out reply carries counts and unmatched deposits; the match of each payment comes with
  // its page instead.
  EXPECT_FALSE(tie.contains("matches"));
  // Two equal rows count as one duplicate: the first is taken as the original.
  EXPECT_EQ(tie["duplicateDepositsCount"], 1);
  const int tieOutId = tie["tieOutId"];

  // Asked back to front, one card at a time: the tokens still follow the list.
  const std::size_t total = cards["payments"].size();
  std::vector<json> rows(total);
  // Counts down safely with an unsigned offset: the test comes before the decrement, so a total of
  // 5 visits 4, 3, 2, 1 and 0.
  for (std::size_t offset = total; offset-- > 0;) {
    json page = json::parse(query.page(paged.state, paged.id(), tieOutId, offset, 1));
    EXPECT_EQ(page["total"], total);
    EXPECT_EQ(page["tieOutId"], tieOutId);
    EXPECT_EQ(page["fileNotes"], cards["fileNotes"]);
    ASSERT_EQ(page["rows"].size(), 1u);
    rows[offset] = page["rows"][0];
  }
  std::set<std::string> statuses;
  for (std::size_t i = 0; i < total; ++i) {
    json row = rows[i];
    EXPECT_EQ(row["position"], i + 1);
    EXPECT_EQ(row["match"], wholeTie["matches"][row["id"].get<std::string>()]);
    statuses.insert(row["match"]["status"].get<std::string>());
    // Position and match exist only on paged rows, so they are taken off once checked, and the
    // rest must equal the card exactly.
    row.erase("position");
    row.erase("match");
    EXPECT_EQ(row, cards["payments"][i]);
  }
  // The first three deposits give the first three statuses, and payments without a deposit give
  // missing_deposit. The exact set shows that the data still reaches all four.
  EXPECT_EQ(statuses, (std::set<std::string>{"matched_trace", "matched_amount_date",
                                             "amount_mismatch", "missing_deposit"}));
  // A reference must not appear unmasked anywhere in the cards; as the paged rows equal the cards,
  // this covers them too.
  if (masked) EXPECT_EQ(cards.dump().find("ICN0999"), std::string::npos);

  // Without a tie-out the cards come without matches; past the end, none.
  json plain = json::parse(query.page(paged.state, paged.id(), std::nullopt, 0, 100));
  EXPECT_EQ(plain["rows"].size(), total);
  EXPECT_TRUE(plain["tieOutId"].is_null());
  EXPECT_TRUE(plain["rows"][0]["match"].is_null());
  // An offset equal to the total is valid and gives an empty page, not an error.
  EXPECT_TRUE(
      json::parse(query.page(paged.state, paged.id(), tieOutId, total, 10))["rows"].empty());
}

INSTANTIATE_TEST_SUITE_P(Masking, PaymentPages, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Masked" : "Plain"; });

TEST(PaymentPages, KeepRecentTieOutsOfTheCurrentAnalysisOnly) {
  Loaded l(demoFiles(), "demo", false);
  PaymentsQuery query;
  const std::vector<bank::BankDeposit> deposits = depositsFor(l.remits);
  const int first = json::parse(query.tieOut(l.state, l.id(), deposits))["tieOutId"];
  int last = first;
  // Three more tie-outs, with no deposits, bring the number kept to four. They give
  // missing_deposit where the first gives matched_trace, so the two checks below show which one
  // answered.
  for (int i = 0; i < 3; ++i) last = json::parse(query.tieOut(l.state, l.id(), {}))["tieOutId"];
  // The first is still answered while three newer ones are kept beside it.
  EXPECT_EQ(json::parse(query.page(l.state, l.id(), first, 0, 1))["rows"][0]["match"]["status"],
            "matched_trace");
  EXPECT_EQ(json::parse(query.page(l.state, l.id(), last, 0, 1))["rows"][0]["match"]["status"],
            "missing_deposit");
  // The fifth tie-out pushes out the first. That one was read just before, so tie-outs leave by
  // age and not by last use.
  query.tieOut(l.state, l.id(), {});
  EXPECT_THROW(query.page(l.state, l.id(), first, 0, 1), std::invalid_argument);

  // A new analysis replaces them all, and the old analysis is refused.
  const int before = l.id();
  // The request is unchanged, but analysing again still gives a new id and drops the tie-outs.
  json reply = json::parse(l.state.analyze(analyzeRequestFromJson(l.request)));
  const int after = reply["analysis"]["analysisId"];
  EXPECT_THROW(query.page(l.state, before, std::nullopt, 0, 1), StaleAnalysisError);
  EXPECT_THROW(query.tieOut(l.state, before, deposits), StaleAnalysisError);
  // The analysis id is current here and only the tie-out is gone, so the error is invalid_argument
  // and not StaleAnalysisError.
  EXPECT_THROW(query.page(l.state, after, last, 0, 1), std::invalid_argument);
  EXPECT_NO_THROW(query.page(l.state, after, std::nullopt, 0, 1));
}

}  // namespace
}  // namespace quorvial::queries
