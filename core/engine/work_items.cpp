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

void addCode(std::vector<std::string>& codes, std::string_view code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.emplace_back(code);
}

// "CO-45" into a slot of the list, reusing its storage.
void addCode(std::vector<std::string>& codes, std::string_view group, std::string_view carc) {
  for (const std::string& c : codes)
    if (c.size() == group.size() + 1 + carc.size() && c.compare(0, group.size(), group) == 0 &&
        c[group.size()] == '-' && c.compare(group.size() + 1, carc.size(), carc) == 0)
      return;
  std::string& code = codes.emplace_back();
  code.reserve(group.size() + 1 + carc.size());
  code.append(group).append(1, '-').append(carc);
}

template <class List>
void appendModifiers(std::string& out, const List& modifiers) {
  for (std::string_view m : modifiers) out.append(1, '-').append(m);
}

// A view of a record's text: the records outlive the items.
void setView(std::optional<TextRef>& field, std::string_view value) {
  field.emplace(TextRef::view(value));
}

double score(const WorkItem& item) {
  return static_cast<double>(item.recoverable) * item.appealability * item.urgency;
}

// The deadline counted from `base`, the days left to it and what follows.
// The items of one payment mostly share their base and rule: the last
// deadline is kept and reused for the same base, days and today.
void setDeadline(Run& run, WorkItem& item, const std::string& base, int days,
                 const std::string& today) {
  Run::LastDeadline& last = run.lastDeadline;
  if (!last.set || last.days != days || last.base != base || last.today != today) {
    last.result = deadlineAfter(base, days, today);
    last.base = base;
    last.today = today;
    last.days = days;
    last.set = true;
  }
  item.deadline = last.result.date;
  item.daysLeft = last.result.daysLeft;
  item.expired = *item.daysLeft < 0;
  item.urgency = urgencyWeight(item.daysLeft);
}

// Back to a blank item, keeping the storage of its strings and lists.
void blank(WorkItem& item) {
  item.id.clear();
  item.type = ItemType::denial;
  item.payer = TextRef();
  item.pcn = TextRef();
  item.patientKey = TextRef();
  item.procedure.clear();
  item.serviceDate = TextRef();
  item.billed = 0;
  item.paid = 0;
  item.allowed.reset();
  item.expected.reset();
  item.recoverable = 0;
  item.appealability = 0;
  item.deadline.clear();
  item.daysLeft.reset();
  item.expired = false;
  item.urgency = 0;
  item.score = 0;
  item.codes.clear();
  item.reason.clear();
  item.claimId.reset();
  item.lineId.reset();
  item.paymentId.reset();
  item.submittedId.reset();
  item.ruleLabel = TextRef();
  item.evidenceTier = EvidenceTier::era_code;
}

}  // namespace

WorkItem& Run::newItem() {
  std::vector<WorkItem>& items = result.items;
  if (itemCount == items.size()) {
    ++itemCount;
    return items.emplace_back();
  }
  WorkItem& item = items[itemCount++];
  blank(item);
  return item;
}

void Run::finishItems() {
  result.items.erase(result.items.begin() + static_cast<std::ptrdiff_t>(itemCount),
                     result.items.end());
}

