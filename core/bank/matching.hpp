#pragma once
// Pairs each ERA payment with at most one bank deposit: by trace first, by
// amount and date otherwise, greedily in file and transaction order.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bank/statement.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::bank {

// Positions refer to the deposit list given to matchDeposits: two deposits
// of different statements may share an id, so the position is what tells
// them apart.
struct DepositMatch {
  std::string paymentId;
  std::optional<std::size_t> deposit;   // none for multiple_candidates and missing_deposit
  std::vector<std::size_t> candidates;  // only with multiple_candidates
  std::string status;                   // matched_trace, amount_mismatch, multiple_candidates,
                                        // matched_amount_date, missing_deposit
  std::string confidence;               // exact, low, ambiguous, none
  Cents diffCents = 0;

  bool operator==(const DepositMatch&) const = default;
};

struct DepositTieOut {
  // One entry per payment, in file and transaction order.
  std::vector<DepositMatch> matches;
  std::vector<std::size_t> unmatchedDeposits;  // in the order given
  int matchedCount = 0;
  int lowConfidenceCount = 0;
  int ambiguousCount = 0;
  int missingDepositCount = 0;
  int mismatchCount = 0;
  int duplicateDepositsCount = 0;
};

// The fields of a payment the matcher reads.
struct PaymentRef {
  std::string id;
  Cents amount = 0;  // BPR02 as written
  std::string creditDebit;
  std::string traceNumber;
  std::string paymentDate;
};

PaymentRef paymentRef(const readers::Payment& payment);

// Every payment of the files, files in order and payments in file order.
std::vector<const readers::Payment*> paymentsOf(
    const std::vector<const readers::RemitFile*>& remits);

// A trace shorter than this is never matched by containment: a "0" or
// "101" is contained in most payment traces. Equal keys still match.
inline constexpr std::size_t kMinPartialTrace = 6;

DepositTieOut matchDeposits(const std::vector<PaymentRef>& payments,
                            const std::vector<BankDeposit>& deposits);
DepositTieOut matchDeposits(const std::vector<const readers::Payment*>& payments,
                            const std::vector<BankDeposit>& deposits);
DepositTieOut matchDeposits(const std::vector<const readers::RemitFile*>& remits,
                            const std::vector<BankDeposit>& deposits);

}  // namespace quorvial::bank
