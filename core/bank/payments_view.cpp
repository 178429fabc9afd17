/*
 * Builds the JSON for the payments view and the journal text inside it. bankPaymentsJson wraps the
 * redactor in a token function and makes a card for each scoped payment; the card hands the same
 * function on to journalEntry, so a trace or reference goes through the same redactor in both
 * places. Payer names, dates and amounts are written as they are. Signs follow one convention
 * throughout: a positive net is money received, and a positive provider-level adjustment is a
 * debit.
 */
#include "core/bank/payments_view.hpp"

#include <array>
#include <utility>

#include "core/readers/json.hpp"

namespace quorvial::bank {
namespace {

using money::Cents;

// The array size is written out, so adding a code means raising the count as well. Codes are
// compared exactly, case included.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPlbReasonLabels = {{
    {"WO", "Overpayment recovery"},
    {"FB", "Forwarding balance"},
    {"L6", "Interest owed"},
    {"CS", "Adjustment"},
    {"72", "Authorized return"},
    {"J1", "Non-reimbursable"},
    {"WU", "Unspecified recovery"},
    {"50", "Late charge"},
    {"IR", "IRS withholding"},
    {"B2", "Rebate"},
    {"AP", "Acceleration of benefits"},
    {"C5", "Temporary allowance"},
}};

// Only "D" turns the sign; any other value, an empty one included, counts as a credit.
Cents netAmount(const readers::Payment& p) {
  return p.creditDebit == "D" ? -p.amount : p.amount;
}

// "$" and the absolute value, two decimals, no grouping.
std::string absDollars(Cents cents) {
  return "$" + readers::dollarsText(cents < 0 ? -cents : cents);
}

// A PLB entry can have an empty adjustment list, so the presence of entries alone does not call
// for a journal.
bool hasAdjustments(const readers::Payment& p) {
  for (const auto& plb : p.plbs)
    if (!plb.adjustments.empty()) return true;
  return false;
}

}  // namespace

// The view points into the constant table and stays valid for the whole run. For an unknown code
// the card shows the empty label, while the journal puts "Adjustment" in its place.
std::string_view plbReasonLabel(std::string_view code) {
  for (const auto& [c, label] : kPlbReasonLabels)
    if (c == code) return label;
  return {};
}

std::string journalEntry(const readers::Payment& p, const TokenFn& token) {
  const Cents net = netAmount(p);
  std::string out = "Journal Entry — " +
                    (p.payer.name.empty() ? std::string("Payer") : p.payer.name) + " | Date " +
                    (p.paymentDate.empty() ? std::string("-") : p.paymentDate) + " | Trace " +
                    token(privacy::TokenKind::trace, p.traceNumber);
  // absDollars drops the sign, so DR or CR alone carries the direction. With claims of 10000, an
  // adjustment of 500 and a net of 9500 cents, the lines are DR $95.00, CR $100.00 and DR $5.00:
  // 100.00 on each side.
  out += std::string("\n") + (net >= 0 ? "DR" : "CR") + "\tOperating Bank / Cash (BPR02)\t" +
         absDollars(net);
  out += std::string("\n") + (p.totals.sumClaimPaid >= 0 ? "CR" : "DR") +
         "\tInsurance Claim Payments / A/R (Sum CLP04)\t" + absDollars(p.totals.sumClaimPaid);
  for (const auto& plb : p.plbs)
    for (const auto& a : plb.adjustments) {
      std::string account;
      // Only a negative L6 amount, which is booked as a credit, counts as income. A positive one
      // goes to suspense as "PLB Suspense — L6 (Interest owed)".
      if (a.reason == "L6" && a.amount < 0) {
        account = "Prompt-Pay Interest Income (PLB-L6)";
      } else {
        std::string_view label = plbReasonLabel(a.reason);
        account = "PLB Suspense — " + a.reason + " (" +
                  std::string(label.empty() ? std::string_view("Adjustment") : label) + ")";
      }
      // An empty reference is never passed to token; the marker makes the gap visible in the
      // entry.
      account += a.reference.empty() ? std::string(" [MISSING REF]")
                                     : " [Ref " + token(privacy::TokenKind::icn, a.reference) + "]";
      out += std::string("\n") + (a.amount >= 0 ? "DR" : "CR") + "\t" + account + "\t" +
             absDollars(a.amount);
    }
  return out;
}

