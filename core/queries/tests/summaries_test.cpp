#include "core/queries/summaries.hpp"

#include <gtest/gtest.h>

namespace quorvial::queries {
namespace {

// The toolbar lists each billing TIN and payer of a claim file once, in the
// order the claims first name them, however the names repeat and return.
TEST(Summaries, SubmissionListsEachTinAndPayerOnceInFirstSeenOrder) {
  struct Claim {
    const char* tin;
    const char* payer;
    money::Cents charge;
  };
  const Claim claims[] = {{"111", "ACME", 100},
                          {"111", "ACME", 250},
                          {"222", "ACME", 5},
                          {"111", "BETA", 0},
                          {"", "ACME HEALTH PLAN OF THE NORTH", 1},
                          {"222", "BETA", 10},
                          {"111", "ACME HEALTH PLAN OF THE NORTH", 0}};
  readers::SubmissionFile file;
  file.id = "s4";
  file.name = "claims.837";
  file.kind = "837P";
  for (const Claim& c : claims) {
    readers::SubmittedClaim claim;
    claim.billingTin = c.tin;
    claim.payerName = c.payer;
    claim.charge = c.charge;
    claim.lines.resize(2);
    file.claims.push_back(claim);
  }
  const nlohmann::json summary = submissionSummary(9, file);
  EXPECT_EQ(summary["handle"], 9);
  EXPECT_EQ(summary["claims"], 7);
  EXPECT_EQ(summary["lines"], 14);
  EXPECT_EQ(summary["totals"]["charge"], 366);
  EXPECT_EQ(summary["billingTins"], (nlohmann::json{"111", "222", ""}));
  EXPECT_EQ(summary["payerNames"],
            (nlohmann::json{"ACME", "BETA", "ACME HEALTH PLAN OF THE NORTH"}));
}

}  // namespace
}  // namespace quorvial::queries
