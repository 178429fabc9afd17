#include "core/queries/summaries.hpp"

#include <gtest/gtest.h>

#include "core/readers/json.hpp"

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

// The summaries are written as text: it must be the very text the tree
// form gives once dumped (keys in sorted order, the same escapes), for
// every kind of file, with issues of each shape and names that need escapes.
TEST(Summaries, TextIsWhatTheTreeFormDumps) {
  const std::vector<readers::Issue> issues{
      readers::makeIssue(readers::Severity::warning, "LINE_WRAPPED", "Wrapped \"80\""),
      readers::makeIssue(readers::Severity::error, "BAD_AMOUNT", "CLM02 \xC3\xA9", 7, "Fix it")};
  const auto head = [&issues](auto& file, const char* id, const char* name, const char* kind) {
    file.id = id;
    file.name = name;
    file.kind = kind;
    file.issues = issues;
  };
  readers::RemitFile remit;
  head(remit, "r1", "era\\1.835", "835");
  remit.size = 1234;
  for (const char* payee : {"CLINIC \"A\"", "CL\xC3\x89NIC\x01", "\xE9 bad"}) {
    readers::Payment& payment = remit.payments.emplace_back();
    payment.payee.name = payee;
    payment.payee.npi = "1234567893";
    payment.payer.name = "ACME";
    payment.amount = -5;
    payment.issues = issues;
    payment.claims.emplace_back().charge = 100;
  }
  readers::SubmissionFile sub;
  head(sub, "s2", "claims.837", "837I");
  sub.claims.emplace_back().payerName = "BETA \t";
  readers::AckFile ack;
  head(ack, "a3", "ack.999", "999");
  ack.claims.emplace_back().level = "rejected";
  ack.batches.emplace_back().rejected = true;

  std::vector<std::string> texts(3);
  appendRemitSummary(texts[0], 4, remit);
  appendSubmissionSummary(texts[1], 5, sub);
  appendAckSummary(texts[2], 6, ack);
  for (const std::string& text : texts)
    EXPECT_EQ(text, readers::dumpJson(nlohmann::json::parse(text)));
  const nlohmann::json summary = remitSummary(4, remit);
  EXPECT_EQ(summary["payees"][0]["name"], "CLINIC \"A\"");
  EXPECT_EQ(summary["issues"][1]["hint"], "Fix it");
  EXPECT_EQ(summary["totals"]["amount"], -15);
  EXPECT_EQ(ackSummary(6, ack)["rejectedBatches"], 1);
}

}  // namespace
}  // namespace quorvial::queries
