#pragma once
// The payments and bank view's list, a page at a time: the cards of the
// scoped payments in file and transaction order, masked through the engine's
// one Redactor, each with its bank match once deposits have been tied out.
// A few tie-outs are kept by id for the analysis they were made under, so a
// page asked with the previous one while a newer one is on its way is still
// answered.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/bank/matching.hpp"
#include "core/bank/statement.hpp"
#include "core/queries/engine_state.hpp"

namespace quorvial::queries {

class PaymentsQuery {
 public:
  // Matches the current scope's payments against `deposits` and keeps the
  // result: {analysisId, tieOutId, unmatchedDeposits, matchedCount,
  // lowConfidenceCount, ambiguousCount, missingDepositCount, mismatchCount,
  // duplicateDepositsCount}.
  std::string tieOut(EngineState& state, int analysisId, std::vector<bank::BankDeposit> deposits);

  // {analysisId, tieOutId, total, offset, rows, fileNotes}: the cards from
  // `offset`, each with its `position` (from 1) and its `match` under the
  // tie-out `tieOutId` (null without one), and the scoped files' own notes.
  std::string page(EngineState& state, int analysisId, std::optional<int> tieOutId,
                   std::size_t offset, std::size_t limit);

  // Gives the masked references of every card their tokens in list order,
  // as drawing the whole list would, so no page depends on which was asked
  // first. Run right after an analysis or a new Redactor.
  void prepare(EngineState& state, int analysisId);

 private:
  struct Kept {
    int id = 0;
    int analysisId = 0;
    std::vector<bank::BankDeposit> deposits;
    bank::DepositTieOut tieOut;
  };
  const Kept& kept(int analysisId, int tieOutId) const;
  void dropOtherAnalyses(int analysisId);

  std::deque<Kept> kept_;
  int nextId_ = 0;
};

}  // namespace quorvial::queries
