/*
 * Checks the monthly trend rows built from payments, analysed lines, work items and saved
 * snapshots, and the snapshot made from an analysis. Payments and the lines of their claims fill
 * the month of the payment, and work items add their amounts to a month of their own choosing. A
 * saved snapshot stands in for a month without live data. The last test feeds the rows of
 * buildTrendRows into monthlySnapshotToSave, so the two must agree on months.
 */
#include "core/engine/trends.hpp"

#include <gtest/gtest.h>

namespace quorvial::engine {
namespace {

using readers::Payment;
using readers::RemitClaim;

Payment payment(std::string id, std::string date, Cents amount, std::string creditDebit = "C") {
  Payment p;
  p.id = std::move(id);
  p.paymentDate = std::move(date);
  p.amount = amount;
  p.creditDebit = std::move(creditDebit);
  return p;
}

RemitClaim claim(std::string id, std::string statementFrom) {
  RemitClaim c;
  c.id = std::move(id);
  c.statementFrom = std::move(statementFrom);
  return c;
}

// The key must name a known class, because the lookup result is dereferenced without a check.
AnalysedLine line(std::string claimId, std::string cls) {
  AnalysedLine l;
  l.claimId = std::move(claimId);
  l.cls = *lineClassFromKey(cls);
  return l;
}

// Type, payer and procedure are fixed, so items must differ in pcn or service date to get separate
// states through workItemKey.
WorkItem item(std::string pcn, Cents recoverable, std::optional<std::string> paymentId,
              std::string serviceDate) {
  WorkItem i;
  i.type = ItemType::underpayment;
  i.payer = "ACME";
  i.pcn = std::move(pcn);
  i.procedure = "99213";
  i.recoverable = recoverable;
  i.paymentId = std::move(paymentId);
  i.serviceDate = std::move(serviceDate);
  return i;
}

// The pointers lead into the caller's vector, which must stay alive and must not grow while they
// are in use.
std::vector<const Payment*> pointers(const std::vector<Payment>& payments) {
  std::vector<const Payment*> out;
  for (const Payment& p : payments) out.push_back(&p);
  return out;
}

// Returns a reference into rows, valid only as long as that vector. A missing month throws with
// its name, which tells more than a failed comparison would.
const TrendRow& rowOf(const std::vector<TrendRow>& rows, const std::string& month) {
  for (const TrendRow& row : rows)
    if (row.month == month) return row;
  throw std::runtime_error("no row for " + month);
}

TEST(Trends, LiveRowsFromPaymentsAndLines) {
  std::vector<Payment> payments = {payment("p1", "2026-10-20", 25000),
                                   payment("p2", "2026-10-25", 10000, "D"), payment("p3", "", 5000),
                                   payment("p4", "2026-11-03", 0)};
  payments[2].productionDate = "2026-09-30";
  payments[0].totals.sumPlb = -1200;
  // Paid on the day of service (0 days), 400 days later (left out), and 1 day.
  payments[0].claims = {claim("c1", "2026-10-20"), claim("c2", "2025-09-15")};
  payments[1].claims = {claim("c3", "")};
  // c3 has no statement date, so its delay is counted from this service line: 24 to 25 October is
  // 1 day.
  payments[1].claims[0].serviceLines.emplace_back().serviceDate = "2026-10-24";
  payments[3].claims = {claim("c4", "")};  // no date at all

  AnalysisResult analysis;
  // A line finds its month through its claim and that claim's payment. The line of c4 thus counts
  // in November and stays out of October's rate.
  analysis.lines = {line("c1", "paid"), line("c1", "denial"), line("c2", "partial_denial"),
                    line("c3", "paid"), line("c4", "paid")};

  auto rows = buildTrendRows(pointers(payments), analysis, {}, {}, "2026-12-16");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].month, "2026-09");  // from the production date
  EXPECT_EQ(rows[0].deposits, 5000);
  // p3 has no claims, so there is no delay to average; the field stays empty, since 0 would mean
  // paid on the day of service.
  EXPECT_EQ(rows[0].avgDaysToPay, std::nullopt);

