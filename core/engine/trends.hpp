#pragma once
// Month-by-month trends: what the loaded remittances deposited and took back,
// how many claims came back, the share of denied lines, days to pay, and what
// the recovery queue found, confirmed and recovered; merged with the months
// a workspace saved earlier, so a month keeps its figures after its files are
// gone.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/engine/workspace.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::engine {

struct TrendRow {
  std::string month;  // "YYYY-MM"
  Cents deposits = 0;
  Cents plb = 0;
  long long claims = 0;
  double denialRate = 0;  // percent of analysed lines denied or partly denied
  std::optional<long long> avgDaysToPay;
  Cents recoverable = 0;
  Cents confirmed = 0;
  Cents recovered = 0;
  std::string source;  // "live" or "snapshot"

  bool operator==(const TrendRow&) const = default;
};

// "YYYY-MM" of a payment: its payment date, else its production date, else
// today (an ISO date).
std::string paymentMonth(const readers::Payment& payment, std::string_view today);

// The rows, ascending by month. `payments` are the loaded payments in file
// and payment order; a live month replaces the saved snapshot of that month.
std::vector<TrendRow> buildTrendRows(const std::vector<const readers::Payment*>& payments,
                                     const AnalysisResult& analysis,
                                     const std::map<std::string, WorkItemState>& states,
                                     const std::vector<MonthlySnapshot>& snapshots,
                                     std::string_view today);

// A saved snapshot as the rows show it, with the time it was saved.
struct SavedTrendRow {
  TrendRow row;  // source "snapshot"
  std::string savedAt;
};

// Every saved month (a later snapshot of a month replaces an earlier one),
// ascending by month: also those whose live row takes their place in the
// rows, so a snapshot just saved can be shown beside its month.
std::vector<SavedTrendRow> savedTrendRows(const std::vector<MonthlySnapshot>& snapshots);

// The snapshot "Save monthly snapshot" stores: the totals of the whole
// analysis, filed under the latest month of the loaded payments (never under
// a month that only a saved snapshot or a work item's service date shows,
// which would overwrite that month with other months' figures). None when no
// payment is loaded.
std::optional<MonthlySnapshot> monthlySnapshotToSave(
    const std::vector<const readers::Payment*>& payments, const AnalysisResult& analysis,
    const std::map<std::string, WorkItemState>& states, const std::vector<TrendRow>& rows,
    std::string_view today, std::string savedAt);

void to_json(nlohmann::json& j, const TrendRow& row);
void to_json(nlohmann::json& j, const SavedTrendRow& saved);

}  // namespace quorvial::engine
