// Steps 8 to 11 of the analysis and the line items of step 7: deadlines,
// weights and scores of the recovery queue, provider-level takebacks, claims
// that never got a remittance, the timely-filing proof, and the queue's order.
#include <algorithm>

#include "core/engine/analysis_run.hpp"
#include "core/engine/calendar.hpp"
#include "core/engine/reasons.hpp"
#include "core/engine/scoring.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine::detail {

namespace {

void addCode(std::vector<std::string>& codes, std::string code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(std::move(code));
}

std::string joinModifiers(const std::string& code, const std::vector<std::string>& modifiers) {
  std::string out = code;
  for (const std::string& m : modifiers) out += "-" + m;
  return out;
}

double score(const WorkItem& item) {
  return static_cast<double>(item.recoverable) * item.appealability * item.urgency;
}

// The deadline counted from `base`, the days left to it and what follows.
void setDeadline(WorkItem& item, const std::string& base, int days, const std::string& today) {
  item.deadline = addDays(base, days);
  item.daysLeft = daysBetween(today, item.deadline);
  item.expired = *item.daysLeft < 0;
  item.urgency = urgencyWeight(item.daysLeft);
}

}  // namespace

void addLineItem(Run& run, std::size_t lineIndex, const LineItem& found) {
  const AnalysedLine& line = run.result.lines[lineIndex];
  LineSource& source = run.sources[lineIndex];
  const AnalysisOptions& o = *run.options;
  const PayerRule& rule = run.ruleFor(line.payer, source.claim->filingIndicator);
  const readers::Payment& payment = *source.payment;
  const std::string& base = !payment.paymentDate.empty()      ? payment.paymentDate
                            : !payment.productionDate.empty() ? payment.productionDate
                                                              : o.today;
  WorkItem item;
  item.type = found.type;
  item.id = std::string(keyOf(found.type)) + ":" + line.id;
  item.payer = line.payer;
  item.pcn = line.pcn;
  item.patientKey = line.patientKey;
  item.procedure = joinModifiers(line.procedure, line.modifiers);
  item.serviceDate = line.serviceDate;
  item.billed = line.charge;
  item.paid = line.paid;
  item.allowed = line.allowed;
  item.expected = found.expected;
  setDeadline(item, base, rule.appealDays + rule.mailDays, o.today);
  if (found.type == ItemType::downcode && !item.expired)
    item.urgency = std::max(item.urgency, scoring::kDowncodeUrgencyFloor);
  item.recoverable = item.expired ? 0 : std::max<Cents>(0, found.atStake);
  item.appealability = appealability(found.restingOn, found.type);
  item.score = score(item);
  for (const Adjustment* a : found.restingOn) addCode(item.codes, a->group + "-" + a->carc);
  for (const std::string& r : line.remarks) addCode(item.codes, r);
  item.reason = line.reason;
  item.claimId = line.claimId;
  item.lineId = line.id;
  item.paymentId = line.paymentId;
  if (source.submitted != nullptr) item.submittedId = source.submitted->id;
  item.ruleLabel = found.ruleLabel ? *found.ruleLabel : rule.label;
  item.evidenceTier = found.tier;
  source.itemRecoverable = item.recoverable;
  run.result.items.push_back(std::move(item));
}

namespace {

bool isTakebackReason(std::string_view reason) {
  static const char* const kReasons[] = {"WO", "FB", "L6", "72", "J1", "CS", "50", "WU"};
  return std::find(std::begin(kReasons), std::end(kReasons), reason) != std::end(kReasons);
}

// Whether a takeback reaches back past the look-back window: from the
// statement date of the claim it names, else from the segment's fiscal
// period date when that alone lies beyond the window.
bool beyondLookback(const Run& run, const readers::PlbRecord& plb,
                    const readers::PlbAdjustment& adj, const std::string& base) {
  const long long lookback = run.options->lookbackDays;
  std::string origin;
  if (!adj.reference.empty()) {
    auto hit = run.claimByIcn.find(text::toUpper(text::trim(adj.reference)));
    if (hit != run.claimByIcn.end()) origin = hit->second->statementFrom;
  }
  if (origin.empty() && !plb.fiscalPeriodDate.empty() &&
      daysBetween(plb.fiscalPeriodDate, base) > lookback)
    origin = plb.fiscalPeriodDate;
  return !origin.empty() && daysBetween(origin, base) > lookback;
}

WorkItem takebackItem(const Run& run, const readers::Payment& payment, const PayerRule& rule,
                      const readers::PlbRecord& plb, std::size_t position,
                      const std::string& base) {
  const AnalysisOptions& o = *run.options;
  const readers::PlbAdjustment& adj = plb.adjustments[position];
  const bool beyond = beyondLookback(run, plb, adj, base);
  WorkItem item;
  item.id =
      "plb:" + payment.id + ":" + std::to_string(plb.segmentIndex) + ":" + std::to_string(position);
  item.type = ItemType::plb;
  setDeadline(item, base, rule.appealDays + rule.mailDays, o.today);
  // Expiry does not zero a takeback: the money is the payer's to return.
  item.recoverable = (adj.reference.empty() || beyond) ? adj.amount : 0;
  item.reason = reasons::takeback({adj.reason, adj.amount, adj.reference, beyond, o.lookbackDays});
  item.payer = payment.payer.name;
  item.pcn = adj.reference;
  item.procedure = "PLB " + adj.reason;
  item.serviceDate = payment.paymentDate;
  item.billed = 0;
  item.paid = -adj.amount;
  item.appealability =
      beyond ? scoring::kPlbBeyondLookbackAppealability : scoring::kPlbWithinLookbackAppealability;
  item.score = score(item);
  item.codes = {"PLB-" + adj.reason};
  item.paymentId = payment.id;
  item.ruleLabel = beyond ? reasons::lookbackRuleLabel(o.lookbackDays) : rule.label;
  item.evidenceTier = EvidenceTier::era_code;
  return item;
}

}  // namespace

