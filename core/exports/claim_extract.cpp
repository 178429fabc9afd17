/*
 * Builds a one-claim explanation of benefits as PDF bytes. claimExtractPdf draws from top to
 * bottom: payer header, claim summary, service lines, totals, code meanings and a closing notice,
 * and small helpers turn each field into cell text, with "-" where it is blank. Of the payment it
 * reads header fields alone and not its list of claims, which keeps other patients out. Payee,
 * trace, claim, member and clinician identifiers and the patient's name pass through the caller's
 * redactor, so the same code serves masked and unmasked output.
 */
#include "core/exports/claim_extract.hpp"

#include <set>
#include <span>

#include "core/codes/carc.hpp"
#include "core/codes/rarc.hpp"
#include "core/exports/money_text.hpp"
#include "core/exports/pdf.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::exports {

namespace {

using money::Cents;
using privacy::TokenKind;
using readers::Adjustment;

struct StatusText {
  const char* code;
  const char* text;
};
// Searched from the top by claimStatusText. The codes are compared as text, so they must stand
// here exactly as a remittance writes them, without padding.
constexpr StatusText kClaimStatusTexts[] = {
    {"1", "Processed as Primary"},
    {"2", "Processed as Secondary"},
    {"3", "Processed as Tertiary"},
    {"4", "Denied"},
    {"19", "Processed as Primary, Forwarded to Additional Payer(s)"},
    {"20", "Processed as Secondary, Forwarded to Additional Payer(s)"},
    {"21", "Processed as Tertiary, Forwarded to Additional Payer(s)"},
    {"22", "Reversal of Previous Payment"},
    {"23", "Not Our Claim, Forwarded to Additional Payer(s)"},
    {"25", "Predetermination Pricing Only"},
};

// The one test for an absent value in the header and summary cells, so a field that is blank but
// not empty also becomes a dash or gives way to its fallback.
bool missing(std::string_view value) {
  return text::isBlank(value);
}

// A missing identifier shows as "-" whether masking is on or off.
std::string tokenOrDash(privacy::Redactor& redactor, TokenKind kind, std::string_view value) {
  return missing(value) ? "-" : redactor.token(kind, value);
}

std::string orDash(std::string_view value) {
  return missing(value) ? "-" : std::string(value);
}

// Joins one claim's or line's adjustments in their stored order: CO-45 and PR-1 become "CO-45
// <amount>; PR-1 <amount>". No adjustments give "-", so the cell is not left empty.
std::string adjustmentList(std::span<const Adjustment> adjustments) {
  if (adjustments.empty()) return "-";
  std::string out;
  for (const Adjustment& adj : adjustments) {
    if (!out.empty()) out += "; ";
    out += std::string(adj.group()) + "-" + std::string(adj.carc()) + " " + moneyText(adj.amount);
  }
  return out;
}

// Adds only the adjustments in group PR, in cents. With CO 2000, PR 500 and PR 300 the share is
// 800; without a PR entry it is 0, which prints as an amount and not as a dash.
Cents patientShare(std::span<const Adjustment> adjustments) {
  Cents sum = 0;
  for (const Adjustment& adj : adjustments)
    if (adj.group() == "PR") sum += adj.amount;
  return sum;
}

// Procedure 99213 with modifier 25, first billed as 99214, reads "99213-25 (was 99214)". The
// bracket appears only when the original code is present and differs from the paid one.
std::string procedureCell(const readers::ServiceLine& line) {
  std::string out = line.procedure;
  for (std::string_view modifier : line.modifiers) out.append("-").append(modifier);
  if (!line.originalProcedure().empty() && line.originalProcedure() != line.procedure)
    out += " (was " + line.originalProcedure() + ")";
  return out;
}

// A start date is required: without one the period is "-" even if an end date exists. An end that
// is empty or equal to the start leaves a single date.
std::string statementPeriod(const readers::RemitClaim& claim) {
  if (claim.statementFrom.empty()) return "-";
  if (claim.statementTo.empty() || claim.statementTo == claim.statementFrom)
    return claim.statementFrom;
  return claim.statementFrom + " to " + claim.statementTo;
}

// Gathers one row per distinct code, in order of first appearance. Adjustments are keyed by group
// and reason together, because the meaning names both: CO-45 and PR-45 get a row each, while a
// second CO-45 gets none.
std::vector<std::vector<std::string>> codeExplanations(const readers::RemitClaim& claim) {
  std::vector<std::vector<std::string>> rows;
  std::set<std::string> seen;
  auto addAdjustments = [&](std::span<const Adjustment> adjustments) {
    for (const Adjustment& adj : adjustments) {
      std::string pair = std::string(adj.group()) + "-" + std::string(adj.carc());
      // insert reports false in `second` when the pair was already there, so repeats on later
      // lines are skipped.
      if (!seen.insert(pair).second) continue;
      // Either lookup may find nothing. An unknown reason code then gets a generic title and an
      // unknown group shows its bare code, so the row still appears.
      const codes::CarcEntry* entry = codes::carcLookup(adj.carc());
      const std::string* group = codes::groupCodeTexts().find(adj.group());
      rows.push_back({pair, "CARC",
                      (entry ? entry->title : std::string("Claim adjustment reason code")) + " (" +
                          (group ? *group : std::string(adj.group())) + ")"});
    }
  };
  // Claim-level codes come before those of the lines, and all adjustment rows before the remark
  // rows.
  addAdjustments(claim.adjustments);
  for (const auto& line : claim.serviceLines) addAdjustments(line.adjustments);
  std::set<std::string> remarks;
  auto addRemarks = [&](const readers::CodeList& codesOfPart) {
    for (std::string_view item : codesOfPart) {
      std::string code(item);
      if (!remarks.insert(code).second) continue;
      const codes::RarcEntry* entry = codes::rarcLookup(code);
      rows.push_back(
          {code, "RARC", entry ? entry->text : std::string("Remittance advice remark code")});
    }
  };
  addRemarks(claim.remarks);
  for (const auto& line : claim.serviceLines) addRemarks(line.remarks);
  return rows;
}

}  // namespace

