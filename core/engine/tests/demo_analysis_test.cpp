// The sample files, generated for a pinned day and analysed with that day as
// today: each scripted scenario must come out as the finding it was written
// to produce.
#include <gtest/gtest.h>

#include <map>

#include "core/demo/demo.hpp"
#include "core/engine/analysis.hpp"
#include "core/readers/json.hpp"

namespace quorvial::engine {
namespace {

struct DemoRun {
  std::vector<readers::RemitFile> remits;
  std::vector<readers::SubmissionFile> subs;
  AnalysisResult result;
};

const DemoRun& demoRun() {
  static const DemoRun run = [] {
    DemoRun r;
    int counter = 0;
    for (const auto& file : demo::generateDemoFiles("2026-12-16")) {
      std::string id = std::to_string(++counter);
      if (file.name.size() > 4 && file.name.substr(file.name.size() - 4) == ".835")
        r.remits.push_back(readers::parse835(
            file.text, file.name, {"r" + id, static_cast<std::int64_t>(file.text.size())}));
      else
        r.subs.push_back(readers::parse837(file.text, file.name, {"s" + id}));
    }
    std::vector<const readers::RemitFile*> remits;
    for (const auto& f : r.remits) remits.push_back(&f);
    std::vector<const readers::SubmissionFile*> subs;
    for (const auto& f : r.subs) subs.push_back(&f);
    AnalysisOptions options;
    options.today = "2026-12-16";
    r.result = analyzeRemits(remits, subs, options);
    return r;
  }();
  return run;
}

TEST(DemoAnalysis, EveryScenarioBecomesItsFinding) {
  const AnalysisResult& r = demoRun().result;
  std::map<std::string, int> byClass;
  for (std::size_t k = 0; k < r.summary.byClass.size(); ++k)
    byClass[lineClassLabels[k].key] = r.summary.byClass[k];
  // 53 remitted claims plus claim 36's correction; claim 48 has two lines.
  EXPECT_EQ(r.summary.files, 3);
  EXPECT_EQ(r.summary.claims, 54);
  EXPECT_EQ(r.summary.serviceLines, 55);
  EXPECT_EQ(byClass, (std::map<std::string, int>{{"reversal", 1},   // claim 36
                                                 {"cob", 1},        // claim 50
                                                 {"downcode", 3},   // claims 19, 52, 53
                                                 {"co45_zero", 1},  // claim 20
                                                 {"denial", 5},     // 21, 33, 35, 49, 48's 2nd line
                                                 {"partial_denial", 1},  // claim 34
                                                 {"underpayment", 2},    // claims 18, 51
                                                 {"paid", 41}}));
  EXPECT_EQ(r.matchSummary.exact, 54);
  EXPECT_EQ(r.unmatchedRemitClaims, 0);
  // Claims 54-57 never got a remittance; 58 and 59 are too recent to chase.
  EXPECT_EQ(r.summary.ghostCount, 4);
  EXPECT_EQ(r.summary.frontEndRejects, 0);
  // The remittance with the wrong segment count.
  EXPECT_EQ(r.summary.issues, 2);
  EXPECT_EQ(r.summary.unbalancedPayments, 0);
  // Claim 52's downcode shows only against the 837.
  for (const auto& l : r.lines)
    if (l.pcn == "DMO24052") EXPECT_EQ(l.reason, "Billed 99215, paid as 99214 (lower level).");
}

TEST(DemoAnalysis, QueueOrderScoresAndDeadlines) {
  const AnalysisResult& r = demoRun().result;
  ASSERT_EQ(r.items.size(), 19u);
  struct Expected {
    std::string type;
    std::string pcn;
    money::Cents recoverable;
    double score;
    int daysLeft;
  };
  const Expected head[] = {
      {"ghost_ar", "DMO24054", 14250, 21375, 28},  // urgency 1.5 inside 30 days
      {"ghost_ar", "DMO24056", 15519, 15519, 290},
      {"denial", "DMO24021", 14250, 14250, 162},
      {"ghost_ar", "DMO24055", 12000, 12000, 42},
      {"denial", "DMO24035", 11639, 9311.2, 104},  // Medicare, CO-16 rebill: 0.8
  };
  for (std::size_t i = 0; i < std::size(head); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keyOf(r.items[i].type), head[i].type);
    EXPECT_EQ(r.items[i].pcn, head[i].pcn);
    EXPECT_EQ(r.items[i].recoverable, head[i].recoverable);
    EXPECT_DOUBLE_EQ(r.items[i].score, head[i].score);
    EXPECT_EQ(r.items[i].daysLeft, head[i].daysLeft);
  }
  // The 340-day-old claim is past timely filing: lost, last in the queue.
  const WorkItem& lost = r.items.back();
  EXPECT_EQ(lost.pcn, "DMO24057");
  EXPECT_TRUE(lost.expired);
  EXPECT_EQ(lost.recoverable, 0);
  EXPECT_EQ(r.summary.expiredAmount, 17778);
}

TEST(DemoAnalysis, TheOneSystemicPattern) {
  const AnalysisResult& r = demoRun().result;
  ASSERT_EQ(r.systemicPatterns.size(), 1u);
  const SystemicPattern& p = r.systemicPatterns[0];
  EXPECT_EQ(p.code, "DOWNCODE");
  EXPECT_EQ(p.payer, "BLUEHARBOR PPO (DEMO)");
  EXPECT_EQ(p.dimension, "rendering_npi");
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.filterQuery, "Billed");
}

// The direct writer of the result must give the tree's text exactly, and
// the head and the two parts written apart must be the same pieces of it.
TEST(DemoAnalysis, ResultTextIsTheTreeText) {
  const AnalysisResult& r = demoRun().result;
  nlohmann::json tree(r);
  EXPECT_EQ(analysisResultJson(r), readers::dumpJson(tree));
  EXPECT_EQ(analysedLinesJson(r), readers::dumpJson(tree["lines"]));
  EXPECT_EQ(claimMatchesJson(r), readers::dumpJson(tree["claimMatches"]));
  tree.erase("lines");
  tree.erase("claimMatches");
  EXPECT_EQ(analysisHeadJson(r), readers::dumpJson(tree));
}

}  // namespace
}  // namespace quorvial::engine
