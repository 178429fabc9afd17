/*
 * Builds a remittance in memory and, separately, an analysis of it with figures typed in rather
 * than computed by the engine. The writers' tests pass both on and compare the output with fixed
 * texts, so changing a value here changes expectations in those tests. The two halves are tied by
 * hand: ids such as r1:t0:c0:l0, the claim number PCN1, the reference FCN77 and the payer name
 * must stay the same on both sides. Each function returns a fresh object, so a test may alter its
 * copy without touching another's.
 */
#pragma once
// A small remittance with every shape the writers handle: a claim with
// lines and adjustments, a claim with claim-level adjustments only, a
// provider-level adjustment, and a hand-made analysis of it.
#include <string>
#include <utility>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/engine/tests/engine_fixtures.hpp"
#include "core/privacy/scope.hpp"

namespace quorvial::exports::testing {

using engine::testing::adj;

// Works from the inside out: lines go into claims, claims into a payment, the payment into the
// file. Each step copies what it is given, so a field must be set before its object is handed on;
// setting paid.allowed after the call to claim would change nothing in the result.
inline readers::RemitFile fixtureRemit() {
  using engine::testing::claim;
  using engine::testing::line;
  // The line balances: 15000 charged less 4000 and 2000 adjusted leaves the 9000 paid.
  readers::ServiceLine paid =
      line("99213", 15000, 9000, {adj("CO", "45", 4000), adj("PR", "1", 2000)});
  paid.allowed = 11000;
  paid.modifiers = {"25", "59"};
  paid.rareFields().originalProcedure = "99214";
  paid.controlNumber = "LC1";
  paid.remarks = {"N130", "ZZ9"};
  // No adjustments, allowed amount or control number here, so the sheets have absent values to
  // show.
  readers::ServiceLine bare = line("97110", 5000, 5000, {}, "");
  bare.remarks = {"MA01"};
  readers::RemitClaim first = claim("PCN1", {paid, bare});
  first.patient.id = "MEM1";
  first.payerClaimControl = "ICN1";
  first.patientResponsibility = 2000;
  first.statementTo = "2026-03-03";

  readers::RemitClaim second = claim("PCN2", {});
  // The two amounts add up to the charge, 1200 - 500 = 700. balanceDiff is given directly instead
  // of being worked out from them.
  second.adjustments = {adj("CO", "29", 1200), adj("OA", "ZZZ", -500)};
  second.adjustments[0].setQuantity("2");
  second.charge = 700;
  second.balanceDiff = -1200;
  second.patient = {"O'NEIL", "ANN", "", "MI", "MEM2"};

  readers::Payment payment = engine::testing::payment("Acme, Health", {first, second});
  payment.payer.id = "P123";
  payment.amount = 12345;
  readers::PlbRecord plb;
  plb.providerId = "1234567893";
  plb.fiscalPeriodDate = "2026-12-31";
  // The second entry has no reference and a negative amount. Together they make 2500 - 300 = 2200,
  // the plb figure of the payer row in fixtureAnalysis.
  plb.adjustments = {{"WO", "FCN77", 2500}, {"L6", "", -300}};
  payment.plbs = {plb};
  return engine::testing::remitFile("r1", {payment});
}

inline engine::WorkItem fixtureItem(std::string id, std::string type, std::string pcn,
                                    std::string deadline, std::optional<int> daysLeft) {
  engine::WorkItem item;
  item.id = std::move(id);
  // The result is dereferenced unchecked, so type must be a key that itemTypeFromKey knows.
  item.type = *engine::itemTypeFromKey(type);
  item.payer = "Acme, Health";
  item.pcn = std::move(pcn);
  item.patientKey = "SMITH|J";
  item.procedure = "99213";
  item.serviceDate = "2026-03-02";
  item.billed = 15000;
  item.paid = 9000;
  item.expected = 11000;
  item.recoverable = 2000;
  item.appealability = 0.85;
  item.deadline = std::move(deadline);
  item.daysLeft = daysLeft;
  // The fraction does not reach the queue sheet, where the score is expected as 123450 cents.
  item.score = 123450.4;
  item.codes = {"CO-45", "N130"};
  item.reason = "Paid below contract; see N130.";
  item.ruleLabel = "Commercial default (180 days)";
  return item;
}

inline engine::AnalysisResult fixtureAnalysis() {
  engine::AnalysisResult a;
  engine::AnalysedLine l;
  l.id = "r1:t0:c0:l0";
  l.cls = engine::LineClass::underpayment;
  l.reason = "Paid \"$90.00\" of $110.00";
  l.patientResp = 2000;
  a.lines.push_back(l);
  a.items.push_back(fixtureItem("r1:t0:c0:l0|under", "underpayment", "PCN1", "2026-08-31", 258));
  a.items.push_back(fixtureItem("r1:t0|plb|0", "plb", "FCN77", "2026-12-31", 15));
  // back() is the takeback item just added, so these changes must stay behind its push_back and
  // ahead of any later one. They also clear the 15 days passed in above.
  a.items.back().reason = "PLB WO takeback (ref FCN77) not tied to a claim.";
  a.items.back().allowed.reset();
  a.items.back().expected.reset();
  a.items.back().daysLeft.reset();
  engine::PayerRow row;
  row.payer = "Acme, Health";
  row.billed = 15700;
  row.paid = 14000;
  row.plb = 2200;
  row.deposits = 12345;
  row.recoverable = 4000;
  a.payers.push_back(row);
  a.summary.files = 1;
  a.summary.payments = 1;
  a.summary.billed = 15700;
  a.summary.plb = -1200;
  return a;
}

// The file goes in by address, so callers keep it in a local variable that outlives the scope.
inline privacy::WorkspaceScope wholeScope(const readers::RemitFile& file) {
  return privacy::filterByWorkspace({&file}, {}, "");
}

// Patient names with every part filled or empty, and markup in one.
inline constexpr std::pair<const char*, const char*> patientNames[] = {
    {"SMITH", "JOHN"}, {"SMITH", ""}, {"", "JOHN"}, {"", ""}, {"O<BRIEN", "A&\"B"}};

// The fixture with every claim's patient named `last`, `first`.
inline readers::RemitFile fixtureRemitNamed(const char* last, const char* first) {
  readers::RemitFile file = fixtureRemit();
  // fixtureRemit makes a single payment, so this loop reaches both of its claims.
  for (readers::RemitClaim& claim : file.payments[0].claims) {
    claim.patient.last = last;
    claim.patient.first = first;
  }
  return file;
}

}  // namespace quorvial::exports::testing
