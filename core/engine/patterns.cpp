// Steps 12 to 14 of the analysis: systemic patterns, prompt-pay candidates,
// payer rows and the summary; and the next-step advice of one item.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/codes/carc.hpp"
#include "core/engine/analysis_run.hpp"
#include "core/engine/calendar.hpp"

namespace quorvial::engine {
namespace detail {
namespace {

// Views into the run's lines and sources and the code table, which outlive
// the step; only the code is made here.
struct PatternEntry {
  // Payer and code together form the grouping key in findPatterns; the claim id serves only to
  // list each claim once per pattern.
  std::string_view claimId;
  std::string_view payer;
  std::string code;
  std::string_view title;
  // Holds the line's first remark and no later one; unset when the line has no remarks.
  std::optional<std::string_view> remark;
  // May be empty. An empty value can't win in topValue, yet its entry still counts towards the
  // group size.
  std::string_view npi;
  std::string_view cpt;
  Cents impact = 0;
};

// The length test comes first because the size subtraction is unsigned and would wrap round for a
// string shorter than the suffix.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The value held by the most entries (ties go to the first seen), and its count.
template <typename Get>
std::pair<std::string_view, int> topValue(const std::vector<const PatternEntry*>& entries,
                                          Get get) {
  // A vector with a linear search keeps the values in first-seen order, which the tie rule relies
  // on; an unordered map would make the winner of a tie arbitrary.
  std::vector<std::pair<std::string_view, int>> counts;
  for (const PatternEntry* e : entries) {
    const std::string_view v = get(*e);
    // Empty values are left out of the counts but not out of the caller's group size, so they
    // lower the winner's share: 2 equal NPIs among 5 entries give 0.4 even when the other 3 are
    // blank.
    if (v.empty()) continue;
    auto it =
        std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == v; });
    if (it == counts.end())
      counts.emplace_back(v, 1);
    else
      ++it->second;
  }
  // The strict comparison below lets a later value win only with a higher count. If every value
  // was empty the result stays at count 0, which fails the caller's minimum of 2.
  std::pair<std::string_view, int> best{"", 0};
  for (const auto& c : counts)
    if (c.second > best.second) best = c;
  return best;
}

// The tests run from the most telling cause to the least. A shared NPI decides the text whatever
// the code is, then the two made-up codes, then the CARC endings, then a general text. The value
// is quoted only for the NPI and CPT dimensions; for payer_code it is just the code.
std::string hintFor(const std::string& code, const std::string& dimension,
                    const std::string& value) {
  bool cpt = dimension == "cpt";
  if (dimension == "rendering_npi")
    return "Multiple lines share Rendering NPI " + value +
           " \xE2\x80\x94 verify clinician credentialing, taxonomy code, and payer enrollment.";
  if (code == "DOWNCODE")
    return "Repeated level-of-care reductions on " +
           (cpt ? "CPT " + value : std::string("this payer")) +
           " \xE2\x80\x94 batch-submit MDM/time clinical notes for appeal.";
  if (code == "CO-45-ZERO")
    return "Multiple $0 CO-45 write-offs \xE2\x80\x94 likely a payer fee-schedule load or contract "
           "mapping error; escalate to provider relations.";
  // The dash is part of each suffix, so the whole CARC must match under any group: CO-16 and PI-16
  // both pass, while CO-116 doesn't.
  if (endsWith(code, "-16") || endsWith(code, "-97") || endsWith(code, "-4"))
    return "Repeated coding/claim-data denials" + (cpt ? " on CPT " + value : std::string()) +
           " \xE2\x80\x94 check PM claim scrubbing rules, modifiers, and POS.";
  if (endsWith(code, "-197"))
    return "Repeated missing-authorization denials" + (cpt ? " on CPT " + value : std::string()) +
           " \xE2\x80\x94 audit prior-auth workflow before scheduling.";
  return "Systemic pattern across " + (cpt ? "CPT " + value : std::string("multiple claims")) +
         " \xE2\x80\x94 fix the root workflow before rebilling individually.";
}

}  // namespace

