/*
 * Matches bank deposits against the scoped payments, keeps the results under ids, and later draws
 * pages of payment cards that look their matches up by id. A tie-out reply carries the summary and
 * the new id, which the caller passes back when asking for pages. Both paths check the analysis id
 * first and read the payments through the same scopedPayments call, which keeps match positions
 * and card positions aligned.
 */
#include "core/queries/payments_query.hpp"

#include <stdexcept>
#include <utility>

#include "core/bank/json.hpp"
#include "core/bank/payments_view.hpp"
#include "core/readers/json.hpp"

namespace quorvial::queries {
namespace {

// Enough for a tie-out answered while the next one or two are asked.
constexpr std::size_t kKeptTieOuts = 4;

// Asks for a token for each non-empty reference and drops the answer: the call is made so the
// Redactor assigns tokens in list order. With masking off there is nothing to number.
void numberReferences(const std::vector<const readers::Payment*>& payments,
                      privacy::Redactor& redactor) {
  if (!redactor.enabled()) return;
  for (const readers::Payment* p : payments)
    for (const auto& plb : p->plbs)
      for (const auto& a : plb.adjustments)
        if (!a.reference.empty()) redactor.token(privacy::TokenKind::icn, a.reference);
}

}  // namespace

void PaymentsQuery::dropOtherAnalyses(int analysisId) {
  std::erase_if(kept_, [&](const Kept& k) { return k.analysisId != analysisId; });
}

// Throws rather than returning nothing, so a page is never drawn with the matches of another
// tie-out. The reference points into kept_, so use it before the next tieOut, which may remove
// that entry.
const PaymentsQuery::Kept& PaymentsQuery::kept(int analysisId, int tieOutId) const {
  for (const Kept& k : kept_)
    if (k.id == tieOutId && k.analysisId == analysisId) return k;
  throw std::invalid_argument(
      "This bank tie-out has been replaced by a newer one; ask again with the current one.");
}

std::string PaymentsQuery::tieOut(EngineState& state, int analysisId,
                                  std::vector<bank::BankDeposit> deposits) {
  state.analysis(analysisId);  // refuses a replaced analysis
  dropOtherAnalyses(analysisId);
  Kept k;
  // Ids start at 1 and only grow, so the id of a dropped tie-out is not handed out again by this
  // object.
  k.id = ++nextId_;
  k.analysisId = analysisId;
  k.tieOut = bank::matchDeposits(bank::scopedPayments(state.scope()), deposits);
  k.deposits = std::move(deposits);
  nlohmann::json reply = bank::tieOutJson(k.tieOut, k.deposits);
  // The matches come with the cards, a page at a time; the deposits are the
  // page's own.
  reply.erase("matches");
  reply.erase("deposits");
  reply["analysisId"] = analysisId;
  reply["tieOutId"] = k.id;
  // New results go to the back and the oldest leave from the front: with 1 to 4 kept, storing 5
  // drops 1.
  kept_.push_back(std::move(k));
  while (kept_.size() > kKeptTieOuts) kept_.pop_front();
  return readers::dumpJson(reply);
}

void PaymentsQuery::prepare(EngineState& state, int analysisId) {
  state.analysis(analysisId);
  numberReferences(bank::scopedPayments(state.scope()), state.redactor());
}

std::string PaymentsQuery::page(EngineState& state, int analysisId, std::optional<int> tieOutId,
                                std::size_t offset, std::size_t limit) {
  state.analysis(analysisId);
  const Kept* tie = tieOutId ? &kept(analysisId, *tieOutId) : nullptr;
  const std::vector<const readers::Payment*> payments = bank::scopedPayments(state.scope());
  privacy::Redactor& redactor = state.redactor();
  // Runs over the full list before any card is drawn, so the tokens do not depend on which page is
  // asked first.
  numberReferences(payments, redactor);
  const bank::TokenFn token = [&](privacy::TokenKind kind, std::string_view value) {
    return redactor.token(kind, value);
  };

  nlohmann::json rows = nlohmann::json::array();
  // Comparing i - offset with limit avoids the overflow that offset + limit could have. Offset 50
  // and limit 25 give indexes 50 to 74, shown as positions 51 to 75; an offset past the end gives
  // no rows.
  for (std::size_t i = offset; i < payments.size() && i - offset < limit; ++i) {
    nlohmann::json row = bank::paymentCardJson(*payments[i], token);
    row["position"] = i + 1;
    // The matcher answers one match per payment, in the same order.
    row["match"] =
        tie ? bank::depositMatchJson(tie->tieOut.matches.at(i), tie->deposits) : nlohmann::json();
    rows.push_back(std::move(row));
  }
  // Stands in when nothing is loaded, so the file notes are still answered instead of
  // dereferencing null.
  static const privacy::WorkspaceScope none;
  const privacy::WorkspaceScope* scope = state.scope();
  return readers::dumpJson(
      nlohmann::json{{"analysisId", analysisId},
                     {"tieOutId", tie ? nlohmann::json(tie->id) : nlohmann::json()},
                     {"total", payments.size()},
                     {"offset", offset},
                     {"rows", std::move(rows)},
                     {"fileNotes", bank::fileNotesJson(scope ? *scope : none)}});
}

}  // namespace quorvial::queries