// An exact match is needed: "1" finds its text, while "01" or an empty status gives "Other".
std::string claimStatusText(std::string_view status) {
  for (const StatusText& entry : kClaimStatusTexts)
    if (status == entry.code) return entry.text;
  return "Other";
}

// Each call on `doc` adds the next block of the page, so the order of statements is the order of
// the document. Within each table the column widths add up to 516; a change to one column has to
// be made up in another to keep the tables equally wide.
std::string claimExtractPdf(const readers::Payment& payment, const readers::RemitClaim& claim,
                            privacy::Redactor& redactor, std::string_view today) {
  PdfDoc doc;
  doc.heading("Explanation of Benefits / Single-Claim Remittance Extract", 15);
  doc.paragraph(
      "Isolated single-claim copy (Secondary COB / Patient Ready) | Contains zero other patients' "
      "PHI | "
      "Generated locally: " +
          std::string(today),
      mutedText(8.5));
  doc.hr();

  doc.subheading("Payer & Remittance Header");
  // The payer's name is preferred, then its id, then a fixed text, so the cell is never blank.
  const std::string payer = !missing(payment.payer.name) ? payment.payer.name
                            : !missing(payment.payer.id) ? payment.payer.id
                                                         : "Unknown Payer";
  // Falls back from the payment date to the production date, and to a dash when both are blank.
  const std::string paidOn = !missing(payment.paymentDate)      ? payment.paymentDate
                             : !missing(payment.productionDate) ? payment.productionDate
                                                                : "-";
  // The NPI part is always present, as a dash if need be, and the TIN is added only when there is
  // one. A payee with a TIN alone therefore reads "- / TIN ...".
  std::string npiTin = tokenOrDash(redactor, TokenKind::payee, payment.payee.npi);
  if (!missing(payment.payee.tin))
    npiTin += " / TIN " + redactor.token(TokenKind::payee, payment.payee.tin);
  doc.table({"Field", "Value", "Field", "Value"},
            {{"Payer", payer, "Payment Date (BPR16)", paidOn},
             {"Payee / Provider", tokenOrDash(redactor, TokenKind::org, payment.payee.name),
              "Method (BPR04)", orDash(payment.method)},
             {"Payee NPI / TIN", npiTin, "Check / EFT Trace",
              tokenOrDash(redactor, TokenKind::trace, payment.traceNumber)}},
            {95, 175, 105, 141});

  doc.subheading("Patient & Claim Summary");
  const std::string patient = redactor.displayName(claim.patient.last, claim.patient.first);
  // A crossover payer, when present, goes before the filing indicator with a middle dot between
  // them, written as its two UTF-8 bytes.
  std::string filing;
  if (claim.crossoverPayer()) filing = *claim.crossoverPayer() + " \xC2\xB7 ";
  filing += orDash(claim.filingIndicator);
  doc.table({"Field", "Value", "Field", "Value"},
            {{"Patient Name", orDash(patient), "PCN (CLP01)",
              tokenOrDash(redactor, TokenKind::pcn, claim.pcn)},
             {"Member ID", tokenOrDash(redactor, TokenKind::member, claim.patient.id),
              "Payer ICN (CLP07)", tokenOrDash(redactor, TokenKind::icn, claim.payerClaimControl)},
             {"Claim Status (CLP02)", claim.status + " - " + claimStatusText(claim.status),
              "Statement Period", statementPeriod(claim)},
             {"Rendering NPI", tokenOrDash(redactor, TokenKind::clinician, claim.renderingNpi),
              "Crossover / Filing", filing}},
            {100, 170, 100, 146});

  doc.subheading("Service-Line Breakdown");
  std::vector<std::vector<std::string>> lines;
  // Totals claim-level and line-level adjustments of every group, with their signs. Claim-level
  // ones on a claim that has service lines appear in no row of the breakdown, so this sum is where
  // their amounts count.
  Cents adjustmentTotal = 0;
  for (const Adjustment& adj : claim.adjustments) adjustmentTotal += adj.amount;
  for (const auto& line : claim.serviceLines) {
    for (const Adjustment& adj : line.adjustments) adjustmentTotal += adj.amount;
    // A line without its own service date takes the start of the claim's statement period.
    std::string dos =
        !line.serviceDate.empty() ? line.serviceDate.str() : orDash(claim.statementFrom);
    lines.push_back({dos, procedureCell(line), line.units.empty() ? "1" : line.units.str(),
                     moneyText(line.charge), moneyOrDash(line.allowed), moneyText(line.paid),
                     moneyText(patientShare(line.adjustments)), adjustmentList(line.adjustments)});
  }
  // A claim without service lines still gets one row, made from its own amounts. Its patient share
  // is the claim's stated responsibility and not a sum of PR adjustments, as it is for a line.
  if (claim.serviceLines.empty())
    lines.push_back({orDash(claim.statementFrom), "(Claim level)", "1", moneyText(claim.charge),
                     "-", moneyText(claim.paid), moneyText(claim.patientResponsibility),
                     adjustmentList(claim.adjustments)});
  doc.table({"DOS", "CPT / Mod", "Qty", "Billed", "Allowed", "Paid", "Pat. Resp", "Adjustments"},
            lines, {58, 78, 24, 52, 52, 52, 52, 148},
            {Align::left, Align::left, Align::right, Align::right, Align::right, Align::right,
             Align::right, Align::left});

  doc.subheading("Claim Financial Totals");
  doc.table({"Total Billed (CLP03)", "Total Adjustments (CAS)", "Patient Resp. (CLP05)",
             "Total Paid (CLP04)", "Claim Tie-Out"},
            {{moneyText(claim.charge), moneyText(adjustmentTotal),
              moneyText(claim.patientResponsibility), moneyText(claim.paid),
              claim.balanced() ? "Balanced ($0.00)" : "Off " + moneyText(claim.balanceDiff)}},
            {104, 114, 104, 98, 96},
            {Align::right, Align::right, Align::right, Align::right, Align::left});

  // The section is left out, heading included, when the claim carries no adjustment or remark
  // codes.
  const auto explanations = codeExplanations(claim);
  if (!explanations.empty()) {
    doc.subheading("Adjustment & Remark Code Explanations");
    doc.table({"Code", "Type", "Plain-English Meaning"}, explanations, {66, 44, 406});
  }

  doc.paragraph(
      "Privacy notice: Extracted locally in browser/desktop memory from X12 835 ERA with 0 bytes "
      "uploaded. This "
      "document contains only the single claim shown above and excludes all other patients from "
      "the original "
      "remittance file.",
      mutedText(8));
  return doc.toBytes();
}

}  // namespace quorvial::exports