// Works in four passes: turn lines into entries, group them by payer and code, narrow each group
// to a dominant NPI or CPT, then rank and cut the list. It needs the line classes, the sources and
// the recoverable amounts to be filled in already, and it replaces any earlier pattern list.
void findPatterns(Run& run) {
  std::vector<PatternEntry> entries;
  // Sized once for the lines that can make an entry.
  entries.reserve(static_cast<std::size_t>(
      std::count_if(run.result.lines.begin(), run.result.lines.end(), [](const AnalysedLine& l) {
        // These must be the same classes that the loop below handles. The count is an upper bound,
        // as a denial without a usable adjustment makes no entry.
        return l.cls == LineClass::downcode || l.cls == LineClass::co45_zero ||
               l.cls == LineClass::denial || l.cls == LineClass::partial_denial;
      })));
  // Lines and sources are parallel: index i must mean the same service line in both.
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) {
    const AnalysedLine& l = run.result.lines[i];
    const LineSource& source = run.sources[i];
    PatternEntry e{l.claimId, l.payer, "", "", std::nullopt, source.renderingNpi, l.procedure, 0};
    if (!l.remarks.empty()) e.remark = l.remarks.front();
    if (l.cls == LineClass::downcode) {
      e.code = "DOWNCODE";
      e.title = "Level-of-care downcoding";
      // A line without a recoverable amount still counts as a member of its pattern but adds
      // nothing to the impact.
      e.impact = source.itemRecoverable.value_or(0);
    } else if (l.cls == LineClass::co45_zero) {
      e.code = "CO-45-ZERO";
      e.title = "Whole-line CO-45 zero-pay";
      e.impact = source.itemRecoverable.value_or(0);
    } else if (l.cls == LineClass::denial || l.cls == LineClass::partial_denial) {
      // A denial is keyed by its first denial adjustment, else by its first adjustment in the
      // nonPr list. With neither there is no code to group by, so the line is dropped.
      Adjustments denials = run.adjustments(source.denials);
      Adjustments nonPr = run.adjustments(source.nonPr);
      const readers::Adjustment* keyAdj = !denials.empty() ? denials.front()
                                          : !nonPr.empty() ? nonPr.front()
                                                           : nullptr;
      if (keyAdj == nullptr) continue;
      const bool anyDenial = !denials.empty();
      Cents denied = 0;
      // All denial adjustments count towards the impact although only the first gives the code:
      // 5000 and 2000 cents under two codes become one entry of 7000 cents under the first code.
      for (const readers::Adjustment* a : denials) denied += a->amount;
      // The group is kept in the code, so CO-97 and PI-97 from one payer form separate patterns.
      e.code = std::string(keyAdj->group()) + "-" + std::string(keyAdj->carc());
      const codes::CarcEntry* entry = codes::carcLookup(keyAdj->carc());
      e.title = entry != nullptr ? std::string_view(entry->title) : "Adjustment code";
      // In the fallback case the impact is the amount of that one adjustment, not the sum of the
      // list.
      e.impact = anyDenial ? denied : keyAdj->amount;
    } else {
      continue;
    }
    entries.push_back(std::move(e));
  }

  // Keeps the keys in first-seen order, which the unordered map can't give. The stable sort at the
  // end then makes the order of equal patterns repeatable.
  std::vector<std::string> groupOrder;
  std::unordered_map<std::string, std::vector<const PatternEntry*>> groups;
  std::string k;
  for (const PatternEntry& e : entries) {
    // The same buffer is refilled for each entry; the map and groupOrder take their own copies of
    // it.
    k.assign(e.payer).append(1, '|').append(e.code);
    auto it = groups.find(k);
    if (it == groups.end()) {
      it = groups.try_emplace(k).first;
      groupOrder.push_back(k);
    }
    // These pointers lead into entries, so nothing may be added to that vector from here on: a
    // reallocation would leave them dangling.
    it->second.push_back(&e);
  }

  std::vector<SystemicPattern> patterns;
  for (const std::string& k : groupOrder) {
    const auto& group = groups[k];
    // A single entry is no pattern. Groups of two or more are reported even when no NPI or CPT
    // stands out.
    if (group.size() < 2) continue;
    // A double, so that the shares below are true fractions; with integers 2 / 3 would be 0 and
    // fail the 0.6 test.
    double size = static_cast<double>(group.size());
    auto npi = topValue(group, [](const PatternEntry& e) { return e.npi; });
    // The "(claim)" placeholder is counted as empty, since it names no procedure and must not
    // become the dominant CPT.
    auto cpt = topValue(group, [](const PatternEntry& e) {
      return e.cpt == "(claim)" ? std::string_view() : e.cpt;
    });
    // The starting point is the whole group under its payer and code; it stands unless one of the
    // two tests below narrows it.
    std::string dimension = "payer_code", value = group.front()->code;
    std::vector<const PatternEntry*> members = group;
    // Rebuilds members from the full group, keeping just the entries with the winning value. The
    // pattern's count, impact and claims then cover those entries alone, and the rest of the group
    // is not reported elsewhere.
    auto narrow = [&](const std::string& dim, std::string_view v, auto get) {
      dimension = dim;
      value = v;
      members.clear();
      for (const PatternEntry* e : group)
        if (get(*e) == v) members.push_back(e);
    };
    // The NPI is tested first, so it wins when both qualify. A value needs at least two entries
    // and 60% of the group: 3 of 5 passes, 2 of 4 doesn't, and 2 of 3 does at about 0.67.
    if (npi.second >= 2 && npi.second / size >= 0.6)
      narrow("rendering_npi", npi.first, [](const PatternEntry& e) { return e.npi; });
    else if (cpt.second >= 2 && cpt.second / size >= 0.6)
      narrow("cpt", cpt.first, [](const PatternEntry& e) { return e.cpt; });

    SystemicPattern p;
    // Each group yields at most one pattern and the key is part of the id, so ids don't repeat
    // within a run. A narrowed one has the shape "sys:PAYER|CO-97:cpt:99213".
    p.id = "sys:" + k + ":" + dimension + ":" + value;
    p.payer = group.front()->payer;
    p.code = group.front()->code;
    p.carcTitle = group.front()->title;
    // Takes the first remark among the narrowed members, so it can't come from an entry that the
    // pattern leaves out.
    for (const PatternEntry* e : members)
      if (e->remark) {
        p.rarc = std::string(*e->remark);
        break;
      }
    p.dimension = dimension;
    p.dimensionValue = value;
    p.count = static_cast<int>(members.size());
    // Count and impact are per line, while claim ids are listed once: two denied lines of one
    // claim give a count of 2 and one id. The ids keep the order of their first appearance.
    std::unordered_set<std::string_view> seenClaims;
    for (const PatternEntry* e : members) {
      p.totalImpact += e->impact;
      if (seenClaims.insert(e->claimId).second) p.claimIds.emplace_back(e->claimId);
    }
    // A downcode pattern filters by its CPT when it has one and by the word "Billed" otherwise.
    // CO-45-ZERO becomes plain CO-45, because the -ZERO ending is made up in this step and is no
    // adjustment code.
    p.filterQuery = p.code == "DOWNCODE"     ? (dimension == "cpt" ? value : "Billed")
                    : p.code == "CO-45-ZERO" ? "CO-45"
                                             : p.code;
    p.hint = hintFor(p.code, dimension, value);
    patterns.push_back(std::move(p));
  }
  // Largest impact first, then the higher count; remaining ties keep the first-seen order.
  std::stable_sort(patterns.begin(), patterns.end(),
                   [](const SystemicPattern& a, const SystemicPattern& b) {
                     if (a.totalImpact != b.totalImpact) return a.totalImpact > b.totalImpact;
                     return a.count > b.count;
                   });
  // The cut must follow the sort, so that the eight patterns kept are those with the largest
  // impact.
  if (patterns.size() > 8) patterns.resize(8);
  run.result.systemicPatterns = std::move(patterns);
}