  const TrendRow& october = rows[1];
  EXPECT_EQ(october.month, "2026-10");
  EXPECT_EQ(october.deposits, 15000);  // a debit counts against the credit
  EXPECT_EQ(october.plb, -1200);
  // c2 still counts as a claim; its 400 days only keep it out of the average.
  EXPECT_EQ(october.claims, 3);
  EXPECT_DOUBLE_EQ(october.denialRate, 50.0);  // 2 of 4 lines
  EXPECT_EQ(october.avgDaysToPay, 1);          // mean of 0 and 1 is 0.5, rounded half up
  EXPECT_EQ(october.source, "live");

  const TrendRow& november = rows[2];
  EXPECT_DOUBLE_EQ(november.denialRate, 0.0);
  EXPECT_EQ(november.avgDaysToPay, std::nullopt);
}

TEST(Trends, WorkItemsFiledUnderTheirPaymentServiceOrCurrentMonth) {
  std::vector<Payment> payments = {payment("p1", "2026-10-20", 1000)};
  AnalysisResult analysis;
  // A payment id is used only if it names a payment in the list. A therefore goes to October
  // despite its August service date, and no August row appears.
  analysis.items = {item("A", 500, "p1", "2026-08-01"),       // the payment's month
                    item("B", 300, "missing", "2026-07-04"),  // its service month
                    item("C", 200, std::nullopt, ""),         // today's month
                    item("D", 100, std::nullopt, "2026-07-10")};
  std::map<std::string, WorkItemState> states;
  // The values after the status are the note, the confirmed cents, the recovered cents and the
  // time of the update.
  states[workItemKey(analysis.items[0])] = {"recovered", std::nullopt, 450, std::nullopt, ""};
  states[workItemKey(analysis.items[1])] = {"appealed", std::nullopt, std::nullopt, std::nullopt,
                                            ""};
  states[workItemKey(analysis.items[3])] = {"todo", std::nullopt, 80, std::nullopt, ""};

  auto rows = buildTrendRows(pointers(payments), analysis, states, {}, "2026-12-16");
  ASSERT_EQ(rows.size(), 3u);
  const TrendRow& july = rowOf(rows, "2026-07");
  // B and D add up here: 300 + 100. Recoverable counts whatever the state of the item.
  EXPECT_EQ(july.recoverable, 400);
  EXPECT_EQ(july.confirmed, 300 + 80);  // appealed counts its recoverable; an entered amount counts
  EXPECT_EQ(july.recovered, 0);
  EXPECT_EQ(july.claims, 0);  // a month made by work items alone
  const TrendRow& october = rowOf(rows, "2026-10");
  EXPECT_EQ(october.confirmed, 450);
  EXPECT_EQ(october.recovered, 450);  // no recovered amount: the confirmed one
  EXPECT_EQ(rowOf(rows, "2026-12").recoverable, 200);
}

