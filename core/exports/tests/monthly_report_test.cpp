/*
 * Feeds hand-made analysis results to buildMonthlyReport and reads the finished PDF back as text
 * cells. A test takes sample(), changes what it needs, renders it with report() and looks up a
 * label with after(), where step 1 is the next cell drawn and larger steps go further along. In
 * the summary table that makes step 1 the figure and step 2 its note. after() stops at the first
 * cell equal to the label, so the order in which sections are drawn matters when a text, such as a
 * payer name, occurs in more than one.
 */
#include "core/exports/monthly_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/exports/names.hpp"
#include "core/exports/tests/pdf_text.hpp"

namespace quorvial::exports {
namespace {

using engine::AnalysisResult;
using engine::WorkItem;
using engine::WorkItemState;
using testing::after;
using testing::shownTexts;
using testing::shows;

// Makes a queue item with the fields the report needs; billed and expected are left for the tests
// that use them.
WorkItem item(std::string type, std::string pcn, money::Cents recoverable, bool expired = false) {
  WorkItem w;
  // The id has to be copied before pcn is moved from two steps below.
  w.id = pcn;
  w.type = *engine::itemTypeFromKey(type);
  w.payer = "Acme & Sons Health";
  w.pcn = std::move(pcn);
  w.procedure = "99214";
  w.serviceDate = "2026-03-02";
  w.recoverable = recoverable;
  w.expired = expired;
  w.deadline = "2026-09-01";
  return w;
}

AnalysisResult sample() {
  AnalysisResult r;
  auto& s = r.summary;
  s.files = 1;
  s.payments = 2;
  s.claims = 3;
  // Matches the sum of the byClass counts below, 1 + 1 + 1 + 2 + 2 = 7. A change to either one
  // also moves the denial rate, which is (1 + 1) / 7.
  s.serviceLines = 7;
  s.billed = 123456789;
  s.paid = 50000;
  s.deposits = 45000;
  s.recoverable = 30000;
  // reversal, cob, downcode, co45_zero, denial, partial_denial, underpayment, paid
  s.byClass = {0, 0, 1, 0, 1, 1, 2, 2};
  engine::PayerRow payer;
  payer.payer = "Acme & Sons Health";
  payer.claims = 3;
  payer.billed = 123456789;
  payer.plb = 1234567;
  r.payers.push_back(payer);
  // P1 and REF9 count as leads. P3 has nothing to recover and appears nowhere, while the expired
  // P4 is no lead but still stands in the queue table.
  r.items = {item("denial", "P1", 10000), item("plb", "REF9", 5000), item("underpayment", "P3", 0),
             item("downcode", "P4", 20000, true)};
  // One line carries every adjustment the code table is tested with. The two CO-97 entries make
  // 500 + 300 = 800, a tie with CO-16. The codes to be left out include the largest amounts, 9000
  // and 2000, so they would head the table if they were let in.
  engine::AnalysedLine line;
  line.adjustments = {{"PR", "1", 2000, {}, 0},  {"CO", "45", 9000, {}, 0},
                      {"OA", "253", 100, {}, 0}, {"PI", "45", 700, {}, 0},
                      {"CO", "97", 500, {}, 0},  {"CO", "16", 800, {}, 0},
                      {"OA", "ZZ9", 500, {}, 0}, {"CO", "97", 300, {}, 0}};
  r.lines.push_back(line);
  return r;
}

std::string report(const AnalysisResult& r, const std::map<std::string, WorkItemState>& states = {},
                   bool mask = false, std::string tin = "") {
  // A new redactor for each report, so token numbers start at 1 whatever other tests have masked.
  privacy::Redactor redactor(mask);
  privacy::WorkspaceScope scope;
  // The "Files: 2" of the header comes from this size, not from summary.files, which sample() sets
  // to 1.
  scope.remits.resize(2);
  return buildMonthlyReport("Main Street Clinic", tin, scope, r, states, redactor, "2026-12-16");
}

TEST(MonthlyReport, ExecutiveSummary) {
  const std::string pdf = report(sample());
  testing::expectValidXref(pdf);
  EXPECT_TRUE(shows(pdf, "Quorvial - Monthly Revenue Recovery Report"));
  EXPECT_TRUE(shows(
      pdf, "Client / Workspace: Main Street Clinic | Generated: 2026-12-16 | Files: 2 ERA(s)"));
  EXPECT_EQ(after(pdf, "Total Billed (Sum CLP03)"), "$1,234,567.89");
  EXPECT_EQ(after(pdf, "Total Billed (Sum CLP03)", 2), "3 claims / 7 service lines");
  EXPECT_EQ(after(pdf, "Net EFT / Check Deposits (BPR02)", 2),
            "All payments tied out to the penny");
  // 2 of 7 lines denied: 28.57…% shows as 28.6%.
  EXPECT_EQ(after(pdf, "Line Denial Rate"), "28.6%");
  EXPECT_EQ(after(pdf, "Line Denial Rate", 2), "2 denied / partially denied lines");
  // The expired downcode and the item with nothing to recover are not leads.
  EXPECT_EQ(after(pdf, "Suspected / Flagged Queue (Est.)", 2), "2 leads (verify against contract)");
  // Notes longer than their column wrap within the row, whole.
  EXPECT_EQ(after(pdf, "Suspected Underpaid / Downcoded", 2),
            "1 downcodes, 2 underpayments, 0 CO-45 zero-pays");
  EXPECT_EQ(after(pdf, "No 835 Seen (Follow-up Leads)", 2), "Verify 277CA / 276 status");
  EXPECT_EQ(after(pdf, "Actually Recovered (Collected)", 2),
            "Confirmed dollars marked recovered in workflow");
  // The row is drawn only when there are rejects; the next test sets three and finds it.
  EXPECT_FALSE(shows(pdf, "Rejected Before Adjudication"));
}

TEST(MonthlyReport, CountsThatChangeTheSummaryRows) {
  AnalysisResult r = sample();
  r.summary.unbalancedPayments = 2;
  // The rate would divide by this zero, with two denied lines still counted in byClass; 0.0% is
  // expected instead.
  r.summary.serviceLines = 0;
  r.summary.frontEndRejects = 3;
  // Of what closed deadlines lost, only the lost follow-up's amount belongs
  // to the follow-up row; the expired denial's does not.
  r.summary.expiredAmount = 4200 + 10000;
  // The note's $42.00 is this item's expected amount, not the 50.00 billed and not the 142.00
  // total of expiredAmount.
  WorkItem lost = item("ghost_ar", "L1", 0, true);
  lost.billed = 5000;
  lost.expected = 4200;
  r.items.push_back(lost);
  WorkItem denied = item("denial", "D1", 0, true);
  denied.billed = 10000;
  r.items.push_back(denied);
  r.summary.ghostCount = 4;
  r.summary.ghostAmount = 1250000;
  const std::string pdf = report(r);
  EXPECT_EQ(after(pdf, "Net EFT / Check Deposits (BPR02)", 2), "2 unbalanced payment(s)");
  EXPECT_EQ(after(pdf, "Line Denial Rate"), "0.0%");
  EXPECT_EQ(after(pdf, "Rejected Before Adjudication"), "3 claims");
  EXPECT_EQ(after(pdf, "No 835 Seen (Follow-up Leads)"), "4 claims ($12,500.00)");
  EXPECT_EQ(after(pdf, "No 835 Seen (Follow-up Leads)", 2), "$42.00 past timely filing");
}

TEST(MonthlyReport, ReviewerFiguresFollowTheItemDecisions) {
  AnalysisResult r = sample();
  // States are looked up by workItemKey, not by position. items[2] gets none and adds nothing to
  // the figures.
  std::map<std::string, WorkItemState> states;
  states[engine::workItemKey(r.items[0])] = {
      "recovered", {}, {}, {}, ""};  // 100.00 confirmed and recovered
  states[engine::workItemKey(r.items[1])] = {"todo", {}, 1500, {}, ""};  // 15.00 confirmed only
  states[engine::workItemKey(r.items[3])] = {
      "appealed", {}, {}, {}, ""};  // 200.00 confirmed, in flight
  const std::string pdf = report(r, states);
  // 100.00 + 15.00 + 200.00. The 1500 set by the reviewer replaces the item's own 5000, while the
  // two states without an amount count with the item's recoverable. Being expired does not keep
  // items[3] out.
  EXPECT_EQ(after(pdf, "Reviewer-Confirmed Variance"), "$315.00");
  EXPECT_EQ(after(pdf, "Reviewer-Confirmed Variance", 2), "$200.00 currently appealed / rebilled");
  EXPECT_EQ(after(pdf, "Actually Recovered (Collected)"), "$100.00");
}

TEST(MonthlyReport, PayersTopCodesAndTopItems) {
  // The payer table is drawn before the queue table, so the payer lookups below land on its row:
  // step 2 is billed and step 4 the provider-level total.
  const std::string pdf = report(sample());
  // Payer totals are never cut, however narrow their column.
  EXPECT_EQ(after(pdf, "Acme & Sons Health", 2), "$1,234,567.89");
  EXPECT_EQ(after(pdf, "Acme & Sons Health", 4), "$12,345.67");

  const auto texts = testing::cellTexts(pdf);
  // Collects the code table without knowing where it is drawn. "Plain-English Meaning" is the last
  // header cell, so rows start right after it, four cells each, and end at the title of the next
  // section. The meaning is not collected, and a row with a cell more or fewer would put all rows
  // after it out of step.
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == "Plain-English Meaning")
      for (std::size_t j = i + 1;
           j + 3 < texts.size() && texts[j] != "Top Priority Recovery Queue Items"; j += 4)
        codes.push_back(texts[j] + " " + texts[j + 1] + " " + texts[j + 2]);
  // PR, every code 45 and code 253 left out; ties keep their first-met order.
  EXPECT_EQ(codes, (std::vector<std::string>{"CO-97 2 $8.00", "CO-16 1 $8.00", "OA-ZZ9 1 $5.00"}));
  // A code with no known meaning still fills its cell with a general text.
  EXPECT_EQ(after(pdf, "OA-ZZ9", 3), "Adjustment code");