// Collects paid claims that took long to pay and show no interest. Evidence of interest is looked
// for at two levels: on the payment, which rules out all its claims, and on the claim itself.
void findPromptPay(Run& run) {
  auto& out = run.result.promptPayCandidates;
  for (const readers::Payment* payment : run.payments) {
    if (payment->paymentDate.empty()) continue;
    bool interestPaid = false;
    // In an 835 a negative PLB amount adds to the payment, so a negative L6 means interest was
    // paid. It isn't tied to a claim here, so one such entry anywhere in the payment excludes the
    // whole payment.
    for (const readers::PlbRecord& plb : payment->plbs)
      for (const readers::PlbAdjustment& a : plb.adjustments)
        interestPaid = interestPaid || (a.reason == "L6" && a.amount < 0);
    if (interestPaid) continue;
    for (const readers::RemitClaim& claim : payment->claims) {
      // Status 22 is the reversal of an earlier payment, not a payment of its own. Without a
      // received date there is no elapsed time to measure.
      if (claim.status == "22" || claim.paid <= 0 || claim.receivedDate.empty()) continue;
      if (claim.interestAmount() && *claim.interestAmount() > 0) continue;
      int days = daysBetween(claim.receivedDate, payment->paymentDate);
      // Keeps 46 to 730 days, both included: a claim paid on day 45 is left out.
      if (days <= 45 || days > 730) continue;
      out.push_back(PromptPayCandidate{claim.id, payment->id, payerDisplay(*payment), claim.pcn,
                                       claim.receivedDate, payment->paymentDate, days, claim.paid});
    }
  }
  // Longest wait first, and the larger payment first among equal waits.
  std::stable_sort(out.begin(), out.end(),
                   [](const PromptPayCandidate& a, const PromptPayCandidate& b) {
                     if (a.daysElapsed != b.daysElapsed) return a.daysElapsed > b.daysElapsed;
                     return a.paid > b.paid;
                   });
}

