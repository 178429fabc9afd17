#include "core/bank/exports.hpp"

#include "core/text/unicode.hpp"

namespace quorvial::bank {
namespace {

using money::Cents;
using readers::dollarsText;

Cents netAmount(const readers::Payment& p) {
  return p.creditDebit == "D" ? -p.amount : p.amount;
}

const std::string& depositDate(const readers::Payment& p) {
  return !p.paymentDate.empty() ? p.paymentDate : p.productionDate;
}

// A plain number: an optional "-", digits, at most one "." among them.
bool isPlainNumber(std::string_view text) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9')
      digits = true;
    else if (text[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digits;
}

// Every cell is quoted. Payer names and traces come from the 835, so a text
// that begins with "=", "+", "-" or "@" gets an apostrophe before it and a
// spreadsheet never reads it as a formula, as in the other CSV exports; a
// plain number ("-12.50") is written as it is.
void appendCsvCell(std::string& out, std::string_view value, bool last) {
  out += '"';
  if (!value.empty() &&
      (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@') &&
      !isPlainNumber(value))
    out += '\'';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  out += last ? "\r\n" : ",";
}

// Runs of tabs and line breaks become one blank, so a value read from the
// 835 can neither shift an IIF field nor start a line of its own.
std::string cleaned(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  bool inRun = false;
  for (char c : value) {
    if (c == '\t' || c == '\r' || c == '\n') {
      if (!inRun) out += ' ';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return std::string(text::trim(out));
}

// YYYY-MM-DD to MM/DD/YYYY; empty for anything shorter.
std::string iifDate(const std::string& iso) {
  if (iso.size() < 10) return {};
  return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4);
}

void appendIifLine(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) out += '\t';
    out.append(f);
    first = false;
  }
  out += "\r\n";
}

}  // namespace

std::string buildDepositCsv(const std::vector<const readers::RemitFile*>& remits) {
  return buildDepositCsv(paymentsOf(remits));
}

std::string buildIif(const std::vector<const readers::RemitFile*>& remits,
                     const IifAccounts& accounts) {
  return buildIif(paymentsOf(remits), accounts);
}

std::string buildDepositCsv(const std::vector<const readers::Payment*>& payments) {
  std::string out =
      "\xEF\xBB\xBF"
      "Date,Description,Payer,Trace (TRN02),Method,Claim Payments (CLP04),PLB Offsets,Net Deposit "
      "(BPR02)\r\n";
  for (const readers::Payment* payment : payments) {
    const readers::Payment& p = *payment;
    const std::string description = "ERA " + (p.method.empty() ? std::string("EFT") : p.method) +
                                    " " + (p.payer.name.empty() ? "Payer" : p.payer.name) + " (" +
                                    std::to_string(p.claims.size()) + " claims)";
    appendCsvCell(out, depositDate(p), false);
    appendCsvCell(out, description, false);
    appendCsvCell(out, p.payer.name.empty() ? "Unknown payer" : p.payer.name, false);
    appendCsvCell(out, p.traceNumber, false);
    appendCsvCell(out, p.method, false);
    appendCsvCell(out, dollarsText(p.totals.sumClaimPaid), false);
    appendCsvCell(out, dollarsText(-p.totals.sumPlb), false);
    appendCsvCell(out, dollarsText(netAmount(p)), true);
  }
  return out;
}

std::string buildIif(const std::vector<const readers::Payment*>& payments,
                     const IifAccounts& accounts) {
  std::string out;
  appendIifLine(out, {"!TRNS", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"});
  appendIifLine(out, {"!SPL", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"});
  appendIifLine(out, {"!ENDTRNS"});
  for (const readers::Payment* payment : payments) {
    const readers::Payment& p = *payment;
    const std::string date = iifDate(depositDate(p));
    const std::string payer = cleaned(p.payer.name.empty() ? "Insurance Payer" : p.payer.name);
    const std::string doc = cleaned(!p.traceNumber.empty() ? p.traceNumber : p.controlNumber);
    const std::string method = cleaned(p.method);
    const std::string memo = "ERA " + (method.empty() ? std::string("EFT") : method) + " (" +
                             std::to_string(p.claims.size()) + " claims)";
    appendIifLine(
        out, {"TRNS", "DEPOSIT", date, accounts.bank, payer, dollarsText(netAmount(p)), doc, memo});
    appendIifLine(out, {"SPL", "DEPOSIT", date, accounts.income, payer,
                        dollarsText(-p.totals.sumClaimPaid), doc, "Sum of CLP04 claim payments"});
    if (p.totals.sumPlb != 0)
      appendIifLine(out, {"SPL", "DEPOSIT", date, accounts.providerAdjustments, payer,
                          dollarsText(p.totals.sumPlb), doc, "PLB provider-level adjustments"});
    appendIifLine(out, {"ENDTRNS"});
  }
  return out;
}

}  // namespace quorvial::bank
