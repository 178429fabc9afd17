/*
 * Builds the appeal letter for one work item, as paragraphs, as a PDF and as the parts of a DOCX
 * package. appealContext comes first and finds the remittance claim, payment and submitted claim
 * behind the item within one workspace's scope. composeAppealLetter then gathers the facts, picks
 * subject, body and enclosures by item type or denial code, and sets them into a fixed order of
 * paragraphs; both output functions call it, so the wording lives in one place. Many missing facts
 * become bracketed placeholders such as [TIN]. The context keeps pointers into the scope's files,
 * so those must outlive it.
 */
#include "core/exports/appeal_letter.hpp"

#include <optional>

#include "core/codes/carc.hpp"
#include "core/exports/money_text.hpp"
#include "core/exports/pdf.hpp"
#include "core/exports/workbook.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::exports {

namespace {

using engine::WorkItem;
using money::Cents;
using privacy::TokenKind;

// An em dash in UTF-8 with a space on each side. It is a plain pointer and cannot be added to a
// string literal, which is why it is often wrapped in std::string below.
constexpr const char* kDash = " \xE2\x80\x94 ";
constexpr const char* kXmlDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

bool blank(std::string_view value) {
  return text::isBlank(value);
}

bool endsWith(std::string_view text, std::string_view tail) {
  // The length test has to come first: the subtraction is unsigned and would wrap for a shorter
  // text, and substr would then throw.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

Cents absolute(Cents cents) {
  return cents < 0 ? -cents : cents;
}

// The reason-code entry of the first code whose middle part ("45" of
// "CO-45") is a known reason code.
const codes::CarcEntry* firstCarc(const std::vector<std::string>& itemCodes) {
  for (const std::string& code : itemCodes) {
    std::size_t first = code.find('-');
    if (first == std::string::npos) continue;
    // "CO-45" has no second dash, so the middle part runs to the end; where there is one, the part
    // stops before it. Codes are tried in order and the first known one wins, while codes without
    // a dash are passed over.
    std::size_t next = code.find('-', first + 1);
    std::string_view middle = std::string_view(code).substr(
        first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
    if (const codes::CarcEntry* entry = codes::carcLookup(middle)) return entry;
  }
  return nullptr;
}

bool isDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // An empty text does not count as digits.
  return !s.empty();
}

// The date in "277CA shows the claim accepted on 2026-01-05" (or
// "received"), as the matching step writes it into the reason.
std::string acknowledgedDate(std::string_view reason) {
  static constexpr std::string_view lead = "277CA shows the claim ";
  // A lead that is not followed by a usable date does not end the search, so a later mention in
  // the same reason can still supply one.
  for (std::size_t at = reason.find(lead); at != std::string_view::npos;
       at = reason.find(lead, at + 1)) {
    std::string_view rest = reason.substr(at + lead.size());
    for (std::string_view word :
         {std::string_view("accepted on "), std::string_view("received on ")}) {
      if (rest.substr(0, word.size()) != word) continue;
      std::string_view date = rest.substr(word.size(), 10);
      // Near the end of the reason substr gives fewer than 10 characters, so the size is tested
      // before date[4] and date[7] are read. Only the form is checked, digits and dashes in their
      // places.
      if (date.size() == 10 && isDigits(date.substr(0, 4)) && date[4] == '-' &&
          isDigits(date.substr(5, 2)) && date[7] == '-' && isDigits(date.substr(8, 2)))
        return std::string(date);
    }
  }
  return "";
}

// The parts of a letter that differ from case to case; composeAppealLetter puts the common
// paragraphs around them. The enclosures are a comma-separated list without a closing period,
// which is added when the paragraph is built.
struct Kind {
  std::string subject;
  std::string body;
  std::string enclosures;
};

// A code as the payer reads it: the acknowledgement codes the matching
// writes as "277CA-A2:20" and "999-A" name their report and status, and the
// queue's own marker of a claim without a remittance is no code at all.
std::string letterCode(std::string_view code) {
  // An empty result tells composeAppealLetter to leave the code out of its list. The loop below
  // drops the dash after the report name, so "277CA-A2:20" becomes "277CA A2:20" and "999-A"
  // becomes "999 A"; other codes pass unchanged.
  if (code == "NO-835") return "";
  for (std::string_view report : {std::string_view("277CA-"), std::string_view("999-")})
    if (code.substr(0, report.size()) == report)
      return std::string(report.substr(0, report.size() - 1)) + " " +
             std::string(code.substr(report.size()));
  return std::string(code);
}

// The first acknowledgement among the item's codes: its report ("277CA" or
// "999") and status, or nothing.
struct Acknowledgement {
  std::string report;
  std::string status;
};

std::optional<Acknowledgement> acknowledgementOf(const std::vector<std::string>& itemCodes) {
  // The order of the item's codes decides, not the order of the reports: with "999-A" before
  // "277CA-A2:20" the result is report "999" with status "A".
  for (const std::string& code : itemCodes)
    for (std::string_view report : {std::string_view("277CA"), std::string_view("999")})
      if (code.size() > report.size() && code.compare(0, report.size(), report) == 0 &&
          code[report.size()] == '-') {
        std::string status = code.substr(report.size() + 1);
        // A status of "?" is treated as none, so the letter names only the report, "(277CA)", and
        // does not print the question mark.
        if (status == "?") status.clear();
        return Acknowledgement{std::string(report), std::move(status)};
      }
  return std::nullopt;
}

// The letter of a claim the payer never remitted: no 835 seen, or rejected
// before adjudication. It tells what was submitted and when, asks for what
// is owed and encloses only what exists: the claim and its acknowledgement.
Kind unremittedKind(const WorkItem& item, const readers::SubmittedClaim* submitted,
                    const std::string& pcn, const std::string& dos) {
  // This function serves two item types, and this flag decides between them for both the
  // enclosures and the wording.
  const bool rejected = item.type == engine::ItemType::front_end_reject;
  const std::optional<Acknowledgement> ack = acknowledgementOf(item.codes);
  // When no recoverable amount is set, the letter asks for the full charge: recoverable 0 and
  // billed 12500 cents asks for the 12500.
  const std::string asked = dollars(item.recoverable != 0 ? item.recoverable : item.billed);
  // The text ends in a comma because both returns go on with the sentence: one with "submitted on
  // ..., was rejected", the other with "was submitted on ...".
  std::string claimText = "Our claim for " + item.procedure + " on " + dos + ", billed at " +
                          dollars(item.billed) + ",";
  // The leading space lets this piece follow either the comma or " was". Without a known date it
  // stays at "submitted" and claims no day.
  std::string submittedOn = " submitted";
  if (submitted && !blank(submitted->submittedDate))
    submittedOn += " on " + submitted->submittedDate;
  std::string ackText;
  // Gives " (277CA status A2:20)", or " (277CA)" when the status is empty. Without an
  // acknowledgement it stays empty and the sentence closes up around it.
  if (ack)
    ackText = " (" + ack->report + (ack->status.empty() ? "" : " status " + ack->status) + ")";

  std::string enclosures =
      rejected ? "Corrected Claim, Copy of the Submitted Claim" : "Copy of the Submitted Claim";
  // The source is named only when it begins with "837"; otherwise the copy of the claim is listed
  // without saying where it came from.
  if (submitted && std::string_view(submitted->source).starts_with("837"))
    enclosures += " (" + std::string(submitted->source) + ")";
  if (ack)
    enclosures += ack->report == "277CA" ? ", Payer Claim Acknowledgment (277CA)"
                                         : ", Clearinghouse Acknowledgment (999)";

  // Both subjects carry the PCN alone. The payer's own claim number is read from a remittance
  // claim, which the claims handled here do not have.
  if (rejected)
    return {"Corrected Claim Resubmission" + std::string(kDash) + "PCN " + pcn,
            claimText + submittedOn + ", was rejected before adjudication" + ackText +
                ". We have corrected the claim and submit it again with this letter. Please "
                "accept the corrected claim for processing and remit payment of " +
                asked + ".",
            std::move(enclosures)};
  return {"Request for Claim Status and Payment" + std::string(kDash) + "PCN " + pcn,
          claimText + " was" + submittedOn + (ack ? " and acknowledged" + ackText : std::string()) +
              ". We have received no remittance advice (835) or payment for it. Please confirm "
              "that the claim is on file, process it and remit payment of " +
              asked + ", or tell us in writing why it cannot be paid.",
          std::move(enclosures)};
}

}  // namespace

// The scope's claims and payments are positions in each file's own lists. Walking those positions,
// and not the whole file, keeps submitted claims and payments outside the workspace out of the
// letter even when an id matches.
AppealContext appealContext(const privacy::WorkspaceScope& scope, const WorkItem& item,
                            std::string workspaceName, std::string tin) {
  AppealContext context{item, nullptr, nullptr, std::move(workspaceName), std::move(tin), nullptr};
  if (item.submittedId)
    for (const privacy::ScopedSubmission& scoped : scope.subs)
      for (std::size_t c : scoped.claims)
        if (scoped.file->claims[c].id == *item.submittedId) {
          context.submitted = &scoped.file->claims[c];
          break;
        }
  for (const privacy::ScopedRemit& scoped : scope.remits)
    for (std::size_t p : scoped.payments) {
      const readers::Payment& payment = scoped.file->payments[p];
      // An item with a claimId is matched by that alone, and its payment is the one holding the
      // claim. Only an item without a claimId is matched by paymentId, and then claim stays null.
      // If a claimId is not found, both stay null.
      if (item.claimId) {
        for (const readers::RemitClaim& claim : payment.claims)
          if (claim.id == *item.claimId) {
            context.claim = &claim;
            context.payment = &payment;
            return context;
          }
      } else if (item.paymentId && payment.id == *item.paymentId) {
        context.payment = &payment;
        return context;
      }
    }
  return context;
}

// Works in three steps: collect each fact with its fallbacks, choose a Kind, then lay out the
// paragraphs. Patient name, member id, claim numbers, NPI and TIN go through the redactor before
// they enter the text, so a new fact of that sort should take the same path.
AppealLetter composeAppealLetter(const AppealContext& context, privacy::Redactor& redactor,
                                 std::string_view today) {
  const WorkItem& item = context.item;
  const readers::RemitClaim* claim = context.claim;
  const readers::Payment* payment = context.payment;
  const readers::SubmittedClaim* submitted = context.submitted;

  const std::string pcn = item.pcn.empty() ? "[PCN]" : redactor.itemPcn(item);
  const std::string icn = claim && !blank(claim->payerClaimControl)
                              ? redactor.token(TokenKind::icn, claim->payerClaimControl)
                              : "[Payer ICN]";
  // The remittance claim's name comes first, then a submitted claim that has a last name, then
  // whatever the redactor can show for the item's patient key. The placeholder is used only when
  // that last text is empty too.
  std::string patient;
  if (claim) {
    patient = redactor.displayName(claim->patient.last, claim->patient.first);
  } else if (submitted && !blank(submitted->patient.last)) {
    patient = redactor.displayName(submitted->patient.last, submitted->patient.first);
  } else {
    patient = redactor.patientKeyDisplay(item.patientKey);
    if (patient.empty()) patient = "[Patient Name]";
  }
  // What the remittance leaves out, the submitted claim may say.
  const std::string memberId = claim && !blank(claim->patient.id) ? claim->patient.id.str()
                               : submitted                        ? submitted->patient.id.str()
                                                                  : std::string();
  const std::string member =
      blank(memberId) ? "[Member ID]" : redactor.token(TokenKind::member, memberId);
  // The payee name on the remittance is preferred over the workspace's own name. The workspace
  // name is the one source here that is not turned into a token.
  std::string practice;
  if (payment && !blank(payment->payee.name))
    practice = redactor.token(TokenKind::org, payment->payee.name);
  else if (!blank(context.workspaceName))
    practice = context.workspaceName;
  else
    practice = "[Practice Name]";
  const std::string npiSource = payment && !blank(payment->payee.npi) ? payment->payee.npi
                                : submitted                           ? submitted->billingNpi.str()
                                                                      : std::string();
  const std::string npi =
      blank(npiSource) ? "[Billing NPI]" : redactor.token(TokenKind::payee, npiSource);
  // Unlike the NPI, the TIN has a third source in the workspace. The submitted value is therefore
  // tested for blank here, or an empty one would hide context.tin; a blank submitted NPI has
  // nothing after it and goes straight to the placeholder.
  const std::string tinSource = payment && !blank(payment->payee.tin) ? payment->payee.tin
                                : submitted && !blank(submitted->billingTin)
                                    ? submitted->billingTin.str()
                                    : context.tin;
  const std::string tin = blank(tinSource) ? "[TIN]" : redactor.token(TokenKind::payee, tinSource);
  std::string codes;
  // Codes that letterCode hides add no separator either: "CO-45" and "NO-835" give "CO-45", and
  // "NO-835" alone ends as "N/A".
  for (const std::string& code : item.codes) {
    const std::string shown = letterCode(code);
    if (!shown.empty()) codes += (codes.empty() ? "" : ", ") + shown;
  }
  if (codes.empty()) codes = "N/A";
  const std::string dos = item.serviceDate.empty() ? "[DOS]" : std::string(item.serviceDate);
  // Several bodies place this text between fixed sentences, so it has to read as complete
  // sentences of its own.
  const std::string reason = redactor.itemReason(item);
  const std::string recoverable = dollars(item.recoverable);
  const std::string billed = dollars(item.billed);
  const std::string paid = dollars(item.paid);
  const std::string claimIds = "PCN " + pcn + " / ICN " + icn;

  // The tails passed in begin with the dash, which keeps the match to a whole code: "-29" fits
  // "CO-29" and "PR-29" but not "CO-129".
  auto anyCodeEndsWith = [&](std::string_view tail) {
    for (const std::string& code : item.codes)
      if (endsWith(code, tail)) return true;
    return false;
  };

  Kind kind;
  // The order of the branches is a priority: item type is tested before any code, so a downcode
  // item that also carries CO-29 gets the downcoding letter. Codes decide only for the types not
  // named here, and the last branch takes what is left.
  if (item.type == engine::ItemType::ghost_ar || item.type == engine::ItemType::front_end_reject) {
    kind = unremittedKind(item, submitted, pcn, dos);
  } else if (item.type == engine::ItemType::downcode) {
    kind = {"Formal Appeal of E/M Automatic Downcoding" + std::string(kDash) + claimIds,
            "We are formally appealing the unilateral downcoding of the service billed on " + dos +
                ". " + reason +
                " The enclosed clinical documentation clearly supports the billed level of service "
                "based on "
                "Medical Decision Making (MDM) complexity and/or documented total time on the date "
                "of encounter. "
                "We request immediate reprocessing at the billed CPT code and payment of the "
                "remaining balance of " +
                recoverable + ".",
            "Signed Clinical Progress Note (MDM / Time documentation), Copy of 835 ERA, Original "
            "837 Claim"};
  } else if (item.type == engine::ItemType::co45_zero) {
    // The "$0.00 paid" and the CO-45 are fixed wording, not read from the item, so this type must
    // be given only to lines written off in full under that code.
    kind = {
        "Provider Dispute: Full-Line CO-45 Zero-Pay Contract Error" + std::string(kDash) + claimIds,
        "The entire billed charge of " + billed + " for procedure " + item.procedure + " on " +
            dos +
            " was written off under CO-45 with $0.00 paid. Under our active participation "
            "agreement, this "
            "procedure is a covered service with an expected allowed amount of " +
            dollars(item.expected) +
            ". This appears to be a fee-schedule load or credentialing linkage error. Please "
            "reprocess and "
            "remit " +
            recoverable + ".",
        "Contract Fee Schedule Excerpt, Provider Credentialing Confirmation, Copy of 835 ERA"};
  } else if (item.type == engine::ItemType::underpayment) {
    // The body says that allowed is below expected without comparing them here; it relies on the
    // item type for that. The rule label tells the payer where the expected amount comes from.
    kind = {"Contract Underpayment Reprocessing Request" + std::string(kDash) + claimIds,
            "This claim line (" + item.procedure + ", DOS " + dos + ") was allowed at " +
                dollars(item.allowed) + ", which is below the expected allowed amount of " +
                dollars(item.expected) + " (" + item.ruleLabel + "). " + reason +
                " Please audit the fee schedule applied to this claim and issue supplemental "
                "payment of " +
                recoverable + ".",
            "Fee Schedule / MPFS Calculation Support, Copy of 835 ERA"};
  } else if (item.type == engine::ItemType::plb) {
    // A provider-level adjustment is not tied to one claim, so the subject names the payment's
    // trace number where the other letters give PCN and ICN. item.procedure serves as the name of
    // the adjustment in this branch.
    const std::string trace = payment && !blank(payment->traceNumber)
                                  ? redactor.token(TokenKind::trace, payment->traceNumber)
                                  : "[Trace]";
    // The sentence already says "reduced by", so the sign is dropped: paid -5000 shows as 5000
    // cents. The same amount is the refund asked for when recoverable is 0.
    const std::string offset = dollars(absolute(item.paid));
    kind = {
        "Dispute of Provider-Level Adjustment (" + item.procedure + ")" + kDash + "Trace " + trace,
        "Our remittance deposit dated " +
            (item.serviceDate.empty() ? "[Payment Date]" : std::string(item.serviceDate)) +
            " was reduced by " + offset + " via " + item.procedure + ". " + reason +
            " Please provide the exact patient claim identifier (ICN/FCN), itemized overpayment "
            "rationale, and "
            "confirm compliance with our contractual lookback period; otherwise, please refund the "
            "offset "
            "amount of " +
            (item.recoverable != 0 ? recoverable : offset) + ".",
        "Copy of 835 ERA Trailer (PLB Segment), Contractual Lookback Clause"};
  } else if (anyCodeEndsWith("-29")) {
    std::string status;
    for (const std::string& code : item.codes)
      if (code.rfind("277CA-", 0) == 0) {
        // Skips the 6 characters of "277CA-", so "277CA-A2:20" leaves "A2:20". The first such code
        // is the one quoted.
        status = code.substr(6);
        break;
      }
    // This reads the item's reason before redaction, but only a date in the fixed form can come
    // out of it.
    const std::string receivedOn = acknowledgedDate(item.reason);
    bool hasAckCode = false;
    for (const std::string& code : item.codes)
      hasAckCode = hasAckCode || code.rfind("277CA-", 0) == 0;
    // The letter states a receipt date only when the item has both a 277CA code and a date in its
    // reason. With just one of them it uses the general wording, which points to the enclosed
    // report and names no day.
    std::string body = hasAckCode && !receivedOn.empty()
                           ? "This claim was denied for timely filing (CO-29). The enclosed payer "
                             "claim acknowledgment (277CA, "
                             "status " +
                                 status + ") shows the claim was received on " + receivedOn +
                                 ", within the contractual timely filing window. Please overturn "
                                 "the CO-29 denial and reprocess "
                                 "for payment of " +
                                 recoverable + "."
                           : "This claim was denied for timely filing (CO-29). Enclosed is our "
                             "electronic clearinghouse "
                             "acceptance report (999/277CA) proving the claim was transmitted and "
                             "accepted within the "
                             "contractual timely filing window. Please overturn the CO-29 denial "
                             "and reprocess for payment of " +
                                 recoverable + ".";
    kind = {"Timely Filing Appeal with Proof of Submission" + std::string(kDash) + claimIds,
            std::move(body),
            "Clearinghouse 999 / 277CA Acceptance Report, Submission Audit Trail, Copy of 835 ERA"};
  } else if (anyCodeEndsWith("-197") || anyCodeEndsWith("-198")) {
    // This body quotes the full code list in place of the item's reason, so other codes on the
    // item appear here as well.
    kind = {
        "Prior Authorization Appeal / Retro-Authorization Request" + std::string(kDash) + claimIds,
        "This claim was denied for authorization (" + codes +
            "). Enclosed are the clinical justification notes and authorization details supporting "
            "medical "
            "necessity for " +
            item.procedure + " on " + dos +
            ". We respectfully request retro-authorization / reconsideration and payment of " +
            recoverable + ".",
        "Authorization Confirmation / Retro-Auth Request, Clinical Notes, Copy of 835 ERA"};
  } else {
    // The title comes from the first code with a known reason, but it is printed after the whole
    // list. When no code is known the pointer is null and the codes stand alone, or "N/A" if there
    // are none.
    const codes::CarcEntry* carc = firstCarc(item.codes);
    kind = {"Request for Claim Reconsideration" + std::string(kDash) + claimIds,
            "We are requesting reconsideration of the adjustment (" + codes +
                (carc ? std::string(kDash) + carc->title : std::string()) +
                ") applied to procedure " + item.procedure + " on " + dos + ". " + reason +
                " Enclosed are the supporting records demonstrating that the claim meets plan "
                "coverage and billing "
                "requirements. Please reprocess and remit the balance of " +
                recoverable + ".",
            "Copy of Remittance Advice (ERA), Clinical Progress Notes, Original Claim Form"};
  }

  AppealLetter letter;
  // The subject is also kept apart from the paragraphs because the PDF prints it as a subheading.
  letter.subject = kind.subject;
  // Positions matter here: appealLetterDocxParts sets the paragraph at index 3, the "RE:" line, in
  // bold. Adding or removing a paragraph before it means changing that index too.
  letter.paragraphs = {
      "Date: " + std::string(today),
      "To: Provider Appeals & Reconsideration Department" + std::string(kDash) + item.payer,
      "From: " + practice + " | NPI: " + npi + " | TIN: " + tin,
      "RE: " + kind.subject,
      "Claim Summary: Patient: " + patient + " | Member ID: " + member + " | PCN: " + pcn +
          " | Payer ICN: " + icn + " | DOS: " + dos + " | CPT/Procedure: " + item.procedure +
          " | Billed: " + billed + " | Paid: " + paid + " | Est. Balance Due: " + recoverable +
          " | Codes: " + codes,
      "Dear Appeals Reviewer,",
      kind.body,
      "Deadline reference: " +
          (item.deadline.empty() ? std::string("Per provider contract") : item.deadline) + " (" +
          item.ruleLabel + ").",
      "Enclosures: " + kind.enclosures + ".",
      "Please send written notice of your determination and direct any questions to our billing "
      "office.",
      "Sincerely,",
      practice + std::string(kDash) + "Revenue Cycle / Billing Team",
  };
  return letter;
}

std::string appealLetterPdf(const AppealContext& context, privacy::Redactor& redactor,
                            std::string_view today) {
  const AppealLetter letter = composeAppealLetter(context, redactor, today);
  PdfDoc doc;
  doc.heading("Provider Appeal / Reconsideration Letter", 15);
  doc.subheading(letter.subject, 10.5);
  doc.hr();
  for (const std::string& paragraph : letter.paragraphs) doc.paragraph(paragraph, textSize(10));
  return doc.toBytes();
}

// Returns part names with their contents, not a finished file; packing them is left to the caller.
// The name word/document.xml appears in the content types, the relationships and the returned
// list, and all three must agree or a word processor will not find the text.
PackageParts appealLetterDocxParts(const AppealContext& context, privacy::Redactor& redactor,
                                   std::string_view today) {
  const AppealLetter letter = composeAppealLetter(context, redactor, today);
  // The Override is needed because the Default for "xml" would otherwise mark the document part as
  // plain application/xml. Part names here start with a slash, while the names in the returned
  // list do not.
  std::string contentTypes =
      std::string(kXmlDeclaration) +
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
      R"(</Types>)";
  // This relationship is how a reader gets from the package to the main document. Its target is
  // relative to the package root.
  std::string rels =
      std::string(kXmlDeclaration) +
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
      R"(</Relationships>)";
  std::string document =
      std::string(kXmlDeclaration) +
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
  for (std::size_t i = 0; i < letter.paragraphs.size(); ++i) {
    document += "<w:p><w:r>";
    if (i == 3) document += "<w:rPr><w:b/></w:rPr>";
    // Escaping is needed for each letter, since the fixed "To:" line itself contains an ampersand.
    // The preserve attribute keeps spaces at the ends of a paragraph, which a reader may otherwise
    // drop.
    document +=
        R"(<w:t xml:space="preserve">)" + xmlEscape(letter.paragraphs[i]) + "</w:t></w:r></w:p>";
  }
  // The section properties must be the last element of the body. Sizes are in twentieths of a
  // point, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, with margins of one inch.
  document +=
      R"(<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>)"
      R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr></w:body></w:document>)";
  return {{"[Content_Types].xml", std::move(contentTypes)},
          {"_rels/.rels", std::move(rels)},
          {"word/document.xml", std::move(document)}};
}

}  // namespace quorvial::exports
