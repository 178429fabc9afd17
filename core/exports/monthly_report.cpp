/*
 * Lays out the client report from an analysis that is already computed, adding up only what the
 * summary does not hold: leads, amounts in flight and totals by adjustment code. Sections appear
 * in the order they are added to the PdfDoc, and the bytes are taken once everything is in it. The
 * workspace name, its TIN and claim numbers pass through the redactor on their way to the page.
 * The code and queue sections are left out, heading included, when they have no rows.
 */
#include "core/exports/monthly_report.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/codes/carc.hpp"
#include "core/exports/money_text.hpp"
#include "core/exports/pdf.hpp"

namespace quorvial::exports {

namespace {

using engine::WorkItem;
using money::Cents;

// u / n × 100 with one decimal, rounded half up in whole numbers so that the
// figure never depends on floating point.
std::string denialRate(long long denied, long long lines) {
  // Without lines there is no rate, and the division below would be by zero.
  if (lines <= 0) return "0.0";
  // Counts tenths of a percent; adding lines before dividing by twice lines does the rounding. 1
  // of 16 is 6.25%: (2000 + 16) / 32 = 63, shown as "6.3".
  const long long tenths = (2 * denied * 1000 + lines) / (2 * lines);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The running total of one group and code pair. The code is also kept apart from the key because
// the description is looked up by code alone.
struct CodeTotal {
  std::string key;
  std::string carc;
  long long count = 0;
  Cents amount = 0;
};

// Adjustments that cost money beyond patient responsibility and routine
// contractual write-offs, largest total first (ties in first-met order).
std::vector<CodeTotal> topCodes(const engine::AnalysisResult& analysis) {
  std::vector<CodeTotal> totals;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& line : analysis.lines)
    for (const auto& adj : line.adjustments) {
      // PR is left out under every code, and codes 45 and 253 under every group.
      if (adj.group() == "PR" || adj.carc() == "45" || adj.carc() == "253") continue;
      std::string key = std::string(adj.group()) + "-" + std::string(adj.carc());
      // Offers the next free position as the key's index. A new key takes it and the push_back
      // below fills that slot; a known key keeps its old one. Positions are stored rather than
      // pointers because the vector moves its elements as it grows.
      auto [at, added] = index.emplace(key, totals.size());
      if (added) totals.push_back({key, std::string(adj.carc())});
      CodeTotal& total = totals[at->second];
      total.count += 1;
      // Amounts are added with their sign, so a negative adjustment lowers the total that decides
      // the code's rank.
      total.amount += adj.amount;
    }
  // Sorting has to wait until all lines are added up, since it makes the positions in index stale;
  // cutting to ten has to wait for the sort, or a costly code met late would be lost.
  std::stable_sort(totals.begin(), totals.end(),
                   [](const CodeTotal& a, const CodeTotal& b) { return a.amount > b.amount; });
  if (totals.size() > 10) totals.resize(10);
  return totals;
}

}  // namespace

std::string buildMonthlyReport(std::string_view workspaceName, std::string_view workspaceTin,
                               const privacy::WorkspaceScope& scope,
                               const engine::AnalysisResult& analysis,
                               const std::map<std::string, engine::WorkItemState>& itemStates,
                               privacy::Redactor& redactor, std::string_view today) {
  const engine::AnalysisSummary& s = analysis.summary;
  // Partly denied lines count as denied in full, both in the rate and in the count beside it.
  const long long denied =
      classCount(s, engine::LineClass::denial) + classCount(s, engine::LineClass::partial_denial);

  // Confirmed and recovered follow the recovery totals the views show; in
  // flight counts what is appealed or rebilled.
  const engine::RecoveryTotals totals = engine::recoveryTotals(analysis.items, itemStates);
  Cents inFlight = 0;
  long long leads = 0;
  for (const WorkItem& item : analysis.items) {
    // Counted before the state lookup, so items nobody has decided on are included. Only the count
    // comes from here: the amount in the same row is the summary's, and a changed condition would
    // not move it.
    if (!item.expired && item.recoverable > 0) ++leads;
    auto found = itemStates.find(engine::workItemKey(item));
    if (found == itemStates.end()) continue;
    const engine::WorkItemState& state = found->second;
    // A confirmed amount replaces the estimate, even when it is zero: an appealed item estimated
    // at 12000 cents and confirmed at 9000 adds 9000.
    if (state.status == "appealed" || state.status == "rebilled")
      inFlight += state.confirmedCents.value_or(item.recoverable);
  }

  const Cents lostSubmissions = engine::lostSubmissionsAmount(analysis.items);

  PdfDoc doc;
  doc.heading("Quorvial \xE2\x80\x94 Monthly Revenue Recovery Report", 16);
  std::string client =
      "Client / Workspace: " + redactor.token(privacy::TokenKind::org, workspaceName);
  // A workspace without a TIN gets no empty brackets, and no token is asked for.
  if (!workspaceTin.empty())
    client += " (TIN: " + redactor.token(privacy::TokenKind::payee, workspaceTin) + ")";
  client += " | Generated: " + std::string(today) +
            " | Files: " + std::to_string(scope.remits.size()) + " ERA(s)";
  doc.paragraph(client, mutedText(9));
  doc.hr();

  doc.subheading("Executive Summary");
  // Each row has three cells, matching the three headings, widths and alignments passed to
  // doc.table below.
  std::vector<std::vector<std::string>> summary = {
      {"Total Billed (Sum CLP03)", moneyText(s.billed),
       std::to_string(s.claims) + " claims / " + std::to_string(s.serviceLines) + " service lines"},
      {"Claim Payments (Sum CLP04)", moneyText(s.paid),
       std::to_string(s.payments) + " remittance payments"},
      {"PLB Provider Adjustments", moneyText(s.plb), "Positive = takeback reduced deposit"},
      {"Net EFT / Check Deposits (BPR02)", moneyText(s.deposits),
       s.unbalancedPayments == 0 ? "All payments tied out to the penny"
                                 : std::to_string(s.unbalancedPayments) + " unbalanced payment(s)"},
      {"Line Denial Rate", denialRate(denied, s.serviceLines) + "%",
       std::to_string(denied) + " denied / partially denied lines"},
      {"Suspected / Flagged Queue (Est.)", moneyText(s.recoverable),
       std::to_string(leads) + " leads (verify against contract)"},
      {"Reviewer-Confirmed Variance", moneyText(totals.confirmedCents),
       moneyText(inFlight) + " currently appealed / rebilled"},
      {"Actually Recovered (Collected)", moneyText(totals.recoveredCents),
       "Confirmed dollars marked recovered in workflow"},
      {"Suspected Underpaid / Downcoded", moneyText(s.suspectedUnderpaid),
       std::to_string(classCount(s, engine::LineClass::downcode)) + " downcodes, " +
           std::to_string(classCount(s, engine::LineClass::underpayment)) + " underpayments, " +
           std::to_string(classCount(s, engine::LineClass::co45_zero)) + " CO-45 zero-pays"},
      // The row is about claims without a remittance: it names what they lost
      // to timely filing, not what expired appeal windows lost elsewhere.
      {"No 835 Seen (Follow-up Leads)",
       std::to_string(s.ghostCount) + " claims (" + moneyText(s.ghostAmount) + ")",
       lostSubmissions > 0 ? moneyText(lostSubmissions) + " past timely filing"
                           : "Verify 277CA / 276 status"},
  };
  // Added last and only when there are such claims, so other reports show no zero row. It must
  // come before the table is drawn.
  if (s.frontEndRejects != 0)
    summary.push_back({"Rejected Before Adjudication",
                       std::to_string(s.frontEndRejects) + " claims",
                       "Correct and resubmit (277CA / 999)"});
  // The widths add up to 516, as they do in the three other tables; a column made wider needs
  // another made narrower to keep them equal.
  doc.table({"Metric", "Amount / Count", "Notes"}, summary, {185, 130, 201},
            {Align::left, Align::right, Align::left});

  doc.subheading("Payer Breakdown");
  std::vector<std::vector<std::string>> payers;
  payers.reserve(analysis.payers.size());
  for (const engine::PayerRow& row : analysis.payers)
    payers.push_back({row.payer, std::to_string(row.claims), moneyText(row.billed),
                      moneyText(row.paid), moneyText(row.plb), moneyText(row.deposits),
                      moneyText(row.recoverable)});
  doc.table({"Payer", "Claims", "Billed", "Paid", "PLB", "Deposits", "Recoverable"}, payers,
            {152, 42, 66, 66, 56, 66, 68}, {Align::left, Align::right});

  const std::vector<CodeTotal> codes = topCodes(analysis);
  if (!codes.empty()) {
    doc.subheading("Top Non-Contractual Adjustment Codes");
    std::vector<std::vector<std::string>> rows;
    for (const CodeTotal& code : codes) {
      // The lookup gives a null pointer for a code it does not know; the row then carries a
      // general text instead of a title.
      const codes::CarcEntry* entry = codes::carcLookup(code.carc);
      rows.push_back({code.key, std::to_string(code.count), moneyText(code.amount),
                      entry ? entry->title : "Adjustment code"});
    }
    doc.table({"Code", "Lines", "Total Impact", "Plain-English Meaning"}, rows, {62, 44, 80, 330},
              {Align::left, Align::right});
  }

  std::vector<std::vector<std::string>> top;
  // Nothing is sorted here: the table shows the first items with an amount above zero, in the
  // order the analysis holds them.
  for (const WorkItem& item : analysis.items) {
    if (item.recoverable <= 0) continue;
    std::string pcn = item.pcn.empty() ? "-" : redactor.itemPcn(item);
    top.push_back({std::string(engine::labelOf(item.type)), std::string(item.payer), pcn,
                   item.procedure, moneyText(item.recoverable),
                   item.deadline.empty() ? "-" : item.deadline});
    // Tested after the row is added, so the table stops at exactly twelve rows.
    if (top.size() == 12) break;
  }
  if (!top.empty()) {
    doc.subheading("Top Priority Recovery Queue Items");
    doc.table({"Type", "Payer", "PCN", "CPT", "Est. Rec.", "Deadline"}, top,
              {105, 130, 82, 68, 65, 66});
  }

  doc.paragraph(
      "Privacy note: This report was compiled 100% locally in browser memory with zero ePHI "
      "uploaded. Estimated "
      "recoverable amounts should be verified against active payer contracts before formal appeal "
      "submission.",
      mutedText(8.5));
  return doc.toBytes();
}

}  // namespace quorvial::exports
