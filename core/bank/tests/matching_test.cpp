/*
 * Runs the deposit matcher over small made-up payments and deposits and checks each payment's
 * outcome, the deposits left over and the summary counts. The table cases hold payments and
 * deposits in order, since earlier payments take deposits away from later ones and results name
 * deposits by position. Two further tests cover repeated bank rows and the JSON form, where
 * positions are replaced by whole deposits.
 */
#include "core/bank/matching.hpp"

#include <gtest/gtest.h>

#include "core/bank/json.hpp"

namespace quorvial::bank {
namespace {

// The argument order differs from the field order of PaymentRef, where credit/debit comes before
// trace and date; it is last here so that credits can leave it out.
PaymentRef pay(std::string id, Cents amount, std::string trace, std::string date,
               std::string creditDebit = "C") {
  return {std::move(id), amount, std::move(creditDebit), std::move(trace), std::move(date)};
}

// Unless a case gives an id, its deposits share "bai2:0". The matcher must therefore tell them
// apart by position and not by id.
BankDeposit dep(Cents amount, std::string date, std::string trace, std::string description = "",
                std::string id = "bai2:0") {
  return {std::move(id),         "BAI2", "s.bai", std::move(date), amount, std::move(trace),
          std::move(description)};
}

using Index = std::vector<std::size_t>;

// What one payment's outcome must be: status, taken deposit position (-1
// for none), diff and candidate positions.
struct Expect {
  const char* status;
  int deposit;
  // Deposit less signed payment, in cents. A deposit of 100000 for a payment of 100005 gives -5.
  // With no deposit it is the payment's sign turned: -1000 for a credit of 1000, 500 for a debit
  // of 500. Ambiguous outcomes have 0.
  Cents diff;
  Index candidates = {};
};

struct Case {
  const char* name;
  std::vector<PaymentRef> payments;
  std::vector<BankDeposit> deposits;
  // One entry per payment, in the order of `payments`.
  std::vector<Expect> expected;
  // Positions of deposits no payment took. Ambiguous candidates stay in this list; a deposit taken
  // with a differing amount does not.
  Index unmatched;
};

const char* confidenceOf(const std::string& status) {
  if (status == "matched_trace") return "exact";
  if (status == "multiple_candidates") return "ambiguous";
  if (status == "missing_deposit") return "none";
  // Covers both matched_amount_date and amount_mismatch.
  return "low";
}

// Trace is tried before amount and date. Keys of six characters or more may match inside a longer
// key or a description, as "000101" does in "NWEFT000101"; "101" and "12345" are too short for
// that and need an equal key.
TEST(DepositMatching, Table) {
  // The date window is five days either way: 2024-03-01 to 2024-03-06 passes, while 2024-02-24 is
  // six days before 2024-03-01 because of the leap day. Days past the month's end roll over, so
  // 2024-02-31 counts as 2024-03-02. An empty date on either side passes, but an unreadable
  // deposit date fails against a dated payment. Where several deposits fit, none is taken, so the
  // next payment sees the same candidates again.
  const Case cases[] = {
      {"no deposits",
       {pay("p1", 1000, "T1", "2024-03-08"), pay("p2", 500, "", "", "D")},
       {},
       {{"missing_deposit", -1, -1000}, {"missing_deposit", -1, 500}},
       {}},
      {"trace keys contain one another",
       {pay("p1", 1000, "1TRN-0042", "2024-03-08")},
       {dep(1000, "2024-03-08", "trn0042")},
       {{"matched_trace", 0, 0}},
       {}},
      {"normalised description holds the key",
       {pay("p1", 1000, "778899", "2024-03-08")},
       {dep(1000, "2024-04-30", "", "INS PMT 778899 X")},
       {{"matched_trace", 0, 0}},
       {}},
      {"one trace candidate whatever its amount; taken from later payments",
       {pay("p1", 100005, "EFT555666", "2024-03-08"), pay("p2", 100000, "", "2024-03-08")},
       {dep(100000, "2024-03-08", "EFT555666")},
       {{"amount_mismatch", 0, -5}, {"missing_deposit", -1, -100000}},
       {}},
      {"two trace candidates: the one within 5 days with the amount",
       {pay("p1", 5000, "ABC123456", "2024-03-01")},
       {dep(5000, "2024-03-04", "ABC123456"), dep(5000, "2024-03-10", "ABC123456")},
       {{"matched_trace", 0, 0}},
       {1}},
      {"two trace candidates both fitting: ambiguous, neither taken, no fallback",
       {pay("p1", 5000, "ABC123456", "2024-03-01"), pay("p2", 5000, "", "2024-03-01")},
       {dep(5000, "2024-03-04", "ABC123456"), dep(5000, "2024-03-05", "ABC123456")},
       {{"multiple_candidates", -1, 0, {0, 1}}, {"multiple_candidates", -1, 0, {0, 1}}},
       {0, 1}},
      {"two trace candidates, neither of the amount",
       {pay("p1", 5000, "ABC123456", "2024-03-01")},
       {dep(4000, "2024-03-01", "ABC123456"), dep(6000, "2024-03-01", "ABC123456")},
       {{"multiple_candidates", -1, 0, {0, 1}}},
       {0, 1}},
      {"no trace, two same-day deposits of the amount, seen again by the next payment",
       {pay("p1", 7000, "", "2024-03-01"), pay("p2", 7000, "", "2024-03-01")},
       {dep(7000, "2024-03-01", ""), dep(7000, "2024-03-01", "")},
       {{"multiple_candidates", -1, 0, {0, 1}}, {"multiple_candidates", -1, 0, {0, 1}}},
       {0, 1}},
      {"amount and date: 5 days passes, 6 days does not",
       {pay("p1", 7000, "", "2024-03-01"), pay("p2", 8000, "", "2024-03-01")},
       {dep(7000, "2024-03-06", ""), dep(8000, "2024-02-24", "")},
       {{"matched_amount_date", 0, 0}, {"missing_deposit", -1, -8000}},
       {1}},
      {"no payment date: any date passes; an undated deposit passes",
       {pay("p1", 7000, "", ""), pay("p2", 9000, "", "2024-03-01")},
       {dep(7000, "2019-01-01", ""), dep(9000, "", "")},
       {{"matched_amount_date", 0, 0}, {"matched_amount_date", 1, 0}},
       {}},
      {"a deposit date that cannot be read is never near a dated payment",
       {pay("p1", 7000, "", "2024-03-01"), pay("p2", 7000, "", "")},
       {dep(7000, "024-03-01", "")},
       {{"missing_deposit", -1, -7000}, {"matched_amount_date", 0, 0}},
       {}},
      {"an out-of-range day rolls over",
       {pay("p1", 7000, "", "2024-03-02")},
       {dep(7000, "2024-02-31", "")},  // 2024-03-02
       {{"matched_amount_date", 0, 0}},
       {}},
      {"same trace twice: the first payment takes the deposit, the second falls back",
       {pay("p1", 3000, "TRACE0001", "2024-03-01"), pay("p2", 3000, "TRACE0001", "2024-03-01")},
       {dep(3000, "2024-03-01", "TRACE0001"), dep(3000, "2024-03-02", "OTHER")},
       {{"matched_trace", 0, 0}, {"matched_amount_date", 1, 0}},
       {}},
      {"a debit payment never matches by amount",
       {pay("p1", 20000, "", "2024-03-01", "D")},
       {dep(20000, "2024-03-01", "")},
       {{"missing_deposit", -1, 20000}},
       {0}},
      {"short traces only match when equal",
       {pay("p1", 3000, "NWEFT000000101", "2024-03-01"), pay("p2", 4000, "0", "2024-03-01"),
        pay("p3", 5000, "12345", "2024-03-01")},
       {dep(9900, "2024-03-01", "0"), dep(9800, "2024-03-01", "101"),
        dep(5000, "2024-03-01", "", "PMT 12345 X"), dep(9700, "2024-03-01", "0")},
       {{"missing_deposit", -1, -3000},
        {"multiple_candidates", -1, 0, {0, 3}},
        {"matched_amount_date", 2, 0}},
       {0, 1, 3}},
      {"a six-character trace inside a longer key is a candidate",
       {pay("p1", 3000, "NWEFT000101", "2024-03-01")},
       {dep(9900, "2024-03-01", "000101")},
       {{"amount_mismatch", 0, 6900}},
       {}},
      {"equal ids from two statements are distinct deposits",
       {pay("p1", 3000, "", "2024-03-01")},
       {dep(3000, "2024-03-01", "", "", "bai2:0"), dep(4000, "2024-03-01", "", "", "bai2:0")},
       {{"matched_amount_date", 0, 0}},
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DepositTieOut t = matchDeposits(c.payments, c.deposits);
    // The loop indexes `matches` by the expected positions, so a wrong size must stop the test
    // here.
    ASSERT_EQ(t.matches.size(), c.expected.size());
    int counts[5] = {0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const DepositMatch& m = t.matches[i];
      const Expect& e = c.expected[i];
      EXPECT_EQ(m.paymentId, c.payments[i].id);
      EXPECT_EQ(m.status, e.status) << m.paymentId;
      EXPECT_EQ(m.confidence, confidenceOf(e.status)) << m.paymentId;
      // Position 0 is a real deposit, so -1 stands for none.
      EXPECT_EQ(m.deposit ? static_cast<int>(*m.deposit) : -1, e.deposit) << m.paymentId;
      EXPECT_EQ(m.diffCents, e.diff) << m.paymentId;
      EXPECT_EQ(m.candidates, e.candidates) << m.paymentId;
      const std::string s = e.status;
      // Each comparison adds 0 or 1. Amount-and-date matches count both as matched and as low
      // confidence, so the other four counts together, without the low-confidence one, give the
      // number of payments.
      counts[0] += s == "matched_trace" || s == "matched_amount_date";
      counts[1] += s == "matched_amount_date";
      counts[2] += s == "multiple_candidates";
      counts[3] += s == "missing_deposit";
      counts[4] += s == "amount_mismatch";
    }
    EXPECT_EQ(t.unmatchedDeposits, c.unmatched);
    EXPECT_EQ(t.matchedCount, counts[0]);
    // Counts amount-and-date matches and leaves out amount mismatches, although their confidence
    // is "low" too.
    EXPECT_EQ(t.lowConfidenceCount, counts[1]);
    EXPECT_EQ(t.ambiguousCount, counts[2]);
    EXPECT_EQ(t.missingDepositCount, counts[3]);
    EXPECT_EQ(t.mismatchCount, counts[4]);
  }
}

TEST(DepositMatching, DuplicateBankRows) {
  const std::vector<BankDeposit> deposits = {
      dep(1000, "2024-03-01", "ab-1234567"), dep(1000, "2024-03-01", "AB1234567"),
      dep(1000, "2024-03-01", "AB 1234567"), dep(1000, "2024-03-02", "AB1234567"),
      dep(1001, "2024-03-01", "AB1234567")};
  // The first three rows share date, amount and the key AB1234567 once normalised; the first is
  // the original and the other two are counted. A day or a cent of difference makes a separate
  // deposit. No payments are needed for this count.
  EXPECT_EQ(matchDeposits(std::vector<PaymentRef>{}, deposits).duplicateDepositsCount, 2);
}

TEST(DepositMatching, JsonHasTheDepositsInFull) {
  // The first two differ by id alone, so a payment of 3000 without a trace cannot choose between
  // them; the third is found by its trace.
  const std::vector<BankDeposit> deposits = {dep(3000, "2024-03-01", "", "", "bai2:0"),
                                             dep(3000, "2024-03-01", "", "", "bai2:1"),
                                             dep(5000, "2024-03-01", "XYZ98765")};
  const std::vector<PaymentRef> payments = {pay("r1:t0", 3000, "", "2024-03-01"),
                                            pay("r1:t1", 5000, "XYZ98765", "2024-03-01")};
  // The matches hold positions into `deposits`, so the same list must be passed to both calls.
  const nlohmann::json j = tieOutJson(matchDeposits(payments, deposits), deposits);
  EXPECT_EQ(j["deposits"].size(), 3u);
  EXPECT_EQ(j["matches"]["r1:t0"]["status"], "multiple_candidates");
  EXPECT_TRUE(j["matches"]["r1:t0"]["deposit"].is_null());
  // Candidates keep the order of the deposit list, so the second one is "bai2:1".
  EXPECT_EQ(j["matches"]["r1:t0"]["candidates"][1]["id"], "bai2:1");
  EXPECT_EQ(j["matches"]["r1:t1"]["deposit"]["trace"], "XYZ98765");
  // The key is left out when there are no candidates. `j` is const, so reading an absent key with
  // [] is not allowed and contains() is used.
  EXPECT_FALSE(j["matches"]["r1:t1"].contains("candidates"));
  // The two ambiguous candidates, which nobody took.
  EXPECT_EQ(j["unmatchedDeposits"].size(), 2u);
  EXPECT_EQ(j["ambiguousCount"], 1);
  EXPECT_EQ(j["matchedCount"], 1);
}

}  // namespace
}  // namespace quorvial::bank
