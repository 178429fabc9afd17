// A realistic set of files from two payers (one of them line-feed
// terminated), the clinic's 837P and a 277CA, read by the readers and
// analysed together with a contract row, the fee schedule and a custom rule.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/engine/analysis.hpp"
#include "core/engine/json_read.hpp"
#include "core/engine/tests/engine_fixtures.hpp"

namespace quorvial::engine {
namespace {

std::string fixture(const std::string& name) {
  return engine::testing::multiFixture(name);
}

// The two payers' remittances, the clinic's claims, and the settings with
// the acknowledgement file.
struct Fixtures {
  readers::RemitFile summit =
      readers::parse835(fixture("summit_era.835"), "summit_era.835", {"r1", 0});
  readers::RemitFile medicare =
      readers::parse835(fixture("medicare_era.835"), "medicare_era.835", {"r2", 0});
  readers::SubmissionFile claims =
      readers::parse837(fixture("lakeside_claims.837"), "lakeside_claims.837", {"s3"});
  AnalysisOptions options = [] {
    AnalysisOptions o =
        analysisOptionsFromJson(parseJsonText(fixture("settings.json"), "settings"));
    o.today = "2026-12-16";
    return o;
  }();
  readers::AckFile acks =
      readers::parseAck(fixture("summit_277ca.277"), "summit_277ca.277", {"a4"});
  Fixtures() { options.acks = {&acks}; }
};

TEST(MultiPayerAnalysis, SummaryPayersAndQueue) {
  Fixtures f;
  const AnalysisOptions& options = f.options;
  const readers::RemitFile &summit = f.summit, &medicare = f.medicare;
  const readers::SubmissionFile& claims = f.claims;

  AnalysisResult r = analyzeRemits({&summit, &medicare}, {&claims}, options);

  const AnalysisSummary& s = r.summary;
  EXPECT_EQ(s.payments, 2);
  EXPECT_EQ(s.claims, 5);
  EXPECT_EQ(s.billed, 88000);
  EXPECT_EQ(s.paid, 37000);
  EXPECT_EQ(s.plb, 6000);
  EXPECT_EQ(s.deposits, 31000);
  EXPECT_EQ(s.patientResp, 3000);
  EXPECT_EQ(s.unbalancedPayments, 0);
  EXPECT_EQ(s.issues, 0);
  EXPECT_EQ(s.ghostCount, 1);
  EXPECT_EQ(s.frontEndRejects, 1);
  EXPECT_EQ(s.acksLoaded, 1);
  EXPECT_EQ(r.matchSummary.exact, 5);
  EXPECT_EQ(r.matchedSubmissions, 5);

  ASSERT_EQ(r.payers.size(), 2u);
  EXPECT_EQ(r.payers[0].payer, "SUMMIT HEALTH PLAN");  // more paid comes first
  EXPECT_EQ(r.payers[0].recoverable, 30000 + 15000 + 9000 + 4000);
  EXPECT_EQ(r.payers[1].payer, "MEDICARE PART B");
  EXPECT_EQ(r.payers[1].co45, 19000);

  struct Expected {
    const char* type;
    const char* pcn;
    Cents recoverable;
    double score;
    const char* ruleLabel;
  };
  const Expected queue[] = {
      {"ghost_ar", "PCN2001", 30000, 30000, "Custom: Summit timely filing"},
      {"denial", "PCN1002", 15000, 15000, "Custom: Summit"},
      {"front_end_reject", "PCN2002", 9000, 13500, "Custom: Summit timely filing"},
      {"downcode", "PCN1004", 8869, 13303.5,
       "Medicare MPFS CY 2026 (2026-01-01\xE2\x80\x93"
       "2026-12-31 \xC2\xB7 Non-facility \xC2\xB7 National "
       "average (1.000 / 1.000 / 1.000))"},
      {"underpayment", "PCN1003", 4000, 3400, "Contract fee schedule (SUMMIT)"},
      {"plb", "ICN0999", 0, 0, "Custom: Summit"},
  };
  ASSERT_EQ(r.items.size(), std::size(queue));
  for (std::size_t i = 0; i < std::size(queue); ++i) {
    SCOPED_TRACE(queue[i].pcn);
    EXPECT_EQ(keyOf(r.items[i].type), queue[i].type);
    EXPECT_EQ(r.items[i].pcn, queue[i].pcn);
    EXPECT_EQ(r.items[i].recoverable, queue[i].recoverable);
    EXPECT_DOUBLE_EQ(r.items[i].score, queue[i].score);
    EXPECT_EQ(r.items[i].ruleLabel, queue[i].ruleLabel);
  }
  EXPECT_EQ(r.items[2].reason,
            "Rejected by the payer on 2026-10-25 (277CA A7:21). The payer has no claim on file, so "
            "no 835 "
            "will come. Correct and resubmit before timely filing closes on 2027-02-17.");
  EXPECT_EQ(r.items[1].deadline, "2027-01-30");
}

// Re-analysing the same files under changing settings gives, each time, what
// a fresh analysis under those settings gives: nothing of one run's classes,
// items, baselines or counts may leak into the next.
TEST(MultiPayerAnalysis, SessionRunsEqualFreshAnalyses) {
  Fixtures f;
  const AnalysisOptions& full = f.options;
  AnalysisOptions plain;
  plain.today = "2026-12-16";
  AnalysisOptions strict = full;
  strict.minSamples = 1;
  strict.ghostDays = 400;
  strict.lookbackDays = 10;
  strict.today = "2027-03-01";

  AnalysisInput input;
  input.remitFiles = {&f.summit, &f.medicare};
  for (const readers::RemitFile* file : input.remitFiles)
    for (const readers::Payment& p : file->payments) input.payments.push_back(&p);
  input.submissionFiles = {&f.claims};
  for (const readers::SubmittedClaim& c : f.claims.claims) input.submittedClaims.push_back(&c);

  AnalysisSession session(input);
  EXPECT_THROW(session.result(), std::invalid_argument);
  std::set<std::string> distinct;
  const AnalysisOptions* order[] = {&full, &plain, &strict, &full, &strict, &plain};
  for (const AnalysisOptions* o : order) {
    std::string again = analysisResultJson(session.analyze(*o));
    EXPECT_EQ(again, analysisResultJson(analyzeInput(input, *o)));
    EXPECT_EQ(analysisResultJson(session.result()), again);
    distinct.insert(again);
  }
  EXPECT_EQ(distinct.size(), 3u);  // the settings do change the result
}

}  // namespace
}  // namespace quorvial::engine
