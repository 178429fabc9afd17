/*
 * Builds one hand-filled claim and checks the PDF extract made from it. Each test takes a fresh
 * sample, changes the fields it needs, renders the PDF through a redactor and reads the shown
 * texts back, finding a value by its distance from a label or row name. Adding, dropping or
 * reordering cells therefore shifts the offsets used here. The redactor is passed in and keeps its
 * tokens between calls, which lets the masking test compare the extract with what an earlier
 * caller was given.
 */
#include "core/exports/claim_extract.hpp"

#include <gtest/gtest.h>

#include "core/engine/tests/engine_fixtures.hpp"
#include "core/exports/names.hpp"
#include "core/exports/tests/pdf_text.hpp"

namespace quorvial::exports {
namespace {

using testing::after;
using testing::shownTexts;
using testing::shows;

using engine::testing::adj;
using engine::testing::line;

struct Fixture {
  readers::Payment payment;
  readers::RemitClaim claim;
};

Fixture sample() {
  Fixture f;
  f.payment.payer.name = "Acme Health";
  f.payment.paymentDate = "2026-03-20";
  f.payment.method = "ACH";
  f.payment.traceNumber = "EFT778";
  f.payment.payee.name = "Main Street Clinic";
  f.payment.payee.tin = "123456789";
  readers::RemitClaim& c = f.claim;
  c.id = "r1:t1:c1";
  c.pcn = "PCN 100/A";
  c.status = "22";
  c.patient = {"DOE", "JANE", "", "MI", "W123"};
  c.payerClaimControl = "ICN555";
  c.statementFrom = "2026-03-02";
  c.statementTo = "2026-03-02";
  c.filingIndicator = "CI";
  // The line charges add up to this, 150000 + 20000 cents, as the line payments 100000 + 20000 do
  // to the paid amount.
  c.charge = 170000;
  c.paid = 120000;
  c.patientResponsibility = 2500;
  c.adjustments = {adj("OA", "23", 100)};
  auto first = line("99214", 150000, 100000,
                    {adj("CO", "45", 25000), adj("PR", "1", 2000), adj("PR", "2", 500)});
  first.modifiers = {"25"};
  first.rareFields().originalProcedure = "99215";
  first.allowed = 125000;
  first.remarks = {"N130"};
  c.serviceLines = {first, line("36415", 20000, 20000, {adj("CO", "45", 1000)})};
  // Set by hand, not derived: the amounts above would leave 170000 - 120000 - 28600 = 21400. The
  // expected tie-out text of -2.50 thus shows that the extract prints the stored difference.
  c.balanceDiff = -250;
  return f;
}

TEST(ClaimExtract, HeaderSummaryAndLines) {
  Fixture f = sample();
  privacy::Redactor redactor;
  const std::string pdf = claimExtractPdf(f.payment, f.claim, redactor, "2026-12-16");
  testing::expectValidXref(pdf);
  EXPECT_TRUE(shows(pdf, "Explanation of Benefits / Single-Claim Remittance Extract"));
  EXPECT_EQ(after(pdf, "Payer"), "Acme Health");
  EXPECT_EQ(after(pdf, "Payment Date (BPR16)"), "2026-03-20");
  // No NPI: a dash, then the TIN.
  EXPECT_EQ(after(pdf, "Payee NPI / TIN"), "- / TIN 123456789");
  EXPECT_EQ(after(pdf, "Patient Name"), "DOE, JANE");
  EXPECT_EQ(after(pdf, "Member ID"), "W123");
  EXPECT_EQ(after(pdf, "Claim Status (CLP02)"), "22 - Reversal of Previous Payment");
  // Both statement dates are equal here, so one date is shown and not a range.
  EXPECT_EQ(after(pdf, "Statement Period"), "2026-03-02");
  EXPECT_EQ(after(pdf, "Rendering NPI"), "-");
  EXPECT_EQ(after(pdf, "Crossover / Filing"), "CI");
  // One line: paid code, modifier and the billed code (wrapped in its
  // column); a $1,500.00 charge whole.
  EXPECT_EQ(after(pdf, "99214-25 (was 99215)", 2), "$1,500.00");
  EXPECT_EQ(after(pdf, "99214-25 (was 99215)", 3), "$1,250.00");
  EXPECT_EQ(after(pdf, "99214-25 (was 99215)", 5), "$25.00");
  EXPECT_EQ(after(pdf, "99214-25 (was 99215)", 6), "CO-45 $250.00; PR-1 $20.00; PR-2 $5.00");
  EXPECT_EQ(after(pdf, "36415", 4), "$200.00");
  // This line has no allowed amount; a missing amount shows as a dash, not as $0.00.
  EXPECT_EQ(after(pdf, "36415", 3), "-");
  EXPECT_EQ(after(pdf, "Claim Tie-Out", 1), "$1,700.00");
  // Adjustments of the claim and of both lines together, in cents: 100 + 25000 + 2000 + 500 + 1000
  // = 28600.
  EXPECT_EQ(after(pdf, "Claim Tie-Out", 2), "$286.00");
  EXPECT_EQ(after(pdf, "Claim Tie-Out", 5), "Off $-2.50");
}

TEST(ClaimExtract, CodeExplanationsOncePerCodeClaimLevelFirst) {
  Fixture f = sample();
  privacy::Redactor redactor;
  const auto texts = shownTexts(claimExtractPdf(f.payment, f.claim, redactor, "2026-12-16"));
  std::vector<std::string> codes;
  // A code is the text just before a CARC or RARC cell. The bound on i + 1 keeps the look-ahead
  // inside the vector.
  for (std::size_t i = 0; i + 1 < texts.size(); ++i)
    if (texts[i + 1] == "CARC" || texts[i + 1] == "RARC") codes.push_back(texts[i]);
  // CO-45 sits on both lines but is listed once, and the remark code follows the adjustment codes.
  EXPECT_EQ(codes, (std::vector<std::string>{"OA-23", "CO-45", "PR-1", "PR-2", "N130"}));
  auto meaning = std::find(texts.begin(), texts.end(), "PR-1") + 2;
  EXPECT_NE(meaning->find("(Patient Responsibility - may bill the patient)"), std::string::npos)
      << *meaning;
}

TEST(ClaimExtract, StatusPeriodAndClaimLevelRow) {
  Fixture f = sample();
  f.claim.status = "5";
  f.claim.statementTo = "2026-03-09";
  // With no service lines the table gets one row named (Claim level), filled from the claim's own
  // charge, patient responsibility and adjustments.
  f.claim.serviceLines.clear();
  f.claim.balanceDiff = 0;
  f.claim.rareFields().crossoverPayer = "MEDIGAP CO";
  privacy::Redactor redactor;
  const std::string pdf = claimExtractPdf(f.payment, f.claim, redactor, "2026-12-16");
  EXPECT_EQ(after(pdf, "Claim Status (CLP02)"), "5 - Other");
  EXPECT_EQ(after(pdf, "Statement Period"), "2026-03-02 to 2026-03-09");
  // The middle dot prints as a space, one space between words in a cell.
  EXPECT_EQ(after(pdf, "Crossover / Filing"), "MEDIGAP CO CI");
  EXPECT_EQ(after(pdf, "(Claim level)", 1), "1");
  EXPECT_EQ(after(pdf, "(Claim level)", 2), "$1,700.00");
  EXPECT_EQ(after(pdf, "(Claim level)", 3), "-");
  EXPECT_EQ(after(pdf, "(Claim level)", 5), "$25.00");
  EXPECT_EQ(after(pdf, "(Claim level)", 6), "OA-23 $1.00");
  EXPECT_EQ(after(pdf, "Claim Tie-Out", 5), "Balanced ($0.00)");
}

TEST(ClaimExtract, MaskingUsesTheViewsTokens) {
  Fixture f = sample();
  privacy::Redactor redactor(true);
  // A view asked for this claim's number first.
  const std::string shown = redactor.token(privacy::TokenKind::pcn, f.claim.pcn);
  const std::string pdf = claimExtractPdf(f.payment, f.claim, redactor, "2026-12-16");
  EXPECT_EQ(after(pdf, "PCN (CLP01)"), shown);
  EXPECT_EQ(after(pdf, "Payee / Provider"), "ORG-1");
  EXPECT_EQ(after(pdf, "Payee NPI / TIN"), "- / TIN PAYEE-1");
  EXPECT_EQ(after(pdf, "Check / EFT Trace"), "TRN-1");
  EXPECT_EQ(after(pdf, "Patient Name"), "Name-1");
  EXPECT_EQ(after(pdf, "Member ID"), "MEM-1");
  EXPECT_EQ(after(pdf, "Payer ICN (CLP07)"), "ICN-1");
  // The payer's name stays readable with masking on.
  EXPECT_EQ(after(pdf, "Payer"), "Acme Health");
  EXPECT_EQ(pdf.find("DOE"), std::string::npos);
  EXPECT_EQ(claimExtractFileName(f.claim, redactor), "quorvial_eob_PCN-1_redacted.pdf");

  privacy::Redactor off;
  // Unmasked, the number loses its space and slash, so PCN 100/A becomes PCN100A; an empty one
  // falls back to the word claim.
  EXPECT_EQ(claimExtractFileName(f.claim, off), "quorvial_eob_PCN100A.pdf");
  f.claim.pcn = "";
  EXPECT_EQ(claimExtractFileName(f.claim, off), "quorvial_eob_claim.pdf");
}

}  // namespace
}  // namespace quorvial::exports
