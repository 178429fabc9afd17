#pragma once
// The two CSV exports: the remittance detail (one row per adjustment, 32
// columns) and a custom layout's columns over lines, claims or the queue.
// Both are UTF-8 beginning with a byte-order mark, every line ended by CRLF.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/engine/layouts.hpp"
#include "core/money/money.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"

namespace quorvial::exports {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";
inline constexpr std::string_view kCsvMediaType = "text/csv;charset=utf-8";

// Two decimals, a leading "-" for negatives, no currency sign or grouping;
// empty when absent.
std::string centsPlain(std::optional<money::Cents> cents);
void appendDollars(std::string& out, money::Cents cents);

// A plain number: an optional "-", digits, at most one "." among them.
bool isPlainNumber(std::string_view text);

// One cell. Quoted when it holds a quote, comma, CR or LF, or begins with
// "=", "+", "-" or "@"; a text beginning with one of those four gets an
// apostrophe before it, so a spreadsheet never reads it as a formula. A plain
// number ("-12.50") is no formula and is written as it is.
std::string csvCell(std::string_view value);
void appendCsvCell(std::string& out, std::string_view value);

// Codes joined by a space, and the texts the remark table has for them
// joined by " | " (codes without a text skipped).
std::string joinWords(const std::vector<std::string>& words, std::string_view separator = " ");
template <typename Words>
void appendWords(std::string& out, const Words& words, std::string_view separator) {
  bool first = true;
  for (std::string_view word : words) {
    if (!first) out += separator;
    first = false;
    out += word;
  }
}
std::string rarcDescriptions(const std::vector<std::string>& codes);

inline constexpr const char* linesCsvHeader[32] = {"file",
                                                   "payer",
                                                   "payer_id",
                                                   "trace_trn02",
                                                   "payment_date",
                                                   "bpr02_payment",
                                                   "pcn_clp01",
                                                   "clp02_status",
                                                   "payer_icn_clp07",
                                                   "patient_name",
                                                   "member_id",
                                                   "claim_billed_clp03",
                                                   "claim_paid_clp04",
                                                   "claim_patient_resp_clp05",
                                                   "dos",
                                                   "paid_cpt_svc01",
                                                   "modifiers",
                                                   "billed_cpt_svc06",
                                                   "units",
                                                   "line_billed_svc02",
                                                   "allowed_amt_b6",
                                                   "line_paid_svc03",
                                                   "level",
                                                   "cas_group",
                                                   "carc",
                                                   "carc_description",
                                                   "carc_action_category",
                                                   "cas_amount",
                                                   "rarc_codes",
                                                   "rarc_descriptions",
                                                   "classification",
                                                   "reason"};

// The remittance detail of the scoped files: claim rows for claim-level
// adjustments, line rows per line adjustment, one row for a line or claim
// without any. Provider-level adjustments are not in this file.
std::string buildLinesCsv(const privacy::WorkspaceScope& scope,
                          const engine::AnalysisResult& analysis, privacy::Redactor& redactor);

// One layout's enabled columns in its order. Lines rows come from line
// adjustments only (claim-level adjustments have their own export).
std::string buildLayoutCsv(const engine::ExportLayout& layout, const privacy::WorkspaceScope& scope,
                           const engine::AnalysisResult& analysis, privacy::Redactor& redactor);

}  // namespace quorvial::exports
