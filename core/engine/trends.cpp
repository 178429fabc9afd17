/*
 * Builds one trend row for each month from loaded payments and saved snapshots. Payments and work
 * items are first added up into a map keyed by month, then turned into rows that overwrite the
 * snapshot rows of the same months. The maps are ordered by their "YYYY-MM" text, which is what
 * puts the output in date order without a sort. The same month rule for payments also decides
 * where a new snapshot is filed, and that snapshot takes its average days from rows built
 * beforehand.
 */
#include "core/engine/trends.hpp"

#include <unordered_map>

#include "core/engine/calendar.hpp"
#include "core/engine/records.hpp"

namespace quorvial::engine {

namespace {

// Cuts an ISO date to its month: "2024-03-15" gives "2024-03". An empty date gives an empty month,
// which liveMonths relies on to try its next fallback.
std::string monthOf(std::string_view date) {
  return std::string(date.substr(0, 7));
}

bool deniedClass(LineClass cls) {
  return cls == LineClass::denial || cls == LineClass::partial_denial;
}

// A month's running sums while the live rows are built.
struct MonthSums {
  Cents deposits = 0;
  Cents plb = 0;
  long long claims = 0;
  long long lines = 0;
  long long deniedLines = 0;
  // Only claims with a usable span of days add to this pair, so daysCount can be smaller than
  // claims.
  long long daysSum = 0;
  long long daysCount = 0;
  RecoveryTotals recovery;
};

// A percentage, not a fraction: 3 denied of 12 lines gives 25.0. No lines gives 0 rather than a
// division by zero.
double denialRate(long long denied, long long total) {
  return total == 0 ? 0.0 : static_cast<double>(denied) / static_cast<double>(total) * 100.0;
}

// None when no claim had a usable span, so that "unknown" stays distinct from an average of zero
// days.
std::optional<long long> averageDays(long long sum, long long count) {
  if (count == 0) return std::nullopt;
  return static_cast<long long>(roundHalfUp(static_cast<double>(sum) / static_cast<double>(count)));
}

// The live months, keyed by "YYYY-MM" (ordered, so the rows come out sorted).
std::map<std::string, MonthSums> liveMonths(const std::vector<const readers::Payment*>& payments,
                                            const AnalysisResult& analysis,
                                            const std::map<std::string, WorkItemState>& states,
                                            std::string_view today) {
  struct ClaimLines {
    long long total = 0;
    long long denied = 0;
  };
  // The keys are views into the analysed lines, so the analysis must not change while this map is
  // in use.
  std::unordered_map<std::string_view, ClaimLines> linesByClaim;
  for (const AnalysedLine& line : analysis.lines) {
    ClaimLines& counts = linesByClaim[line.claimId];
    counts.total += 1;
    // A partly denied line counts as one whole denied line, whatever share of it was paid.
    if (deniedClass(line.cls)) counts.denied += 1;
  }

  std::map<std::string, MonthSums> months;
  std::unordered_map<std::string_view, std::string> monthOfPayment;
  for (const readers::Payment* payment : payments) {
    std::string month = paymentMonth(*payment, today);
    MonthSums& sums = months[month];
    // A debit lowers the month: a payment of 500 and a debit of 120 leave 380.
    sums.deposits += payment->creditDebit == "D" ? -payment->amount : payment->amount;
    sums.plb += payment->totals.sumPlb;
    sums.claims += static_cast<long long>(payment->claims.size());
    for (const readers::RemitClaim& claim : payment->claims) {
      // A claim without analysed lines still counts in claims but leaves the denial rate alone.
      auto found = linesByClaim.find(claim.id);
      if (found != linesByClaim.end()) {
        sums.lines += found->second.total;
        sums.deniedLines += found->second.denied;
      }
      std::string_view start = claim.statementFrom;
      if (start.empty() && !claim.serviceLines.empty())
        start = claim.serviceLines.front().serviceDate;
      // The production date may choose the month, but days to pay need a real payment date.
      if (!start.empty() && !payment->paymentDate.empty()) {
        int days = daysBetween(start, payment->paymentDate);
        // A span below 0 or above 365 days is left out of both sum and count, so it cannot distort
        // the average. Both 0 and 365 are kept.
        if (days >= 0 && days <= 365) {
          sums.daysSum += days;
          sums.daysCount += 1;
        }
      }
    }
    // Moved only here, after the last use of month; sums stays valid because it refers into the
    // map, not to this string.
    monthOfPayment.emplace(payment->id, std::move(month));
  }

  // Runs after the payments, since an item takes the month of its payment when it has one.
  // Otherwise its service date decides, then today, so an item can open a month that has no
  // deposits.
  for (const WorkItem& item : analysis.items) {
    std::string month;
    if (item.paymentId) {
      auto found = monthOfPayment.find(*item.paymentId);
      if (found != monthOfPayment.end()) month = found->second;
    }
    if (month.empty()) month = monthOf(item.serviceDate);
    if (month.empty()) month = monthOf(today);
    auto state = states.find(workItemKey(item));
    addToTotals(months[month].recovery, item, state == states.end() ? nullptr : &state->second);
  }
  return months;
}

TrendRow liveRow(const std::string& month, const MonthSums& sums) {
  TrendRow row;
  row.month = month;
  row.deposits = sums.deposits;
  row.plb = sums.plb;
  row.claims = sums.claims;
  row.denialRate = denialRate(sums.deniedLines, sums.lines);
  row.avgDaysToPay = averageDays(sums.daysSum, sums.daysCount);
  row.recoverable = sums.recovery.suspectedCents;
  row.confirmed = sums.recovery.confirmedCents;
  row.recovered = sums.recovery.recoveredCents;
  row.source = "live";
  return row;
}

// The rate is worked out again from the saved line counts, as for a live row. The confirmed amount
// is not filled in and stays 0.
TrendRow snapshotRow(const MonthlySnapshot& snapshot) {
  TrendRow row;
  row.month = snapshot.month;
  row.deposits = snapshot.depositsCents;
  row.plb = snapshot.plbCents;
  row.claims = snapshot.claims;
  row.denialRate = denialRate(snapshot.deniedLines, snapshot.totalLines);
  row.avgDaysToPay = snapshot.avgDaysToPay;
  row.recoverable = snapshot.recoverableCents;
  row.recovered = snapshot.recoveredCents;
  row.source = "snapshot";
  return row;
}

}  // namespace

std::string paymentMonth(const readers::Payment& payment, std::string_view today) {
  if (!payment.paymentDate.empty()) return monthOf(payment.paymentDate);
  if (!payment.productionDate.empty()) return monthOf(payment.productionDate);
  return monthOf(today);
}

std::vector<TrendRow> buildTrendRows(const std::vector<const readers::Payment*>& payments,
                                     const AnalysisResult& analysis,
                                     const std::map<std::string, WorkItemState>& states,
                                     const std::vector<MonthlySnapshot>& snapshots,
                                     std::string_view today) {
  // Snapshots first, by month (a later one of the same month wins), then the
  // live months in their place.
  std::map<std::string, TrendRow> rows;
  for (const MonthlySnapshot& snapshot : snapshots) rows[snapshot.month] = snapshotRow(snapshot);
  for (const auto& [month, sums] : liveMonths(payments, analysis, states, today))
    rows[month] = liveRow(month, sums);
  std::vector<TrendRow> out;
  out.reserve(rows.size());
  for (auto& [month, row] : rows) out.push_back(std::move(row));
  return out;
}

std::vector<SavedTrendRow> savedTrendRows(const std::vector<MonthlySnapshot>& snapshots) {
  std::map<std::string, const MonthlySnapshot*> byMonth;
  // Holds pointers into the caller's vector, so no snapshot is copied before its row is built.
  for (const MonthlySnapshot& snapshot : snapshots) byMonth[snapshot.month] = &snapshot;
  std::vector<SavedTrendRow> out;
  out.reserve(byMonth.size());
  for (const auto& [month, snapshot] : byMonth)
    out.push_back({snapshotRow(*snapshot), snapshot->savedAt});
  return out;
}

std::optional<MonthlySnapshot> monthlySnapshotToSave(
    const std::vector<const readers::Payment*>& payments, const AnalysisResult& analysis,
    const std::map<std::string, WorkItemState>& states, const std::vector<TrendRow>& rows,
    std::string_view today, std::string savedAt) {
  std::string month;
  for (const readers::Payment* payment : payments) {
    std::string candidate = paymentMonth(*payment, today);
    // Comparing text is enough because year and month have fixed width: "2024-10" sorts after
    // "2024-09", and any month sorts after the empty start value.
    if (candidate > month) month = std::move(candidate);
  }
  if (month.empty()) return std::nullopt;

  const AnalysisSummary& summary = analysis.summary;
  RecoveryTotals totals = recoveryTotals(analysis.items, states);
  MonthlySnapshot snapshot;
  snapshot.month = month;
  snapshot.savedAt = std::move(savedAt);
  snapshot.claims = summary.claims;
  // The same two classes that deniedClass accepts; keep them in step, or saved and live rates will
  // differ.
  snapshot.deniedLines =
      classCount(summary, LineClass::denial) + classCount(summary, LineClass::partial_denial);
  snapshot.totalLines = summary.serviceLines;
  snapshot.depositsCents = summary.deposits;
  snapshot.plbCents = summary.plb;
  snapshot.recoverableCents = totals.suspectedCents;
  snapshot.recoveredCents = totals.recoveredCents;
  // Unlike the totals above, the average covers only the chosen month. Without a row for that
  // month it keeps its default.
  for (const TrendRow& row : rows)
    if (row.month == month) snapshot.avgDaysToPay = row.avgDaysToPay;
  return snapshot;
}

void to_json(nlohmann::json& j, const TrendRow& row) {
  j = nlohmann::json{{"month", row.month},
                     {"deposits", row.deposits},
                     {"plb", row.plb},
                     {"claims", row.claims},
                     {"denialRate", row.denialRate}};
  // Written as null when unknown, so the key is present in every row.
  j["avgDaysToPay"] = row.avgDaysToPay ? nlohmann::json(*row.avgDaysToPay) : nlohmann::json();
  j["recoverable"] = row.recoverable;
  j["confirmed"] = row.confirmed;
  j["recovered"] = row.recovered;
  j["source"] = row.source;
}

void to_json(nlohmann::json& j, const SavedTrendRow& saved) {
  // Must come first: it assigns a whole new object to j and would drop a savedAt set earlier.
  to_json(j, saved.row);
  j["savedAt"] = saved.savedAt;
}

}  // namespace quorvial::engine