void addProviderItems(Run& run) {
  const AnalysisOptions& o = *run.options;
  for (const readers::Payment* payment : run.payments) {
    const PayerRule& rule = run.ruleFor(payment->payer.name, "");
    const std::string& base = payment->paymentDate.empty() ? o.today : payment->paymentDate;
    for (const readers::PlbRecord& plb : payment->plbs)
      for (std::size_t k = 0; k < plb.adjustments.size(); ++k)
        if (plb.adjustments[k].amount > 0 && isTakebackReason(plb.adjustments[k].reason))
          run.result.items.push_back(takebackItem(run, *payment, rule, plb, k, base));
  }
}

namespace {

std::string joinedProcedures(const readers::SubmittedClaim& claim) {
  std::string out;
  for (std::size_t i = 0; i < claim.lines.size(); ++i)
    out += (i ? ", " : "") + joinModifiers(claim.lines[i].procedure, claim.lines[i].modifiers);
  return out;
}

bool isRejected(const AckMatch* entry) {
  return entry != nullptr &&
         ((entry->claim != nullptr && entry->claim->level == "rejected") ||
          (entry->claim == nullptr && entry->batch != nullptr && entry->batch->rejected));
}

// What is known of one unpaid submission before it becomes an item.
struct Unpaid {
  const readers::SubmittedClaim& claim;
  const AckMatch* entry;  // its acknowledgements, when any
  bool rejected = false;
  int age = 0;
  const PayerRule* rule = nullptr;
  std::string deadline{};  // the filing deadline, empty without a service date
  std::optional<int> daysLeft{};
  bool deadlinePassed = false;
  std::optional<Cents> expected{};  // every line's expectation summed, or none
  Cents atStake = 0;
  bool acceptedInTime = false;  // the payer had it on or before the deadline
  bool lost = false;            // the deadline passed without that proof
};

// The sum of the lines' expectations; none as soon as one line has none.
std::optional<Cents> expectedForClaim(const Run& run, const readers::SubmittedClaim& claim) {
  Cents sum = 0;
  for (const readers::SubmittedLine& line : claim.lines) {
    auto e =
        run.resolveExpectedAllowed(claim.payerName, "", line.procedure, line.modifiers, line.charge,
                                   line.serviceDate.empty() ? claim.serviceDate : line.serviceDate);
    if (!e) return std::nullopt;
    sum += e->allowed;
  }
  return sum;
}

// The facts of an unpaid claim, or none when it is too young to follow up
// (or has no date to count its age from) and was not rejected.
std::optional<Unpaid> unpaidSubmission(Run& run, std::size_t i) {
  const AnalysisOptions& o = *run.options;
  const readers::SubmittedClaim& claim = *run.submitted[i];
  const AckMatch* entry = run.acks.empty() || !run.acks[i].any() ? nullptr : &run.acks[i];
  Unpaid u{claim, entry};
  u.rejected = isRejected(entry);
  const std::string& ageDate =
      !claim.submittedDate.empty() ? claim.submittedDate : claim.serviceDate;
  if (ageDate.empty() && !u.rejected) return std::nullopt;
  u.age = ageDate.empty() ? 0 : daysBetween(ageDate, o.today);
  if (u.age < o.ghostDays && !u.rejected) return std::nullopt;

  u.rule = &run.ruleFor(claim.payerName, "");
  if (!claim.serviceDate.empty()) {
    u.deadline = addDays(claim.serviceDate, u.rule->timelyFilingDays);
    u.daysLeft = daysBetween(o.today, u.deadline);
  }
  u.deadlinePassed = u.daysLeft && *u.daysLeft < 0;
  u.expected = expectedForClaim(run, claim);
  u.atStake = u.expected ? *u.expected : claim.charge;
  u.acceptedInTime = entry != nullptr && !entry->firstAcceptedDate.empty() && !u.deadline.empty() &&
                     entry->firstAcceptedDate <= u.deadline;
  u.lost = u.deadlinePassed && !u.acceptedInTime;
  return u;
}

// The fields both kinds of item share.
WorkItem unpaidItem(const Unpaid& u) {
  const readers::SubmittedClaim& claim = u.claim;
  WorkItem item;
  item.payer =
      !claim.payerName.empty() ? claim.payerName
      : (u.entry != nullptr && u.entry->claim != nullptr && !u.entry->claim->payerName.empty())
          ? u.entry->claim->payerName
          : "Unknown payer";
  item.pcn = claim.pcn;
  item.patientKey = patientKey(claim.patient.last, claim.patient.first);
  item.serviceDate = claim.serviceDate;
  item.billed = claim.charge;
  item.procedure = joinedProcedures(claim);
  item.paid = 0;
  item.expected = u.expected;
  item.deadline = u.deadline;
  item.daysLeft = u.daysLeft;
  item.expired = u.deadlinePassed;
  item.urgency = urgencyWeight(u.daysLeft);
  item.submittedId = claim.id;
  item.ruleLabel = reasons::timelyFilingRuleLabel(u.rule->label);
  item.evidenceTier = EvidenceTier::era_code;
  item.recoverable = u.lost ? 0 : u.atStake;
  return item;
}

WorkItem rejectItem(const Unpaid& u) {
  using namespace scoring;
  WorkItem item = unpaidItem(u);
  item.id = "reject:" + u.claim.id;
  item.type = ItemType::front_end_reject;
  if (!u.lost) item.urgency = std::max(item.urgency, kRejectUrgencyFloor);
  item.appealability = u.lost ? kLostSubmissionAppealability : kOpenSubmissionAppealability;
  // Not weighed by appealability: a rejected claim is fixed and sent again.
  item.score = static_cast<double>(item.recoverable) * item.urgency;
  item.codes = {ackCode(*u.entry)};
  item.reason = reasons::frontEndReject(*u.entry, u.deadline, u.lost);
  return item;
}

WorkItem followUpItem(const Unpaid& u) {
  using namespace scoring;
  WorkItem item = unpaidItem(u);
  const bool provedLate = u.acceptedInTime && u.deadlinePassed;
  item.id = "ghost:" + u.claim.id;
  item.type = ItemType::ghost_ar;
  item.expired = u.lost;
  item.appealability = u.lost       ? kLostSubmissionAppealability
                       : provedLate ? kProvedLateAppealability
                                    : kOpenSubmissionAppealability;
  item.score = static_cast<double>(item.recoverable) * (provedLate ? kProvedLateScoreFactor : 1) *
               (provedLate ? std::max(item.urgency, kProvedLateUrgencyFloor) : item.urgency);
  item.codes = {"NO-835"};
  if (u.entry != nullptr) item.codes.push_back(ackCode(*u.entry));
  item.reason = reasons::followUp({u.age, u.deadline, u.deadlinePassed, u.acceptedInTime, u.entry});
  return item;
}

}  // namespace

