#pragma once
// Deposits and tie-outs as the page reads them, with its field names.
#include <nlohmann/json.hpp>
#include <vector>

#include "core/bank/matching.hpp"
#include "core/bank/statement.hpp"

namespace quorvial::bank {

void to_json(nlohmann::json& j, const BankDeposit& d);
// Reads back what to_json wrote; a field of the wrong type reads as its
// default, so a damaged list can never make up a deposit of another amount.
void from_json(const nlohmann::json& j, BankDeposit& d);

// One payment's outcome with its deposit and candidates written out:
// {paymentId, deposit (or null), candidates (only with multiple_candidates),
// status, confidence, diffCents}.
nlohmann::json depositMatchJson(const DepositMatch& match,
                                const std::vector<BankDeposit>& deposits);

// The tie-out with every deposit written out in full: "deposits",
// "matches" (keyed by payment id), "unmatchedDeposits" and the counters.
nlohmann::json tieOutJson(const DepositTieOut& tieOut, const std::vector<BankDeposit>& deposits);

}  // namespace quorvial::bank