nlohmann::json paymentCardJson(const readers::Payment& p, const TokenFn& token) {
  // Flattened to one row per adjustment, each repeating the fiscal period date of the PLB entry it
  // came from.
  nlohmann::json plbs = nlohmann::json::array();
  for (const auto& plb : p.plbs)
    for (const auto& a : plb.adjustments)
      plbs.push_back(
          {{"reason", a.reason},
           {"label", std::string(plbReasonLabel(a.reason))},
           {"reference",
            a.reference.empty() ? std::string() : token(privacy::TokenKind::icn, a.reference)},
           {"fiscalPeriodDate", plb.fiscalPeriodDate},
           {"amount", a.amount}});
  // The NPI is preferred and the TIN stands in for it, so without an NPI payeeId and payeeTin are
  // made from the same value.
  const std::string& payeeId = !p.payee.npi.empty() ? p.payee.npi : p.payee.tin;
  return {
      {"id", p.id},
      {"fileName", p.fileName},
      {"controlNumber", p.controlNumber},
      {"version", p.version},
      {"method", p.method},
      {"creditDebit", p.creditDebit},
      {"amount", p.amount},
      {"netAmount", netAmount(p)},
      {"paymentDate", p.paymentDate},
      {"payerName", p.payer.name},
      {"trace", token(privacy::TokenKind::trace, p.traceNumber)},
      {"payeeName", token(privacy::TokenKind::org, p.payee.name)},
      {"payeeId", token(privacy::TokenKind::payee, payeeId)},
      {"payeeTin",
       p.payee.tin.empty() ? std::string() : token(privacy::TokenKind::payee, p.payee.tin)},
      {"claims", p.claims.size()},
      {"totals", p.totals},
      {"plbs", std::move(plbs)},
      {"issues", p.issues},
      {"journal", hasAdjustments(p) ? nlohmann::json(journalEntry(p, token)) : nlohmann::json()},
  };
}

// Each position is an index into its own file's payments. The result points into those files, so
// they must outlive it.
std::vector<const readers::Payment*> scopedPayments(const privacy::WorkspaceScope* scope) {
  std::vector<const readers::Payment*> out;
  if (scope == nullptr) return out;
  for (const privacy::ScopedRemit& scoped : scope->remits)
    for (std::size_t position : scoped.payments) out.push_back(&scoped.file->payments[position]);
  return out;
}

// Covers each file in the scope, even one with no payment selected. A payment's own issues are on
// its card instead.
nlohmann::json fileNotesJson(const privacy::WorkspaceScope& scope) {
  nlohmann::json notes = nlohmann::json::array();
  for (const privacy::ScopedRemit& scoped : scope.remits)
    for (const readers::Issue& issue : scoped.file->issues)
      notes.push_back({{"fileName", scoped.file->name}, {"message", issue.message}});
  return notes;
}

nlohmann::json bankPaymentsJson(const privacy::WorkspaceScope& scope, privacy::Redactor& redactor) {
  // Holds the redactor by reference, which is enough because the function is used only during this
  // call.
  const TokenFn token = [&](privacy::TokenKind kind, std::string_view value) {
    return redactor.token(kind, value);
  };
  nlohmann::json payments = nlohmann::json::array();
  for (const readers::Payment* p : scopedPayments(&scope))
    payments.push_back(paymentCardJson(*p, token));
  return {{"payments", std::move(payments)}, {"fileNotes", fileNotesJson(scope)}};
}

}  // namespace quorvial::bank
