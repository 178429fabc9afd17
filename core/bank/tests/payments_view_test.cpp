/*
 * Checks the journal entry text and the JSON card made from one payment. Both get a token function
 * that turns names and references into what is shown: the journal tests pass values through
 * unchanged, while the card test uses a real redactor and compares the card with tokens from that
 * same redactor.
 */
#include "core/bank/payments_view.hpp"

#include <gtest/gtest.h>

namespace quorvial::bank {
namespace {

using readers::Payment;

std::string plain(privacy::TokenKind, std::string_view value) {
  return std::string(value);
}

Payment payment(money::Cents amount, money::Cents claims, std::vector<readers::PlbAdjustment> plbs,
                std::string creditDebit = "C") {
  Payment p;
  p.id = "r1:t0";
  p.amount = amount;
  p.creditDebit = std::move(creditDebit);
  p.payer.name = "PAYER A";
  p.paymentDate = "2024-03-08";
  p.traceNumber = "EFT123";
  p.totals.sumClaimPaid = claims;
  // Sums the adjustments before the next line moves the list away; after the move the total would
  // be lost.
  for (const auto& a : plbs) p.totals.sumPlb += a.amount;
  if (!plbs.empty()) p.plbs.push_back({"1234567893", "2024-12-31", std::move(plbs), 9});
  return p;
}

TEST(JournalEntry, Lines) {
  struct Case {
    const char* name;
    Payment payment;
    const char* expected;
  };
  // Amounts print without a sign, which picks the side instead: positive claims are CR and
  // negative ones DR, a positive PLB is DR and a negative one CR. In the first case the net is
  // 100000 - 4000 + 1250 - 100 = 97150, and both sides come to $1012.50. A negative L6 is booked
  // as interest income.
  const Case cases[] = {
      {"withholding, interest, missing reference, unknown code",
       payment(100000 - 4000 + 1250 - 100, 100000,
               {{"WO", "", 4000}, {"L6", "CLM1", -1250}, {"XX", "R9", 100}}),
       "Journal Entry — PAYER A | Date 2024-03-08 | Trace EFT123\n"
       "DR\tOperating Bank / Cash (BPR02)\t$971.50\n"
       "CR\tInsurance Claim Payments / A/R (Sum CLP04)\t$1000.00\n"
       "DR\tPLB Suspense — WO (Overpayment recovery) [MISSING REF]\t$40.00\n"
       "CR\tPrompt-Pay Interest Income (PLB-L6) [Ref CLM1]\t$12.50\n"
       "DR\tPLB Suspense — XX (Adjustment) [Ref R9]\t$1.00"},
      {"a reversal with a forwarding balance", payment(0, -10000, {{"FB", "F1", -10000}}),
       "Journal Entry — PAYER A | Date 2024-03-08 | Trace EFT123\n"
       "DR\tOperating Bank / Cash (BPR02)\t$0.00\n"
       "DR\tInsurance Claim Payments / A/R (Sum CLP04)\t$100.00\n"
       "CR\tPLB Suspense — FB (Forwarding balance) [Ref F1]\t$100.00"},
      {"a debit payment; a positive L6 stays in suspense",
       payment(500, -1000, {{"L6", "X", 500}}, "D"),
       "Journal Entry — PAYER A | Date 2024-03-08 | Trace EFT123\n"
       "CR\tOperating Bank / Cash (BPR02)\t$5.00\n"
       "DR\tInsurance Claim Payments / A/R (Sum CLP04)\t$10.00\n"
       "DR\tPLB Suspense — L6 (Interest owed) [Ref X]\t$5.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(journalEntry(c.payment, plain), c.expected) << c.name;

  Payment bare = payment(100, 100, {});
  bare.payer.name = "";
  bare.paymentDate = "";
  const std::string entry = journalEntry(bare, plain);
  // An empty payer becomes "Payer" and an empty date "-".
  EXPECT_EQ(entry.substr(0, entry.find('\n')), "Journal Entry — Payer | Date - | Trace EFT123");
}

TEST(PaymentCard, MaskedFieldsAndAdjustments) {
  privacy::Redactor redactor(true);
  const TokenFn token = [&](privacy::TokenKind k, std::string_view v) {
    return redactor.token(k, v);
  };
  // The second adjustment has no reference and a zero amount, yet it must still appear on the
  // card.
  Payment p = payment(96000, 100000, {{"WO", "ICN77", 4000}, {"72", "", 0}});
  p.payee = {"CLINIC", "", "12-3456789", "FI"};
  const nlohmann::json card = paymentCardJson(p, token);
  EXPECT_EQ(card["trace"], redactor.token(privacy::TokenKind::trace, "EFT123"));
  // Makes sure that the redactor really changes the value; the line above would also hold if it
  // did not.
  EXPECT_NE(card["trace"], "EFT123");
  EXPECT_EQ(card["payeeName"], redactor.token(privacy::TokenKind::org, "CLINIC"));
  // Without an NPI the payee is named by its TIN, with the same token.
  EXPECT_EQ(card["payeeId"], card["payeeTin"]);
  EXPECT_EQ(card["plbs"].size(), 2u);
  EXPECT_EQ(card["plbs"][0]["label"], "Overpayment recovery");
  EXPECT_EQ(card["plbs"][0]["reference"], redactor.token(privacy::TokenKind::icn, "ICN77"));
  // An empty reference stays empty and gets no token.
  EXPECT_EQ(card["plbs"][1]["reference"], "");
  EXPECT_EQ(card["plbs"][1]["label"], "Authorized return");
  // The journal inside the card must use the same tokens as the card's own fields, and the raw
  // reference must not appear in it.
  EXPECT_NE(card["journal"].get<std::string>().find(card["trace"].get<std::string>()),
            std::string::npos);
  EXPECT_EQ(card["journal"].get<std::string>().find("ICN77"), std::string::npos);

  // A debit of 100 without adjustments: the card gives -100 as the net amount and null for the
  // journal.
  const nlohmann::json plainCard = paymentCardJson(payment(100, 100, {}, "D"), plain);
  EXPECT_TRUE(plainCard["journal"].is_null());
  EXPECT_EQ(plainCard["netAmount"], -100);
  EXPECT_EQ(plainCard["payeeTin"], "");
}

}  // namespace
}  // namespace quorvial::bank
