/*
 * Answers with one JSON text: the scoped payments are gathered first, the month rows are built
 * from them, and the snapshot to save is computed from those same rows.
 */
#include "core/queries/trends_query.hpp"

#include "core/engine/trends.hpp"

namespace quorvial::queries {

std::string trends(EngineState& state, int analysisId, const ItemStates& states,
                   const std::vector<engine::MonthlySnapshot>& snapshots, std::string_view today) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  // Pointers into the scoped files' payments, so no payment is copied; without a scope the list
  // stays empty and the later steps still run.
  std::vector<const readers::Payment*> payments;
  if (const privacy::WorkspaceScope* scope = state.scope())
    for (const privacy::ScopedRemit& remit : scope->remits)
      for (std::size_t position : remit.payments)
        payments.push_back(&remit.file->payments[position]);
  std::vector<engine::TrendRow> rows =
      engine::buildTrendRows(payments, analysis, states, snapshots, today);
  auto snapshot = engine::monthlySnapshotToSave(payments, analysis, states, rows, today, "");
  nlohmann::json out{{"rows", rows}, {"saved", engine::savedTrendRows(snapshots)}};
  out["snapshot"] = snapshot ? nlohmann::json(*snapshot) : nlohmann::json(nullptr);
  return out.dump();
}

}  // namespace quorvial::queries