TEST(Trends, LiveMonthsReplaceSnapshotsOfTheirMonth) {
  // The numbers are claims, denied lines, lines, deposits, adjustments, recoverable, recovered and
  // days to pay. The rate is worked out from them: 3 of 12 lines is 25%.
  MonthlySnapshot november{
      "2025-11", "2025-12-01T10:00:00.000Z", 12, 3, 12, 90000, -500, 7000, 2000, 21};
  MonthlySnapshot october{"2025-10", "", 4, 0, 0, 1000, 0, 0, 0, std::nullopt};
  AnalysisResult analysis;

  auto rows = buildTrendRows({}, analysis, {}, {november, october}, "2026-12-16");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].month, "2025-10");  // sorted by month
  // October was saved with 0 lines, and its rate must come out as 0 and not as a division by zero.
  EXPECT_DOUBLE_EQ(rows[0].denialRate, 0.0);
  EXPECT_EQ(rows[1].source, "snapshot");
  EXPECT_EQ(rows[1].confirmed, 0);
  EXPECT_DOUBLE_EQ(rows[1].denialRate, 25.0);
  EXPECT_EQ(rows[1].avgDaysToPay, 21);
  EXPECT_EQ(rows[1].recovered, 2000);

  std::vector<Payment> payments = {payment("p1", "2025-11-14", 3300)};
  rows = buildTrendRows(pointers(payments), analysis, {}, {november, october}, "2026-12-16");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].source, "live");
  // The live row replaces the saved one whole: deposits are 3300, with nothing added from the
  // saved 90000.
  EXPECT_EQ(rows[1].deposits, 3300);

  // The saved months stay listed, the one a live row hides included; a later
  // save of a month replaces the earlier one.
  MonthlySnapshot resaved = november;
  resaved.savedAt = "2025-12-02T08:00:00.000Z";
  resaved.claims = 13;
  // The list is out of order and holds November twice; the result has one row a month, sorted by
  // month.
  auto saved = savedTrendRows({november, october, resaved});
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].row, rows[0]);
  EXPECT_EQ(saved[1].savedAt, "2025-12-02T08:00:00.000Z");
  EXPECT_EQ(saved[1].row.source, "snapshot");
  EXPECT_EQ(saved[1].row.claims, 13);
  // The save time and the row's fields share one flat JSON object, with no nested row.
  EXPECT_EQ(nlohmann::json(saved[1])["savedAt"], "2025-12-02T08:00:00.000Z");
  EXPECT_EQ(nlohmann::json(saved[1])["month"], "2025-11");
}

TEST(Trends, SnapshotFilesTheAnalysisUnderTheLatestPaymentMonth) {
  std::vector<Payment> payments = {payment("p1", "2026-10-20", 1000),
                                   payment("p2", "2026-09-02", 500)};
  payments[0].claims = {claim("c1", "2026-10-01")};
  AnalysisResult analysis;
  analysis.summary.claims = 7;
  analysis.summary.serviceLines = 20;
  analysis.summary.deposits = 1500;
  analysis.summary.plb = -40;
  // The counts are indexed by the enum's value. Denials and partial denials are added up, so the
  // snapshot stores 2 + 1 = 3.
  analysis.summary.byClass[static_cast<std::size_t>(LineClass::denial)] = 2;
  analysis.summary.byClass[static_cast<std::size_t>(LineClass::partial_denial)] = 1;
  analysis.summary.byClass[static_cast<std::size_t>(LineClass::paid)] = 17;
  // A work item dated later than every payment, and a saved later month:
  // neither may become the month the totals are filed under.
  analysis.items = {item("A", 900, std::nullopt, "2026-12-01")};
  std::map<std::string, WorkItemState> states;
  states[workItemKey(analysis.items[0])] = {"recovered", std::nullopt, std::nullopt, 600, ""};
  MonthlySnapshot december{"2026-12", "", 1, 0, 1, 1, 0, 0, 0, std::nullopt};

  auto rows = buildTrendRows(pointers(payments), analysis, states, {december}, "2026-12-16");
  // This confirms the trap is set: the last row is December, so taking the month from the rows
  // would file the totals wrongly.
  EXPECT_EQ(rows.back().month, "2026-12");
  auto snapshot = monthlySnapshotToSave(pointers(payments), analysis, states, rows, "2026-12-16",
                                        "2026-12-16T09:30:00.000Z");
  ASSERT_TRUE(snapshot.has_value());
  // Claims, lines, deposits and adjustments come from the summary, September's payment included,
  // and 900 and 600 from the item and its state. The 19 days are those of c1, from 1 to 20
  // October.
  EXPECT_EQ(*snapshot, (MonthlySnapshot{"2026-10", "2026-12-16T09:30:00.000Z", 7, 3, 20, 1500, -40,
                                        900, 600, 19}));

  // Without payments there is no month to file under, so nothing is saved even though rows and
  // items exist.
  EXPECT_EQ(monthlySnapshotToSave({}, analysis, states, rows, "2026-12-16", "x"), std::nullopt);
}

}  // namespace
}  // namespace quorvial::engine