void addUnpaidSubmissions(Run& run) {
  AnalysisSummary& summary = run.result.summary;
  run.acks = matchAcknowledgements(run.submitted, run.options->acks);
  run.anyAck =
      std::any_of(run.acks.begin(), run.acks.end(), [](const AckMatch& m) { return m.any(); });
  for (std::size_t i = 0; i < run.submitted.size(); ++i) {
    if (run.matched[i]) continue;
    std::optional<Unpaid> u = unpaidSubmission(run, i);
    if (!u) continue;
    if (u->rejected) {
      run.result.items.push_back(rejectItem(*u));
      ++summary.frontEndRejects;
    } else {
      run.result.items.push_back(followUpItem(*u));
      ++summary.ghostCount;
      summary.ghostAmount += u->claim.charge;
    }
    if (u->lost) summary.expiredAmount += u->atStake;
  }
}

void addTimelyFilingProof(Run& run) {
  if (!run.anyAck) return;
  std::unordered_map<std::string_view, const AckMatch*> bySubmitted;
  for (std::size_t i = 0; i < run.submitted.size(); ++i)
    if (run.acks[i].any()) bySubmitted.emplace(run.submitted[i]->id, &run.acks[i]);
  for (WorkItem& item : run.result.items) {
    if (!item.submittedId) continue;
    bool lateFiling = false;
    for (const std::string& c : item.codes)
      lateFiling = lateFiling || c == "CO-29" || c == "OA-29" || c == "PI-29";
    if (!lateFiling) continue;
    auto hit = bySubmitted.find(*item.submittedId);
    if (hit == bySubmitted.end() || hit->second->firstAcceptedDate.empty()) continue;
    const AckMatch& entry = *hit->second;
    item.codes.push_back(ackCode(entry));
    item.reason += reasons::timelyFilingProof(entry);
    item.appealability = std::max(item.appealability, scoring::kTimelyProofAppealability);
    item.score = score(item);
  }
}

void sortItems(Run& run) {
  // Line items were made in line order, then provider-level items, then
  // unpaid submissions; a stable sort keeps that order among equals. The
  // positions are sorted, not the items: each item is large, and a merge
  // sort moves every element many times.
  std::vector<WorkItem>& items = run.result.items;
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&items](std::size_t a, std::size_t b) {
    if (items[a].score != items[b].score) return items[a].score > items[b].score;
    return items[a].recoverable > items[b].recoverable;
  });
  std::vector<WorkItem> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

}  // namespace quorvial::engine::detail