// Every amount read is exact on the page, but the totals add up every loaded
// file: a few implausible amounts can pass 2^53 cents, where the page would
// show the sum rounded (and past 64 bits it would wrap round). Such a total
// is refused with a message instead of being shown wrong.
void addExact(Cents& sum, Cents amount) {
  // When the addition overflows, the first test already ends the condition, so the wrapped value
  // in out is never compared or stored.
  Cents out = 0;
  if (__builtin_add_overflow(sum, amount, &out) || out > money::kMaxExactCents ||
      out < -money::kMaxExactCents)
    throw TotalsOutOfRangeError();
  // Assigned only after every check has passed, so a refused addition leaves the total as it was.
  sum = out;
}

// Fills the payer rows from payments, then lines, then items, and builds the summary from them. It
// must run after the items and line classes are final. It adds to what the result already holds,
// so it must run once on fresh totals; an amount out of range ends it with an exception.
void buildTotals(Run& run, const AnalysisInput& input) {
  AnalysisResult& r = run.result;
  std::vector<PayerRow>& rows = r.payers;
  // By the payer's display text, a view of the records as the lines' payers are.
  std::unordered_map<std::string_view, std::size_t> rowOf;
  // Gives an index rather than a reference, because adding a row can move the whole vector. A
  // payer first met on a line or an item gets a row too, with its payment figures at zero.
  auto rowIndex = [&](std::string_view payer) {
    auto [it, inserted] = rowOf.try_emplace(payer, rows.size());
    if (inserted) rows.push_back(PayerRow{std::string(payer)});
    return it->second;
  };
  // The reference holds only until the next row is added, so it must not be kept across another
  // lookup.
  auto row = [&](std::string_view payer) -> PayerRow& { return rows[rowIndex(payer)]; };
  for (const readers::Payment* p : run.payments) {
    PayerRow& pr = row(payerDisplayView(*p));
    pr.payments += 1;
    pr.claims += static_cast<int>(p->claims.size());
    for (const readers::RemitClaim& c : p->claims) addExact(pr.billed, c.charge);
    addExact(pr.paid, p->totals.sumClaimPaid);
    addExact(pr.plb, p->totals.sumPlb);
    // A debit payment takes money back, so its amount lowers the deposits.
    addExact(pr.deposits, p->creditDebit == "D" ? -p->amount : p->amount);
  }
  // Lines come grouped by payment, so most share the previous one's payer.
  bool any = false;
  std::string_view lastPayer;
  std::size_t lastRow = 0;
  for (const AnalysedLine& l : r.lines) {
    // The flag is needed because an empty payer name equals the initial lastPayer; without it a
    // first line with no payer would be booked to row 0 unchecked.
    if (!any || lastPayer != l.payer) {
      any = true, lastPayer = l.payer;
      lastRow = rowIndex(l.payer);
    }
    PayerRow& pr = rows[lastRow];
    addExact(pr.patientResp, l.patientResp);
    // CARC 45 counts under every group except PR, where the amount is the patient's to pay and not
    // a write-off.
    for (const readers::Adjustment& a : l.adjustments)
      if (a.carc() == "45" && a.group() != "PR") addExact(pr.co45, a.amount);
  }
  AnalysisSummary& s = r.summary;
  // Items come grouped by payer less often, but runs of one payer are common.
  any = false;
  for (const WorkItem& item : r.items) {
    if (!any || lastPayer != item.payer) {
      any = true, lastPayer = item.payer;
      lastRow = rowIndex(item.payer);
    }
    addExact(rows[lastRow].recoverable, item.recoverable);
    addExact(s.recoverable, item.recoverable);
    // A subset of the recoverable total just added, not a further amount: a 3000-cent downcode
    // raises both figures by 3000.
    if (item.type == ItemType::underpayment || item.type == ItemType::downcode ||
        item.type == ItemType::co45_zero)
      addExact(s.suspectedUnderpaid, item.recoverable);
  }
  // Sorting moves the rows, so every index in rowOf and lastRow is stale afterwards; no lookup by
  // payer may follow.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PayerRow& a, const PayerRow& b) { return a.paid > b.paid; });

  s.files = static_cast<int>(input.remitFiles.size());
  s.payments = static_cast<int>(run.payments.size());
  for (const readers::Payment* p : run.payments) {
    s.claims += static_cast<int>(p->claims.size());
    if (!p->totals.balanced) ++s.unbalancedPayments;
    s.issues += static_cast<int>(p->issues.size());
  }
  s.serviceLines = static_cast<int>(r.lines.size());
  // The summary sums the finished rows, so it agrees with the payer table. Recoverable is missing
  // here because the item loop has already added it; adding the rows again would double it.
  for (const PayerRow& pr : rows) {
    addExact(s.billed, pr.billed);
    addExact(s.paid, pr.paid);
    addExact(s.plb, pr.plb);
    addExact(s.deposits, pr.deposits);
    addExact(s.patientResp, pr.patientResp);
    addExact(s.co45, pr.co45);
  }
  s.acksLoaded = static_cast<int>(run.options->acks.size());
  // Issues are counted from three places: the payments above, then the remittance files and the
  // submission files themselves.
  for (const readers::RemitFile* f : input.remitFiles)
    s.issues += static_cast<int>(f->issues.size());
  for (const readers::SubmissionFile* f : input.submissionFiles)
    s.issues += static_cast<int>(f->issues.size());
  // The class value is used directly as an index, so byClass must have a slot for every LineClass
  // value.
  for (const AnalysedLine& l : r.lines) ++s.byClass[static_cast<std::size_t>(l.cls)];
}

}  // namespace detail