void addLineItem(Run& run, std::size_t lineIndex, LineItem& found) {
  const AnalysedLine& line = run.result.lines[lineIndex];
  LineSource& source = run.sources[lineIndex];
  const AnalysisOptions& o = *run.options;
  const RuleChoice& choice = run.choiceFor(line.payer, source.claim->filingIndicator);
  const PayerRule& rule = *choice.rule;
  const readers::Payment& payment = *source.payment;
  const std::string& base = !payment.paymentDate.empty()      ? payment.paymentDate
                            : !payment.productionDate.empty() ? payment.productionDate
                                                              : o.today;
  WorkItem& item = run.newItem();
  item.type = found.type;
  // Sized once: growing a text (or the codes' list) moves it again.
  const std::string_view type = keyOf(found.type);
  item.id.reserve(type.size() + 1 + line.id.size());
  item.id.append(type).append(1, ':').append(line.id);
  item.payer = line.payer;
  item.pcn = line.pcn;
  item.patientKey = line.patientKey;
  item.procedure = line.procedure;
  appendModifiers(item.procedure, line.modifiers);
  item.serviceDate = line.serviceDate;
  item.billed = line.charge;
  item.paid = line.paid;
  item.allowed = line.allowed;
  item.expected = found.expected;
  setDeadline(run, item, base, rule.appealDays + rule.mailDays, o.today);
  if (found.type == ItemType::downcode && !item.expired)
    item.urgency = std::max(item.urgency, scoring::kDowncodeUrgencyFloor);
  item.recoverable = item.expired ? 0 : std::max<Cents>(0, found.atStake);
  // An appeal window that has closed loses the money for good: it leaves the
  // recoverable totals and is counted as lost to deadlines instead.
  if (item.expired) addExact(run.result.summary.expiredAmount, std::max<Cents>(0, found.atStake));
  item.appealability = appealability(found.restingOn, found.type);
  item.score = score(item);
  item.codes.reserve(found.restingOn.size() + (line.remarks.empty() ? 0 : line.remarks.size()));
  for (const Adjustment* a : found.restingOn) addCode(item.codes, a->group(), a->carc());
  for (std::string_view r : line.remarks) addCode(item.codes, r);
  item.reason = line.reason;
  // The line's own texts, views or shared: no copy of any.
  item.claimId.emplace(line.claimId);
  item.lineId.emplace(line.id);
  item.paymentId.emplace(line.paymentId);
  if (source.submitted != nullptr) setView(item.submittedId, source.submitted->id);
  if (found.ruleLabel)
    item.ruleLabel = *found.ruleLabel;
  else
    item.ruleLabel = found.sharedRuleLabel != nullptr ? *found.sharedRuleLabel : choice.label;
  item.evidenceTier = found.tier;
  source.itemRecoverable = item.recoverable;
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
    // The last claim under that number, as a later one replaces an earlier.
    auto hits = run.claimByIcn.hits(text::toUpper(text::trim(adj.reference)));
    if (!hits.empty()) origin = run.remitClaims[hits.back()]->statementFrom;
  }
  if (origin.empty() && !plb.fiscalPeriodDate.empty() &&
      daysBetween(plb.fiscalPeriodDate, base) > lookback)
    origin = plb.fiscalPeriodDate;
  return !origin.empty() && daysBetween(origin, base) > lookback;
}

void takebackItem(Run& run, const readers::Payment& payment, const PayerRule& rule,
                  const readers::PlbRecord& plb, std::size_t position, const std::string& base) {
  const AnalysisOptions& o = *run.options;
  const readers::PlbAdjustment& adj = plb.adjustments[position];
  const bool beyond = beyondLookback(run, plb, adj, base);
  WorkItem& item = run.newItem();
  item.id.append("plb:")
      .append(payment.id)
      .append(1, ':')
      .append(std::to_string(plb.segmentIndex))
      .append(1, ':')
      .append(std::to_string(position));
  item.type = ItemType::plb;
  setDeadline(run, item, base, rule.appealDays + rule.mailDays, o.today);
  // Expiry does not zero a takeback: the money is the payer's to return.
  item.recoverable = (adj.reference.empty() || beyond) ? adj.amount : 0;
  item.reason = reasons::takeback({adj.reason, adj.amount, adj.reference, beyond, o.lookbackDays});
  item.payer = TextRef::view(payment.payer.name);
  item.pcn = TextRef::view(adj.reference);
  item.procedure.append("PLB ").append(adj.reason);
  item.serviceDate = TextRef::view(payment.paymentDate);
  item.billed = 0;
  item.paid = -adj.amount;
  item.appealability =
      beyond ? scoring::kPlbBeyondLookbackAppealability : scoring::kPlbWithinLookbackAppealability;
  item.score = score(item);
  item.codes.emplace_back().append("PLB-").append(adj.reason);
  setView(item.paymentId, payment.id);
  item.ruleLabel = beyond ? reasons::lookbackRuleLabel(o.lookbackDays) : rule.label;
  item.evidenceTier = EvidenceTier::era_code;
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
          takebackItem(run, *payment, rule, plb, k, base);
  }
}

