#include "core/queries/summaries.hpp"

#include <set>
#include <string>
#include <vector>

#include "core/readers/json.hpp"

namespace quorvial::queries {

namespace {

// Distinct values in first-seen order. A file's claims mostly repeat the
// value before them (one payer, one billing TIN), which is taken as seen
// without a look-up.
class Distinct {
 public:
  void add(std::string_view value) {
    if (!list_.empty() && value == last_) return;
    last_.assign(value);
    if (seen_.insert(last_).second) list_.push_back(last_);
  }
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::string last_;  // the value added last, always one of seen_
  std::set<std::string> seen_;
  std::vector<std::string> list_;
};

}  // namespace

nlohmann::json remitSummary(int handle, const readers::RemitFile& file) {
  long long claims = 0, lines = 0, paymentIssues = 0, unbalanced = 0;
  money::Cents billed = 0, paid = 0, plb = 0, amount = 0;
  nlohmann::json payees = nlohmann::json::array();
  Distinct payers;
  for (const readers::Payment& payment : file.payments) {
    payees.push_back(
        {{"tin", payment.payee.tin}, {"npi", payment.payee.npi}, {"name", payment.payee.name}});
    payers.add(payment.payer.name);
    paymentIssues += static_cast<long long>(payment.issues.size());
    if (!payment.totals.balanced) ++unbalanced;
    plb += payment.totals.sumPlb;
    amount += payment.amount;
    for (const readers::RemitClaim& claim : payment.claims) {
      ++claims;
      lines += static_cast<long long>(claim.serviceLines.size());
      billed += claim.charge;
      paid += claim.paid;
    }
  }
  return {{"handle", handle},
          {"id", file.id},
          {"name", file.name},
          {"size", file.size},
          {"kind", "835"},
          {"payments", file.payments.size()},
          {"claims", claims},
          {"serviceLines", lines},
          {"issues", file.issues},
          {"paymentIssues", paymentIssues},
          {"unbalancedPayments", unbalanced},
          {"payees", std::move(payees)},
          {"payerNames", payers.list()},
          {"totals", {{"billed", billed}, {"paid", paid}, {"plb", plb}, {"amount", amount}}}};
}

nlohmann::json submissionSummary(int handle, const readers::SubmissionFile& file) {
  long long lines = 0;
  money::Cents charge = 0;
  Distinct tins, payers;
  for (const readers::SubmittedClaim& claim : file.claims) {
    lines += static_cast<long long>(claim.lines.size());
    charge += claim.charge;
    tins.add(claim.billingTin);
    payers.add(claim.payerName);
  }
  return {{"handle", handle},
          {"id", file.id},
          {"name", file.name},
          {"kind", file.kind},
          {"claims", file.claims.size()},
          {"lines", lines},
          {"issues", file.issues},
          {"billingTins", tins.list()},
          {"payerNames", payers.list()},
          {"totals", {{"charge", charge}}}};
}

nlohmann::json ackSummary(int handle, const readers::AckFile& file) {
  long long rejectedClaims = 0, rejectedBatches = 0;
  Distinct payers;
  for (const readers::ClaimAck& ack : file.claims) {
    if (ack.level == "rejected") ++rejectedClaims;
    payers.add(ack.payerName);
  }
  for (const readers::BatchAck& batch : file.batches)
    if (batch.rejected) ++rejectedBatches;
  return {{"handle", handle},
          {"id", file.id},
          {"name", file.name},
          {"kind", file.kind},
          {"claims", file.claims.size()},
          {"batches", file.batches.size()},
          {"rejectedClaims", rejectedClaims},
          {"rejectedBatches", rejectedBatches},
          {"issues", file.issues},
          {"payerNames", payers.list()}};
}

}  // namespace quorvial::queries