namespace {

// A follow-up item's next step depends on whether the payer acknowledged it.
std::string followUpAdvice(const WorkItem& item) {
  // One code with a listed prefix is enough. Only the start is compared, so any text after the
  // status category still counts.
  bool payerHasIt = false;
  for (const std::string& c : item.codes)
    for (const char* prefix : {"277CA-A0", "277CA-A1", "277CA-A2", "277CA-A5"})
      payerHasIt = payerHasIt || c.rfind(prefix, 0) == 0;
  // No known deadline counts as not passed, and neither does a deadline of today (0 days left).
  bool deadlinePassed = item.daysLeft && *item.daysLeft < 0;
  if (payerHasIt && !deadlinePassed)
    return "The payer has the claim. Request status (276/277 or payer portal) and escalate if it "
           "is past the prompt-pay window.";
  // Acknowledged, but the filing deadline has passed: an item that is not
  // expired was received in time, so the acknowledgement is the proof.
  if (payerHasIt && !item.expired)
    return "The payer acknowledged this claim inside the filing limit. Request status and, if "
           "denied CO-29, appeal with the 277CA as proof.";
  // Reached with or without an acknowledgement: an acknowledged item that is past its deadline and
  // marked expired ends here too.
  if (item.expired)
    return "Timely filing window passed. Load the clearinghouse 999/277CA files to look for "
           "acceptance proof \xE2\x80\x94 appeal only if you have proof of timely submission.";
  return "Check claim status (276/277 or payer portal). Load the clearinghouse 277CA to see "
         "whether the payer accepted it; if not on file, resubmit.";
}

}  // namespace