  // Items with something to recover, expired ones too, in queue order.
  EXPECT_EQ(after(pdf, "Denial", 2), "P1");
  EXPECT_EQ(after(pdf, "PLB takeback", 2), "REF9");
  EXPECT_TRUE(shows(pdf, "Suspected downcode"));
  EXPECT_FALSE(shows(pdf, "P3"));
}

TEST(MonthlyReport, LongNamesAndLabelsStandWholeInTheirColumns) {
  AnalysisResult r = sample();
  const std::string payer = "NORTHWIND HEALTH PLAN OF THE GREATER METRO AREA (DEMO)";
  r.payers[0].payer = payer;
  r.items[0].payer = payer;
  r.items[0].type = engine::ItemType::front_end_reject;
  const std::string pdf = report(r);
  // The payer table's name and the queue table's payer and type, each over
  // several lines of its row.
  const auto cells = testing::cellTexts(pdf);
  // One match from the payer table and one from items[0]; the other items keep the payer name of
  // sample().
  EXPECT_EQ(std::count(cells.begin(), cells.end(), payer), 2);
  EXPECT_TRUE(shows(pdf, "Rejected before adjudication (277CA/999)"));
  EXPECT_EQ(after(pdf, payer, 2), "$1,234,567.89");
  // shows() compares whole cells, so the full name does not count as a match here; only a cell
  // holding exactly the first 24 characters would.
  EXPECT_FALSE(shows(pdf, payer.substr(0, 24)));  // never cut short
}

TEST(MonthlyReport, MaskingTokensTheWorkspaceAndIdentifiersButNotPayers) {
  const std::string pdf = report(sample(), {}, true, "12-3456789");
  EXPECT_TRUE(shows(
      pdf, "Client / Workspace: ORG-1 (TIN: PAYEE-1) | Generated: 2026-12-16 | Files: 2 ERA(s)"));
  // Each kind of token has its own numbering, so several end in 1. The reference of a takeback,
  // although kept in pcn, is masked as an ICN and not as a PCN.
  EXPECT_EQ(after(pdf, "Denial", 2), "PCN-1");
  EXPECT_EQ(after(pdf, "PLB takeback", 2), "ICN-1");
  EXPECT_TRUE(shows(pdf, "Acme & Sons Health"));
}

TEST(MonthlyReport, SectionsWithoutRowsAreLeftOut) {
  AnalysisResult r = sample();
  // The code table is built from the lines' adjustments and the queue table from the items. The
  // payer row stays, and so does its section.
  r.lines.clear();
  r.items.clear();
  const std::string pdf = report(r);
  EXPECT_FALSE(shows(pdf, "Top Non-Contractual Adjustment Codes"));
  EXPECT_FALSE(shows(pdf, "Top Priority Recovery Queue Items"));
  EXPECT_TRUE(shows(pdf, "Payer Breakdown"));
  EXPECT_EQ(monthlyReportFileName(false, "2026-12-16"), "quorvial_monthly_report_2026-12-16.pdf");
  EXPECT_EQ(monthlyReportFileName(true, "2026-12-16"),
            "quorvial_monthly_report_2026-12-16_redacted.pdf");
}

}  // namespace
}  // namespace quorvial::exports