namespace {

void appendProcedures(std::string& out, const readers::SubmittedClaim& claim) {
  for (std::size_t i = 0; i < claim.lines.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(claim.lines[i].procedure);
    appendModifiers(out, claim.lines[i].modifiers);
  }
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
    Deadline deadline = deadlineAfter(claim.serviceDate, u.rule->timelyFilingDays, o.today);
    u.deadline = std::move(deadline.date);
    u.daysLeft = deadline.daysLeft;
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
void unpaidItem(WorkItem& item, const Unpaid& u) {
  const readers::SubmittedClaim& claim = u.claim;
  // The acknowledgement's payer is a copy: a result may outlive the
  // acknowledgement files it was analysed with, never the claims.
  item.payer =
      !claim.payerName.empty() ? TextRef::view(claim.payerName)
      : (u.entry != nullptr && u.entry->claim != nullptr && !u.entry->claim->payerName.empty())
          ? TextRef(std::string_view(u.entry->claim->payerName))
          : TextRef("Unknown payer");
  item.pcn = TextRef::view(claim.pcn);
  item.patientKey = TextRef(patientKey(claim.patient.last, claim.patient.first));
  item.serviceDate = TextRef::view(claim.serviceDate);
  item.billed = claim.charge;
  appendProcedures(item.procedure, claim);
  item.paid = 0;
  item.expected = u.expected;
  item.deadline = u.deadline;
  item.daysLeft = u.daysLeft;
  item.expired = u.deadlinePassed;
  item.urgency = urgencyWeight(u.daysLeft);
  setView(item.submittedId, claim.id);
  item.ruleLabel = reasons::timelyFilingRuleLabel(u.rule->label);
  item.evidenceTier = EvidenceTier::era_code;
  item.recoverable = u.lost ? 0 : u.atStake;
}

void rejectItem(WorkItem& item, const Unpaid& u) {
  using namespace scoring;
  unpaidItem(item, u);
  item.id.append("reject:").append(u.claim.id);
  item.type = ItemType::front_end_reject;
  if (!u.lost) item.urgency = std::max(item.urgency, kRejectUrgencyFloor);
  item.appealability = u.lost ? kLostSubmissionAppealability : kOpenSubmissionAppealability;
  // Not weighed by appealability: a rejected claim is fixed and sent again.
  item.score = static_cast<double>(item.recoverable) * item.urgency;
  item.codes.push_back(ackCode(*u.entry));
  item.reason = reasons::frontEndReject(*u.entry, u.deadline, u.lost);
}

void followUpItem(WorkItem& item, const Unpaid& u) {
  using namespace scoring;
  unpaidItem(item, u);
  const bool provedLate = u.acceptedInTime && u.deadlinePassed;
  item.id.append("ghost:").append(u.claim.id);
  item.type = ItemType::ghost_ar;
  item.expired = u.lost;
  item.appealability = u.lost       ? kLostSubmissionAppealability
                       : provedLate ? kProvedLateAppealability
                                    : kOpenSubmissionAppealability;
  item.score = static_cast<double>(item.recoverable) * (provedLate ? kProvedLateScoreFactor : 1) *
               (provedLate ? std::max(item.urgency, kProvedLateUrgencyFloor) : item.urgency);
  item.codes.emplace_back("NO-835");
  if (u.entry != nullptr) item.codes.push_back(ackCode(*u.entry));
  item.reason = reasons::followUp({u.age, u.deadline, u.deadlinePassed, u.acceptedInTime, u.entry});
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
      rejectItem(run.newItem(), *u);
      ++summary.frontEndRejects;
    } else {
      followUpItem(run.newItem(), *u);
      ++summary.ghostCount;
      summary.ghostAmount += u->claim.charge;
    }
    if (u->lost) addExact(summary.expiredAmount, u->atStake);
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
  // unpaid submissions; a stable sort keeps that order among equals. Small
  // keys are sorted, not the items: each item is large, and a merge sort
  // moves every element many times. The items are then put in place along
  // the cycles of the order, each moved once, into the storage they had.
  std::vector<WorkItem>& items = run.result.items;
  struct Key {
    double score;
    Cents recoverable;
    std::size_t position;
  };
  std::vector<Key> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    keys[i] = {items[i].score, items[i].recoverable, i};
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.recoverable > b.recoverable;
  });
  // keys[k].position is the item that goes to place k; a place done is
  // marked by pointing at itself.
  for (std::size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].position == start) continue;
    WorkItem held = std::move(items[start]);
    std::size_t at = start;
    while (keys[at].position != start) {
      const std::size_t from = keys[at].position;
      items[at] = std::move(items[from]);
      keys[at].position = at;
      at = from;
    }
    items[at] = std::move(held);
    keys[at].position = at;
  }
}

}  // namespace quorvial::engine::detail

namespace quorvial::engine {

Cents lostSubmissionsAmount(const std::vector<WorkItem>& items) {
  Cents lost = 0;
  for (const WorkItem& item : items) {
    if (item.type != ItemType::ghost_ar && item.type != ItemType::front_end_reject) continue;
    // A lost submission keeps nothing to recover; what it had at stake was
    // its expected amount, else its charge.
    if (item.expired && item.recoverable == 0) lost += item.expected.value_or(item.billed);
  }
  return lost;
}

}  // namespace quorvial::engine
