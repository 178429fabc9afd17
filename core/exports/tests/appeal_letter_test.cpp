/*
 * Checks the appeal letter composed from a work item, first as subject and paragraphs and then as
 * a PDF and as word-processor parts. item() and fixture() supply one claim line and its
 * remittance, and each test changes just the fields it is about. The paragraphs are looked up by
 * position: 2 is the sender, 4 the claim summary, 6 the body, 7 the deadline and 8 the enclosures.
 * Where a redactor serves several calls, the tokens it has given out carry over from one to the
 * next.
 */
#include "core/exports/appeal_letter.hpp"

#include <gtest/gtest.h>

#include "core/exports/names.hpp"
#include "core/exports/tests/pdf_text.hpp"

namespace quorvial::exports {
namespace {

using engine::WorkItem;

// The em dash as UTF-8 bytes. The letter's text and the word-processor document keep it, while the
// PDF shows "-".
const std::string kDash = "\xE2\x80\x94";

// Amounts are in cents, so 25000 shows as $250.00, and recoverable is expected less allowed (12050
// - 9000 = 3050). The type key must be a known one, since the lookup's result is dereferenced
// unchecked.
WorkItem item(std::string type, std::vector<std::string> codes,
              std::string reason = "Paid below contract.") {
  WorkItem w;
  w.id = "w1";
  w.type = *engine::itemTypeFromKey(type);
  w.payer = "Acme & Sons";
  w.pcn = "PCN100";
  w.patientKey = "DOE|J";
  w.procedure = "99214";
  w.serviceDate = "2026-03-02";
  w.billed = 25000;
  w.paid = 9000;
  w.allowed = 9000;
  w.expected = 12050;
  w.recoverable = 3050;
  w.codes = std::move(codes);
  w.reason = std::move(reason);
  w.deadline = "2026-08-29";
  w.ruleLabel = "Contract fee schedule";
  w.claimId = "r1:t1:c1";
  return w;
}

// A context points into the fixture it was made from, so the fixture must live as long as the
// context and later changes to its payment show through. Without a claim both pointers are null,
// and the letter has to fall back on other sources.
struct Fixture {
  readers::Payment payment;
  readers::RemitClaim claim;
  AppealContext context(WorkItem w, bool withClaim = true) {
    return {std::move(w), withClaim ? &claim : nullptr, withClaim ? &payment : nullptr,
            "Main Street", "98-7654321"};
  }
};

// The payee is "Main Street Clinic" and the workspace only "Main Street", so the sender line shows
// which of the two was used. No pointers are taken here, so returning the fixture by value is
// harmless to contexts made later.
Fixture fixture() {
  Fixture f;
  f.payment.payee.name = "Main Street Clinic";
  f.payment.payee.npi = "1234567893";
  f.payment.traceNumber = "EFT778";
  f.claim.id = "r1:t1:c1";
  f.claim.pcn = "PCN100";
  f.claim.payerClaimControl = "ICN555";
  f.claim.patient = {"DOE", "JANE", "", "MI", "W123"};
  return f;
}

// The type is looked at before the codes: a downcode that carries CO-29 still gets the downcoding
// letter. Among the codes of a denial CO-29 goes before CO-197, and a denial without a telling
// code ends in the general reconsideration request.
TEST(AppealLetter, KindFollowsTypeThenCodes) {
  struct Case {
    const char* type;
    std::vector<std::string> codes;
    const char* reason;
    const char* subjectStart;
    const char* bodyPart;
  } cases[] = {
      {"downcode",
       {"CO-29"},
       "Billed 99215, paid as 99214.",
       "Formal Appeal of E/M Automatic Downcoding",
       "billed on 2026-03-02. Billed 99215, paid as 99214. The enclosed"},
      {"co45_zero",
       {"CO-45"},
       "",
       "Provider Dispute: Full-Line CO-45 Zero-Pay Contract Error",
       "The entire billed charge of $250.00 for procedure 99214 on 2026-03-02 was written off "
       "under CO-45 with $0.00 "
       "paid."},
      {"underpayment",
       {"CO-45"},
       "Paid below contract.",
       "Contract Underpayment Reprocessing Request",
       "was allowed at $90.00, which is below the expected allowed amount of $120.50 (Contract fee "
       "schedule). Paid "
       "below contract. Please"},
      {"denial",
       {"CO-29", "CO-197"},
       "",
       "Timely Filing Appeal with Proof of Submission",
       "Enclosed is our electronic clearinghouse acceptance report (999/277CA)"},
      {"denial",
       {"CO-29", "277CA-A2:20"},
       "Late. Timely-filing proof: the 277CA shows the claim accepted on 2026-01-05.",
       "Timely Filing Appeal with Proof of Submission",
       "(277CA, status A2:20) shows the claim was received on 2026-01-05, within"},
      {"denial",
       {"CO-29", "277CA-A1:19"},
       "Late; no acknowledgement date.",
       "Timely Filing Appeal",
       "Enclosed is our electronic clearinghouse acceptance report"},
      {"denial",
       {"CO-197", "N54"},
       "",
       "Prior Authorization Appeal / Retro-Authorization Request",
       "denied for authorization (CO-197, N54). Enclosed"},
      {"partial_denial",
       {"CO-16"},
       "Missing info.",
       "Request for Claim Reconsideration",
       "adjustment (CO-16 \xE2\x80\x94 Claim lacks information or has submission/billing errors) "
       "applied"},
      {"denial",
       {},
       "",
       "Request for Claim Reconsideration",
       "adjustment (N/A) applied to procedure 99214"},
  };
  // One fixture serves all cases, since they differ only in the item.
  Fixture f = fixture();
  for (const Case& c : cases) {
    // A fresh redactor for each case, so nothing carries over between letters.
    privacy::Redactor redactor;
    const AppealLetter letter =
        composeAppealLetter(f.context(item(c.type, c.codes, c.reason)), redactor, "2026-12-16");
    // An assertion that stops the test, because the checks below index into the paragraphs.
    ASSERT_EQ(letter.paragraphs.size(), 12u);
    // A search from the end that may only match at position 0 tests the beginning; the claim's
    // numbers follow it in the subject.
    EXPECT_EQ(letter.subject.rfind(c.subjectStart, 0), 0u) << letter.subject;
    EXPECT_NE(letter.paragraphs[6].find(c.bodyPart), std::string::npos)
        << c.type << ": " << letter.paragraphs[6];
    // The subject is repeated word for word in the letter, so the two can't drift apart.
    EXPECT_EQ(letter.paragraphs[3], "RE: " + letter.subject);
  }
}

TEST(AppealLetter, ParagraphsOfALetterWithItsClaim) {
  Fixture f = fixture();
  privacy::Redactor redactor;
  WorkItem w = item("underpayment", {"CO-45"});
  // A negative payment shows its minus after the dollar sign, "$-12.50". The balance due stays at
  // $30.50: it is the item's recoverable amount, not worked out again from what was paid.
  w.paid = -1250;
  const AppealLetter letter = composeAppealLetter(f.context(w), redactor, "2026-12-16");
  EXPECT_EQ(letter.subject,
            "Contract Underpayment Reprocessing Request " + kDash + " PCN PCN100 / ICN ICN555");
  // The whole letter in order. The positions used by the other tests come from this list, so a
  // paragraph added or moved here means changing their indexes as well.
  const std::vector<std::string> expected = {
      "Date: 2026-12-16",
      "To: Provider Appeals & Reconsideration Department " + kDash + " Acme & Sons",
      "From: Main Street Clinic | NPI: 1234567893 | TIN: 98-7654321",
      "RE: " + letter.subject,
      "Claim Summary: Patient: DOE, JANE | Member ID: W123 | PCN: PCN100 | Payer ICN: ICN555 | "
      "DOS: 2026-03-02 | "
      "CPT/Procedure: 99214 | Billed: $250.00 | Paid: $-12.50 | Est. Balance Due: $30.50 | Codes: "
      "CO-45",
      "Dear Appeals Reviewer,",
      "This claim line (99214, DOS 2026-03-02) was allowed at $90.00, which is below the expected "
      "allowed amount of "
      "$120.50 (Contract fee schedule). Paid below contract. Please audit the fee schedule applied "
      "to this claim and "
      "issue supplemental payment of $30.50.",
      "Deadline reference: 2026-08-29 (Contract fee schedule).",
      "Enclosures: Fee Schedule / MPFS Calculation Support, Copy of 835 ERA.",
      "Please send written notice of your determination and direct any questions to our billing "
      "office.",
      "Sincerely,",
      "Main Street Clinic " + kDash + " Revenue Cycle / Billing Team",
  };
  EXPECT_EQ(letter.paragraphs, expected);
}

// Each detail with no source left gets a placeholder in square brackets instead of an empty space
// in the letter.
TEST(AppealLetter, PlaceholdersWithoutClaimOrPayment) {
  Fixture f = fixture();
  privacy::Redactor redactor;
  WorkItem ghost = item("ghost_ar", {});
  // Without a deadline the letter refers to the provider contract.
  ghost.deadline = "";
  AppealContext context = f.context(ghost, false);
  // The workspace's name and tax number stand in for missing payee details, so they have to be
  // emptied too before the placeholders appear.
  context.workspaceName = "";
  context.tin = "";
  AppealLetter letter = composeAppealLetter(context, redactor, "2026-12-16");
  EXPECT_EQ(letter.paragraphs[2], "From: [Practice Name] | NPI: [Billing NPI] | TIN: [TIN]");
  // With no claim to take the name from, the patient comes from the item's key: "DOE|J" becomes
  // "DOE, J.".
  EXPECT_EQ(letter.paragraphs[4].rfind(
                "Claim Summary: Patient: DOE, J. | Member ID: [Member ID] | PCN: PCN100 | "
                "Payer ICN: [Payer ICN]",
                0),
            0u);
  EXPECT_EQ(letter.paragraphs[7],
            "Deadline reference: Per provider contract (Contract fee schedule).");

  WorkItem plb = item("plb", {"PLB-WO"}, "PLB WO takeback of $50.00 (ref REF77).");
  plb.pcn = "REF77";
  plb.procedure = "PLB WO";
  // Money taken back is a negative payment with nothing recoverable. The letter still asks for
  // $50.00, without the minus, and not for the zero.
  plb.paid = -5000;
  plb.recoverable = 0;
  letter = composeAppealLetter(f.context(plb, false), redactor, "2026-12-16");
  // This subject names the payment's trace number instead of the claim's numbers, and there is no
  // payment here to give one.
  EXPECT_EQ(letter.subject,
            "Dispute of Provider-Level Adjustment (PLB WO) " + kDash + " Trace [Trace]");
  EXPECT_NE(letter.paragraphs[6].find("was reduced by $50.00 via PLB WO."), std::string::npos);
  EXPECT_NE(letter.paragraphs[6].find("refund the offset amount of $50.00."), std::string::npos);
  // This context has its workspace details again, so only the NPI is still a placeholder.
  EXPECT_EQ(letter.paragraphs[2], "From: Main Street | NPI: [Billing NPI] | TIN: 98-7654321");
}

// Covers claims that were sent but have no remittance: the sender, patient and member number come
// from the submitted claim, and the acknowledgment codes decide the wording and the enclosures.
TEST(AppealLetter, ClaimWithoutRemittanceTakesTheSubmittedClaim) {
  Fixture f = fixture();
  // The tax number differs from the workspace's and the NPI from the payee's, so the sender line
  // proves that both were taken from here.
  readers::SubmittedClaim sub;
  sub.id = "s1:c0";
  sub.source = "837P";
  sub.submittedDate = "2026-02-10";
  sub.billingNpi = "1999999984";
  sub.billingTin = "12-3456789";
  sub.patient = {"DOE", "JANE", "", "MI", "W123"};
  struct Case {
    const char* type;
    std::vector<std::string> codes;
    money::Cents recoverable;
    const char* subject;
    const char* body;
    const char* enclosures;
    const char* codesShown;
  } cases[] = {
      {"ghost_ar",
       {"NO-835", "277CA-A2:20"},
       3050,
       "Request for Claim Status and Payment",
       "Our claim for 99214 on 2026-03-02, billed at $250.00, was submitted on 2026-02-10 and "
       "acknowledged (277CA status A2:20). We have received no remittance advice (835) or payment "
       "for it. Please confirm that the claim is on file, process it and remit payment of $30.50, "
       "or tell us in writing why it cannot be paid.",
       "Enclosures: Copy of the Submitted Claim (837P), Payer Claim Acknowledgment (277CA).",
       "277CA A2:20"},
      {"ghost_ar",
       {"NO-835", "999-A"},
       3050,
       "Request for Claim Status and Payment",
       "was submitted on 2026-02-10 and acknowledged (999 status A). We have received",
       "Enclosures: Copy of the Submitted Claim (837P), Clearinghouse Acknowledgment (999).",
       "999 A"},
      {"ghost_ar",
       {"NO-835"},
       3050,
       "Request for Claim Status and Payment",
       "billed at $250.00, was submitted on 2026-02-10. We have received no remittance",
       "Enclosures: Copy of the Submitted Claim (837P).",
       "N/A"},
      // Past timely filing nothing is counted recoverable: the letter asks for the charge.
      {"front_end_reject",
       {"277CA-A7:21"},
       0,
       "Corrected Claim Resubmission",
       "Our claim for 99214 on 2026-03-02, billed at $250.00, submitted on 2026-02-10, was "
       "rejected before adjudication (277CA status A7:21). We have corrected the claim and submit "
       "it again with this letter. Please accept the corrected claim for processing and remit "
       "payment of $250.00.",
       "Enclosures: Corrected Claim, Copy of the Submitted Claim (837P), Payer Claim "
       "Acknowledgment (277CA).",
       "277CA A7:21"},
  };
  for (const Case& c : cases) {
    privacy::Redactor redactor;
    // The reason is a work instruction for the billing staff. It is the same in all cases and must
    // not reach the payer, which the last loop checks.
    WorkItem w = item(c.type, c.codes,
                      "Follow-up lead: submitted 300 days ago with no matching 835 loaded. Load "
                      "the clearinghouse 277CA to confirm the payer accepted it.");
    // The item now refers to the submitted claim and no longer to one in a remittance.
    w.claimId.reset();
    w.submittedId = engine::TextRef(std::string_view(sub.id));
    w.recoverable = c.recoverable;
    AppealContext context = f.context(w, false);
    context.submitted = &sub;
    const AppealLetter letter = composeAppealLetter(context, redactor, "2026-12-16");
    // There is no payer claim number, so the subject ends after the PCN, while the summary shows a
    // placeholder for it.
    EXPECT_EQ(letter.subject, std::string(c.subject) + " " + kDash + " PCN PCN100");
    EXPECT_EQ(letter.paragraphs[2], "From: Main Street | NPI: 1999999984 | TIN: 12-3456789");
    EXPECT_EQ(letter.paragraphs[4].rfind("Claim Summary: Patient: DOE, JANE | Member ID: W123 | "
                                         "PCN: PCN100 | Payer ICN: [Payer ICN] | DOS: 2026-03-02",
                                         0),
              0u)
        << letter.paragraphs[4];
    // The codes end the summary. Acknowledgment codes are shown with a space, "277CA A2:20", and
    // the internal NO-835 is left out, which leaves "N/A" when it was the only one.
    EXPECT_TRUE(letter.paragraphs[4].ends_with(std::string("| Codes: ") + c.codesShown))
        << letter.paragraphs[4];
    EXPECT_NE(letter.paragraphs[6].find(c.body), std::string::npos) << letter.paragraphs[6];
    EXPECT_EQ(letter.paragraphs[8], c.enclosures);
    // Searched in every paragraph, not just the body: the summary could leak the internal code,
    // and the enclosures could promise a copy of an ERA that was never received.
    for (const std::string& paragraph : letter.paragraphs)
      for (const char* internal : {"NO-835", "Load the clearinghouse", "ERA", "[Billing NPI]"})
        EXPECT_EQ(paragraph.find(internal), std::string::npos) << internal << ": " << paragraph;
  }

  // With masking on the claim's identifiers show as tokens.
  privacy::Redactor on(true);
  // submittedId stays unset here; the context's pointer alone is enough for the letter to use the
  // submitted claim.
  WorkItem w = item("ghost_ar", {"NO-835"});
  w.claimId.reset();
  AppealContext context = f.context(w, false);
  context.submitted = &sub;
  const AppealLetter masked = composeAppealLetter(context, on, "2026-12-16");
  // The NPI and the tax number are tokens of one kind and share its numbering, so they become 1
  // and 2. The workspace name is shown as it is.
  EXPECT_EQ(masked.paragraphs[2], "From: Main Street | NPI: PAYEE-1 | TIN: PAYEE-2");
  EXPECT_NE(masked.paragraphs[4].find("| Member ID: MEM-1 |"), std::string::npos)
      << masked.paragraphs[4];

  // A remittance without the payee's NPI takes the submitted claim's; one
  // that has it keeps its own.
  privacy::Redactor off;
  // Emptied in the fixture, which the next context points to, so the letter sees a remittance
  // without an NPI.
  f.payment.payee.npi = "";
  AppealContext remitted = f.context(item("denial", {"CO-16"}));
  remitted.submitted = &sub;
  // Sources are chosen detail by detail: the name still comes from the remittance, the NPI from
  // the submitted claim, and the tax number from there as well, ahead of the workspace's
  // 98-7654321.
  EXPECT_EQ(composeAppealLetter(remitted, off, "2026-12-16").paragraphs[2],
            "From: Main Street Clinic | NPI: 1999999984 | TIN: 12-3456789");
}

TEST(AppealLetter, MaskingUsesTokensAndTheNameStaysUnmarked) {
  Fixture f = fixture();
  privacy::Redactor redactor(true);
  // For this type the item's number is a payment reference, and it is masked as an ICN rather than
  // a PCN. It therefore takes ICN-1, and the claim's own ICN555 becomes ICN-2.
  WorkItem plb = item("plb", {"PLB-WO"}, "PLB WO takeback of $50.00 (ref REF77).");
  plb.pcn = "REF77";
  plb.procedure = "PLB WO";
  const AppealLetter letter = composeAppealLetter(f.context(plb), redactor, "2026-12-16");
  EXPECT_EQ(letter.paragraphs[2], "From: ORG-1 | NPI: PAYEE-1 | TIN: PAYEE-2");
  EXPECT_EQ(letter.subject,
            "Dispute of Provider-Level Adjustment (PLB WO) " + kDash + " Trace TRN-1");
  // The reference quoted in the reason shows as the item's own token.
  EXPECT_NE(letter.paragraphs[6].find("(ref ICN-1)"), std::string::npos) << letter.paragraphs[6];
  EXPECT_NE(letter.paragraphs[4].find("PCN: ICN-1 | Payer ICN: ICN-2"), std::string::npos)
      << letter.paragraphs[4];
  // Uses the redactor that made the letter, so the file name carries the same token as the text
  // inside.
  EXPECT_EQ(appealLetterFileName(plb, redactor, "pdf"), "quorvial_appeal_ICN-1.pdf");

  // Without a payee name the workspace name is used, unmasked.
  f.payment.payee.name = "";
  // The redactor has seen this NPI and tax number before, so they keep the tokens they had in the
  // first letter.
  EXPECT_EQ(
      composeAppealLetter(f.context(item("denial", {})), redactor, "2026-12-16").paragraphs[2],
      "From: Main Street | NPI: PAYEE-1 | TIN: PAYEE-2");

  privacy::Redactor off;
  WorkItem none = item("denial", {});
  // With no number at all the name falls back to "claim".
  none.pcn = "";
  EXPECT_EQ(appealLetterFileName(none, off, "docx"), "quorvial_appeal_claim.docx");
  // Characters that can't stand in the name are dropped, not replaced, so the slash and the space
  // leave no gap.
  none.pcn = "A/B 12";
  EXPECT_EQ(appealLetterFileName(none, off, "docx"), "quorvial_appeal_AB12.docx");
}

TEST(AppealLetter, PdfFoldsTheLetter) {
  Fixture f = fixture();
  privacy::Redactor redactor;
  const std::string pdf =
      appealLetterPdf(f.context(item("denial", {"CO-197"})), redactor, "2026-12-16");
  // Checks the cross-reference table first; the texts are then read from the same bytes.
  testing::expectValidXref(pdf);
  const auto texts = testing::shownTexts(pdf);
  ASSERT_GE(texts.size(), 3u);
  // The title exists only in the PDF and comes before the subject, so the letter's first paragraph
  // is the third text.
  EXPECT_EQ(texts[0], "Provider Appeal / Reconsideration Letter");
  // The em dash of the subject has been folded to "-", because the PDF holds printable ASCII only.
  EXPECT_EQ(texts[1],
            "Prior Authorization Appeal / Retro-Authorization Request - PCN PCN100 / ICN ICN555");
  EXPECT_EQ(texts[2], "Date: 2026-12-16");
  // F2 is the bold font; the title is set at 15 points and the subject at 10.5.
  EXPECT_NE(pdf.find("BT /F2 15 Tf"), std::string::npos);
  EXPECT_NE(pdf.find("BT /F2 10.5 Tf"), std::string::npos);
}

TEST(AppealLetter, WordProcessorParts) {
  Fixture f = fixture();
  privacy::Redactor redactor;
  // The parts are compared unzipped and in order, since zipping is left to the caller.
  const auto parts =
      appealLetterDocxParts(f.context(item("denial", {"CO-197"})), redactor, "2026-12-16");
  ASSERT_EQ(parts.size(), 3u);
  const std::string decl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  EXPECT_EQ(parts[0].path, "[Content_Types].xml");
  EXPECT_EQ(
      parts[0].bytes,
      decl +
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
          R"(<Default Extension="xml" ContentType="application/xml"/>)"
          R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
          R"(</Types>)");
  EXPECT_EQ(parts[1].path, "_rels/.rels");
  // The target has to match the path of the third part, and so does the part name in the content
  // types; otherwise a reader would not find the document.
  EXPECT_EQ(
      parts[1].bytes,
      decl +
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
          R"(</Relationships>)");
  EXPECT_EQ(parts[2].path, "word/document.xml");
  const std::string& doc = parts[2].bytes;
  // The document opens directly with the date, with no title before it. Spaces are marked as
  // preserved so that they survive at the ends of a text.
  EXPECT_EQ(
      doc.rfind(
          decl +
              R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t xml:space="preserve">Date: 2026-12-16</w:t></w:r></w:p>)",
          0),
      0u);
  // The ampersands of the fixed text and of the payer's name are both escaped for XML, while the
  // dash stays as it is.
  EXPECT_NE(
      doc.find(
          R"(<w:p><w:r><w:t xml:space="preserve">To: Provider Appeals &amp; Reconsideration Department )" +
          kDash + " Acme &amp; Sons</w:t></w:r></w:p>"),
      std::string::npos);
  EXPECT_NE(
      doc.find(
          R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">RE: Prior Authorization)"),
      std::string::npos);
  // Counted over the whole document, so the "RE:" line is the only bold one.
  std::size_t bold = 0;
  for (std::size_t at = doc.find("<w:b/>"); at != std::string::npos;
       at = doc.find("<w:b/>", at + 1))
    ++bold;
  EXPECT_EQ(bold, 1u);
  std::size_t paragraphs = 0;
  // The closing bracket is part of the search, so "<w:pgSz" and "<w:pgMar" are not counted as
  // paragraphs.
  for (std::size_t at = doc.find("<w:p>"); at != std::string::npos; at = doc.find("<w:p>", at + 1))
    ++paragraphs;
  EXPECT_EQ(paragraphs, 12u);
  // Sizes are in twentieths of a point: 12240 by 15840 is 612 by 792 points, the same US Letter
  // page as the PDF, with margins of one inch (1440).
  EXPECT_TRUE(doc.ends_with(
      R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr></w:body></w:document>)"));
}

}  // namespace
}  // namespace quorvial::exports