// Most types map to one fixed text. Ghost AR depends on acknowledgements and deadlines, PLB on the
// recoverable amount, and denials on the item's codes, which are searched after the switch.
std::string nextStepAdvice(const WorkItem& item) {
  switch (item.type) {
    case ItemType::cob_followup:
      return "Verify crossover receipt with the secondary payer; if not auto-forwarded, submit "
             "with the primary EOB.";
    case ItemType::front_end_reject:
      return "Fix the rejected field (see the 277CA/999 reason), then resubmit as a new original "
             "claim (frequency 1) \xE2\x80\x94 a rejected claim was never on file with the payer.";
    case ItemType::ghost_ar:
      return followUpAdvice(item);
    case ItemType::underpayment:
      return "Compare to your contract rate or MPFS calculation; if confirmed, request "
             "reprocessing at the expected rate.";
    case ItemType::downcode:
      return "Pull the clinical note; if MDM or documented time supports the billed level, "
             "appeal with documentation.";
    case ItemType::co45_zero:
      return "Call provider relations: a full-line CO-45 with $0 paid usually means a fee "
             "schedule or credentialing load error.";
    case ItemType::plb:
      return item.recoverable > 0
                 ? "Dispute this PLB offset: demand the exact claim ICN/FCN and verify "
                   "compliance with your contractual lookback window."
                 : "Match the referenced claim and confirm the takeback is valid and within the "
                   "lookback window.";
    case ItemType::denial:
    case ItemType::partial_denial:
      break;
  }
  // Denials: the action of the first adjustment code the table knows.
  for (const std::string& c : item.codes) {
    // The CARC is the piece between the first and second dash: "CO-97" gives "97" and "CO-45-ZERO"
    // gives "45". Codes with no dash or a leading one have no group before it and are passed over.
    std::size_t dash = c.find('-');
    if (dash == std::string::npos || dash == 0) continue;
    std::size_t next = c.find('-', dash + 1);
    std::string_view second = std::string_view(c).substr(
        dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1);
    if (const codes::CarcEntry* entry = codes::carcLookup(second)) {
      // An action written for the code itself is preferred to the general guidance of its
      // category. The search ends at the first known code either way.
      if (entry->action) return *entry->action;
      return codes::categoryGuidance(entry->category);
    }
  }
  return "Review the remark codes and decide whether to appeal or correct.";
}

}  // namespace quorvial::engine
