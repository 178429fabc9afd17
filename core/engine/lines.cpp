// Steps 5 to 7 of the analysis: the analysed lines, the historical baselines
// and payer ratios, and the class of every line with its work item.
#include <algorithm>
#include <unordered_map>

#include "core/codes/carc.hpp"
#include "core/engine/analysis_run.hpp"
#include "core/engine/pricing.hpp"
#include "core/engine/reasons.hpp"
#include "core/engine/scoring.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine::detail {

namespace {

bool hasReason(const LineAdjustments& adjustments, std::string_view reason) {
  for (const Adjustment& a : adjustments)
    if (a.carc() == reason) return true;
  return false;
}

Cents tolerance(Cents price) {
  return std::max<Cents>(scoring::kToleranceFloorCents,
                         roundedCents(static_cast<double>(price) * scoring::kToleranceShare));
}

// The line a claim without service lines stands for. It is not kept: the
// analysed line views none of its texts (see fillLine).
readers::ServiceLine claimLevelLine(const readers::RemitClaim& claim) {
  readers::ServiceLine l;
  l.id = claim.id + ":l0";
  l.procedure = "(claim)";
  l.charge = claim.charge;
  l.paid = claim.paid;
  l.units = "1";
  l.serviceDate = claim.statementFrom;
  l.serviceDateEnd = claim.statementTo;
  return l;
}

// One analysed line from a remitted line, its adjustments already in place.
// Its texts view the records; a claim-level line (`claimLevel`, `l` made by
// claimLevelLine) has an id of its own and the claim's dates.
void fillLine(AnalysedLine& a, const readers::Payment& payment, const TextRef& payer,
              const readers::RemitClaim& claim, const TextRef& patient,
              const readers::ServiceLine& l, bool claimLevel) {
  if (claimLevel) {
    a.id = TextRef(std::string(l.id));
    a.procedure = "(claim)";
  } else {
    a.id = TextRef::view(l.id);
    a.procedure = TextRef::view(l.procedure);
    a.originalProcedure = TextRef::view(l.originalProcedure());
  }
  a.paymentId = TextRef::view(payment.id);
  a.claimId = TextRef::view(claim.id);
  a.claim = &claim;
  a.payer = payer;
  a.pcn = TextRef::view(claim.pcn);
  a.claimStatus = TextRef::view(claim.status);
  a.patientKey = patient;
  a.modifiers = l.modifiers;
  a.serviceDate =
      TextRef::view(claimLevel || l.serviceDate.empty() ? std::string_view(claim.statementFrom)
                                                        : std::string_view(l.serviceDate));
  a.charge = l.charge;
  a.paid = l.paid;
  if (l.allowed) {
    a.allowed = *l.allowed;
    a.allowedSource = "B6";
  } else {
    Cents nonPr = 0;
    for (const Adjustment& adj : a.adjustments)
      if (!isPr(adj)) nonPr += adj.amount;
    a.allowed = l.charge - nonPr;
    a.allowedSource = "derived";
  }
  for (const Adjustment& adj : a.adjustments)
    if (isPr(adj)) a.patientResp += adj.amount;
  // Most lines have none, or only the line's or only the claim's.
  if (claim.remarks.empty()) {
    a.remarks = l.remarks;
  } else if (l.remarks.empty()) {
    a.remarks = claim.remarks;
  } else {
    a.remarks = l.remarks;
    for (std::string_view remark : claim.remarks) a.remarks.push_back(remark);
  }
}

// The line's adjustments that `keep` accepts, as a range of the pool.
template <typename Keep>
PoolRange pooled(Run& run, const LineAdjustments& adjustments, Keep keep) {
  PoolRange range{static_cast<std::uint32_t>(run.adjustmentPool.size()), 0};
  for (const Adjustment& a : adjustments)
    if (keep(a)) run.adjustmentPool.push_back(&a);
  range.end = static_cast<std::uint32_t>(run.adjustmentPool.size());
  return range;
}

// Sorts a line's adjustments by the kinds classification asks about, once:
// they depend on the line only, not on the options.
void sortAdjustments(Run& run, LineSource& source, const AnalysedLine& line) {
  const LineAdjustments& all = line.adjustments;
  source.nonPr = pooled(run, all, [](const Adjustment& a) { return !isPr(a); });
  source.pr = pooled(run, all, [](const Adjustment& a) { return isPr(a); });
  source.co45 = pooled(run, all, [](const Adjustment& a) { return a.carc() == "45" && !isPr(a); });
  source.denials = pooled(run, all, [](const Adjustment& a) { return isDenialAdjustment(a); });
  for (const Adjustment* a : run.adjustments(source.co45)) source.co45Sum += a->amount;
  source.has186 = hasReason(all, "186");
}

}  // namespace

void buildLines(Run& run) {
  // Sized once: growing lists of a practice's lines moves each line many times.
  std::size_t count = 0;
  for (const readers::Payment* payment : run.payments)
    for (const readers::RemitClaim& claim : payment->claims)
      count += std::max<std::size_t>(1, claim.serviceLines.size());
  run.result.lines.reserve(count);
  run.sources.reserve(count);
  std::size_t claimIndex = 0;
  // Claims of many lines pair theirs through an index, kept for every
  // remitted claim paired with the same submitted one.
  std::unordered_map<const readers::SubmittedClaim*, SubmittedLineMatcher> indexed;
  // A line's baseline keys, written here and numbered the first time seen.
  std::string key;
  std::vector<std::string_view> modifiers;
  std::string patientText;  // a claim's patient key, before its lines share a copy
  // The claims of one patient share one text of the key, its chars viewed here.
  std::unordered_map<std::string_view, TextRef, KeyHash> patients;
  auto keyNumber = [&run](std::string_view text) {
    if (auto found = run.lineKeyNumbers.find(text); found != run.lineKeyNumbers.end())
      return found->second;
    const auto number = static_cast<std::int32_t>(run.lineKeys.size());
    run.lineKeyNumbers.emplace(run.lineKeys.emplace_back(text), number);
    return number;
  };
  for (const readers::Payment* payment : run.payments) {
    const TextRef payer = TextRef::view(payerDisplayView(*payment));
    const std::string upperPayer = text::toUpper(payer);
    for (const readers::RemitClaim& claim : payment->claims) {
      const std::int32_t paired = run.pairing[claimIndex++];
      const readers::SubmittedClaim* submitted = paired >= 0 ? run.submitted[paired] : nullptr;
      std::uint64_t used = 0;  // scanned claims have fewer than 64 lines
      SubmittedLineMatcher* matcher = nullptr;
      if (submitted != nullptr && SubmittedLineMatcher::indexed(*submitted)) {
        matcher = &indexed.try_emplace(submitted, *submitted).first->second;
        matcher->reset();
      }
      // One text for all of the claim's lines, and the patient's other claims.
      patientText.clear();
      appendPatientKey(patientText, claim.patient.last, claim.patient.first);
      auto known = patients.find(patientText);
      if (known == patients.end()) {
        TextRef own(patientText);
        const std::string_view chars = own;
        known = patients.emplace(chars, std::move(own)).first;
      }
      const TextRef& patient = known->second;
      // Each line is built where it stays: moving a line and its source
      // into the lists would copy every short string of both.
      auto add = [&](const readers::ServiceLine& l, bool withClaimAdjustments, bool claimLevel) {
        AnalysedLine& a = run.result.lines.emplace_back();
        // A view of the record's list where the line's adjustments are one
        // list of the records: copied only where a line joins its claim's.
        const std::span<const Adjustment> own(l.adjustments.data(), l.adjustments.size());
        const std::span<const Adjustment> claims(claim.adjustments.data(),
                                                 claim.adjustments.size());
        const bool withClaim = withClaimAdjustments && !claims.empty();
        if (withClaim && !own.empty()) {
          std::vector<Adjustment> joined;
          joined.reserve(own.size() + claims.size());
          joined.assign(own.begin(), own.end());
          joined.insert(joined.end(), claims.begin(), claims.end());
          a.adjustments = LineAdjustments(std::move(joined));
        } else if (withClaim) {
          a.adjustments = LineAdjustments::view(claims);
        } else if (!own.empty()) {
          a.adjustments = LineAdjustments::view(own);
        }
        fillLine(a, *payment, payer, claim, patient, l, claimLevel);
        if (submitted != nullptr)
          if (const auto* s = matcher ? matcher->match(l) : matchSubmittedLine(*submitted, l, used))
            a.submittedProcedure = TextRef::view(s->procedure);
        LineSource& source = run.sources.emplace_back();
        source.payment = payment;
        source.claim = &claim;
        // A claim-level line has none of its own: the view is always into a record.
        source.renderingNpi = l.renderingNpi().empty() ? std::string_view(claim.renderingNpi)
                                                       : std::string_view(l.renderingNpi());
        modifiers.assign(a.modifiers.begin(), a.modifiers.end());
        const std::size_t bare = writeBaselineKey(key, upperPayer, a.procedure, modifiers);
        source.baselineKey = keyNumber(key);
        // Without modifiers the two keys are one text.
        source.bareKey = bare == key.size() ? source.baselineKey
                                            : keyNumber(std::string_view(key).substr(0, bare));
        source.submitted = submitted;
      };
      if (claim.serviceLines.empty()) {
        // Its adjustments are the claim's own.
        add(claimLevelLine(claim), true, true);
        continue;
      }
      // Claim-level adjustments belong to the line only when there is one.
      const bool single = claim.serviceLines.size() == 1;
      for (const readers::ServiceLine& l : claim.serviceLines) add(l, single, false);
    }
  }
  // The pool points into the lines' adjustments: the records' lists, or
  // lists of the lines' own that stay where they are as the lines move.
  for (std::size_t i = 0; i < run.result.lines.size(); ++i)
    sortAdjustments(run, run.sources[i], run.result.lines[i]);
}

// The samples depend only on the lines, so every candidate baseline is
// worked out once, when the lines are built; a run keeps those with enough
// samples.
void learnSamples(Run& run) {
  std::unordered_map<std::string_view, std::vector<double>> ratios;
  std::string_view ratioPayerText;  // the last line's payer, and its list
  std::vector<double>* ratioPayer = nullptr;
  std::vector<std::vector<Cents>> samples;
  run.candidateOfKey.assign(run.lineKeys.size(), -1);
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) {
    const AnalysedLine& l = run.result.lines[i];
    if (l.claimStatus == "22") continue;
    if (l.paid > 0 && l.allowed > 0 && l.procedure != "(claim)" && !run.sources[i].has186 &&
        (l.originalProcedure.empty() || l.originalProcedure == l.procedure)) {
      const std::int32_t k = run.sources[i].baselineKey;
      std::int32_t& candidate = run.candidateOfKey[static_cast<std::size_t>(k)];
      if (candidate < 0) {
        candidate = static_cast<std::int32_t>(samples.size());
        const std::string& text = run.lineKeys[static_cast<std::size_t>(k)];
        run.candidateOf.emplace(text, samples.size());
        samples.emplace_back();
        run.candidates.emplace_back().key = text;
      }
      samples[static_cast<std::size_t>(candidate)].push_back(l.allowed);
    }
    if (l.paid > 0 && l.charge > 0 && l.allowed > 0) {
      // The lines of a payment view one payer text: hashed once for them.
      if (ratioPayer == nullptr || l.payer.data() != ratioPayerText.data() ||
          l.payer.size() != ratioPayerText.size()) {
        ratioPayerText = l.payer;
        ratioPayer = &ratios[ratioPayerText];
      }
      ratioPayer->push_back(static_cast<double>(l.allowed) / static_cast<double>(l.charge));
    }
  }
  for (std::size_t c = 0; c < run.candidates.size(); ++c) {
    Baseline& b = run.candidates[c];
    std::vector<Cents>& values = samples[c];
    const std::string& k = b.key;
    std::size_t bar1 = k.find('|');
    std::size_t bar2 = k.find('|', bar1 + 1);
    b.payer = k.substr(0, bar1);
    b.procedure = k.substr(bar1 + 1, bar2 - bar1 - 1);
    b.modifiers = k.substr(bar2 + 1);
    b.n = static_cast<int>(values.size());
    // Mode: the most frequent amount, when it occurs twice or more and no
    // other amount occurs as often; sorted, equal amounts stand together.
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    std::size_t top = 0, atTop = 0;
    Cents topValue = 0;
    for (std::size_t from = 0, to = 0; from < n; from = to) {
      while (to < n && values[to] == values[from]) ++to;
      const std::size_t count = to - from;
      if (count > top) {
        top = count, atTop = 1, topValue = values[from];
      } else if (count == top) {
        ++atTop;
      }
    }
    if (top >= 2 && atTop == 1) b.mode = topValue;
    b.median = n % 2 == 1 ? values[n / 2]
                          : roundedCents((static_cast<double>(values[n / 2 - 1]) +
                                          static_cast<double>(values[n / 2])) /
                                         2);
    b.baseline = b.mode ? *b.mode : b.median;
    b.method = b.mode ? "mode" : "median";
    run.candidateRuleLabels.emplace_back(reasons::baselineRuleLabel(b.method, b.n));
  }
  run.candidateReasonTails.resize(run.candidates.size());
  for (auto& [payer, list] : ratios) {
    if (list.size() < 3) continue;
    // The middle of the sorted ratios (every one finite: both amounts are
    // positive), found without sorting them all.
    auto middle = list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2);
    std::nth_element(list.begin(), middle, list.end());
    run.payerRatios[payer] = *middle;
  }
  // Every run asks for each line's baselines and payer ratio: they are
  // looked up here once, by position.
  std::string_view lastPayer;
  const double* lastRatio = nullptr;
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) {
    LineSource& source = run.sources[i];
    source.baselineCandidate = run.candidateOfKey[static_cast<std::size_t>(source.baselineKey)];
    source.bareCandidate = run.candidateOfKey[static_cast<std::size_t>(source.bareKey)];
    const std::string_view payer = run.result.lines[i].payer;
    if (i == 0 || payer.data() != lastPayer.data() || payer.size() != lastPayer.size()) {
      auto ratio = run.payerRatios.find(payer);
      lastPayer = payer;
      lastRatio = ratio == run.payerRatios.end() ? nullptr : &ratio->second;
    }
    source.payerRatio = lastRatio;
  }
}

void learnBaselines(Run& run) {
  for (const Baseline& b : run.candidates)
    if (run.counts(b)) run.result.baselines.push_back(b);
  std::stable_sort(run.result.baselines.begin(), run.result.baselines.end(),
                   [](const Baseline& a, const Baseline& b) { return a.n > b.n; });
}

namespace {

// One line under classification: the rules below read it and, when one
// applies, set its class and reason and return its work item (if it makes one).
struct Classifying {
  Run& run;
  std::size_t index;
  AnalysedLine& line;
  const LineSource& source;
  std::string_view billed;  // SVC06, else the paired submitted code

  Adjustments nonPr() const { return run.adjustments(source.nonPr); }
  Adjustments pr() const { return run.adjustments(source.pr); }
  Adjustments co45() const { return run.adjustments(source.co45); }
  Adjustments denials() const { return run.adjustments(source.denials); }
  std::string_view filing() const { return source.claim->filingIndicator; }

  std::optional<ExpectedAllowed> expectation(std::string_view code) const {
    const bool own = code == line.procedure;
    return run.resolveExpectedAllowed(line.payer, filing(), code, line.modifiers, line.charge,
                                      line.serviceDate, own ? &source : nullptr);
  }

  void set(LineClass cls, std::string reason) {
    line.cls = cls;
    line.reason = std::move(reason);
  }
};

using Found = std::optional<LineItem>;

std::optional<Cents> amountOf(const std::optional<ExpectedAllowed>& e) {
  return e ? std::optional<Cents>(e->allowed) : std::nullopt;
}

// An item that rests on an expectation: its label and tier, when there is one.
LineItem expectedItem(ItemType type, Cents atStake, const std::optional<ExpectedAllowed>& e,
                      Adjustments restingOn) {
  return LineItem{type,
                  atStake,
                  amountOf(e),
                  restingOn,
                  e ? e->label : std::nullopt,
                  e ? e->tier : EvidenceTier::era_code};
}

// Rule 1: a reversal makes no item.
bool reversal(Classifying& c) {
  if (c.line.claimStatus != "22") return false;
  c.set(LineClass::reversal, reasons::reversal());
  return true;
}

// Rule 2: processed and forwarded to a secondary payer.
Found forwarded(Classifying& c) {
  const std::string_view status = c.line.claimStatus;
  if (status != "19" && status != "20" && status != "21") return std::nullopt;
  c.set(LineClass::cob, reasons::forwarded(c.source.claim->crossoverPayer()));
  return LineItem{ItemType::cob_followup, 0, std::nullopt, c.pr(), "COB secondary follow-up",
                  EvidenceTier::era_code};
}

// Rule 3: the paid code differs from the billed one, or a 186 adjustment says so.
Found downcode(Classifying& c) {
  const AnalysedLine& l = c.line;
  const bool changed = !c.billed.empty() && l.procedure != "(claim)" && c.billed != l.procedure;
  if (!changed && !c.source.has186) return std::nullopt;
  c.set(LineClass::downcode,
        reasons::downcode({c.billed, l.procedure,
                           !c.billed.empty() && isLowerLevel(l.procedure, c.billed),
                           c.source.has186}));
  auto e = c.expectation(c.billed.empty() ? l.procedure : c.billed);
  return expectedItem(ItemType::downcode, e ? e->allowed - l.allowed : 0, e, c.nonPr());
}

// Rule 4: the whole charge written off as CO-45 with nothing paid.
Found co45Zero(Classifying& c) {
  const AnalysedLine& l = c.line;
  if (l.paid != 0 || l.charge <= 0 || l.patientResp > 0 || l.allowed > 0 || c.co45().empty() ||
      c.source.co45Sum < l.charge || !c.denials().empty())
    return std::nullopt;
  c.set(LineClass::co45_zero, reasons::co45Zero());
  auto e = c.expectation(l.procedure);
  return expectedItem(ItemType::co45_zero, e ? e->allowed : 0, e, c.co45());
}

// Rule 5: a denied claim, or nothing paid with a denial adjustment.
Found denial(Classifying& c) {
  const AnalysedLine& l = c.line;
  if (l.claimStatus != "4" && !(l.paid == 0 && l.charge > 0 && !c.denials().empty()))
    return std::nullopt;
  const Adjustment* key = !c.denials().empty() ? c.denials().front()
                          : !c.nonPr().empty() ? c.nonPr().front()
                                               : nullptr;
  const codes::CarcEntry* entry = key != nullptr ? codes::carcLookup(key->carc()) : nullptr;
  c.set(LineClass::denial, reasons::denial(key, entry != nullptr ? &entry->title : nullptr));
  auto e = c.expectation(l.procedure);
  Cents atStake = e ? e->allowed : l.charge - l.patientResp - l.paid;
  return LineItem{ItemType::denial, atStake,
                  amountOf(e),      c.denials().empty() ? c.nonPr() : c.denials(),
                  std::nullopt,     EvidenceTier::era_code};
}

// Rule 6: some denial adjustment reduced a paid line.
Found partialDenial(Classifying& c) {
  if (c.denials().empty()) return std::nullopt;
  Cents total = 0;
  for (const Adjustment* a : c.denials()) total += a->amount;
  c.set(LineClass::partial_denial, reasons::partialDenial(c.denials(), total));
  return LineItem{ItemType::partial_denial, total, std::nullopt, c.denials(), std::nullopt,
                  EvidenceTier::era_code};
}

// Rule 7: allowed less than a price (or, without one, the payer's usual
// amount under the line's own key) by more than the tolerance.
Found underpayment(Classifying& c) {
  AnalysedLine& l = c.line;
  if (l.procedure == "(claim)" || l.allowed <= 0) return std::nullopt;
  const AnalysisOptions& o = *c.run.options;
  if (o.mpfs && o.mpfs->enabled && isMedicareForPricing(l.payer, c.filing()) &&
      !mpfsYearCheck(l.serviceDate))
    ++c.run.result.matchSummary.mpfsSkippedNon2026;
  if (auto price =
          c.run.fees.lookup(l.payer, c.filing(), l.procedure, l.modifiers, o.mpfs, l.serviceDate)) {
    if (l.allowed >= price->allowedCents - tolerance(price->allowedCents)) return std::nullopt;
    c.set(LineClass::underpayment,
          reasons::contractUnderpayment(l.allowed, price->allowedCents, l.procedure, price->label));
    return LineItem{ItemType::underpayment, price->allowedCents - l.allowed,
                    price->allowedCents,    c.co45(),
                    price->label,           price->source};
  }
  const Baseline* b = c.run.baselineAt(c.source.baselineCandidate);
  if (b == nullptr || l.allowed >= b->baseline - tolerance(b->baseline)) return std::nullopt;
  // The baseline's procedure is the line's unless a '|' in the payer or the
  // code made two keys one text: then the sentence is worded in full.
  if (l.procedure == b->procedure) {
    std::string& tail =
        c.run.candidateReasonTails[static_cast<std::size_t>(c.source.baselineCandidate)];
    if (tail.empty())
      tail = reasons::baselineUnderpaymentTail(b->baseline, b->procedure, b->method, b->n);
    c.set(LineClass::underpayment, reasons::baselineUnderpayment(l.allowed, tail));
  } else {
    c.set(LineClass::underpayment,
          reasons::baselineUnderpayment(l.allowed, b->baseline, l.procedure, b->method, b->n));
  }
  return LineItem{ItemType::underpayment,
                  b->baseline - l.allowed,
                  b->baseline,
                  c.co45(),
                  std::nullopt,
                  EvidenceTier::statistical,
                  &c.run.candidateRuleLabels[static_cast<std::size_t>(c.source.baselineCandidate)]};
}

// The first rule that applies; a line no rule takes stays "paid".
Found classify(Classifying& c) {
  if (reversal(c)) return std::nullopt;
  // Each of these makes an item whenever it applies.
  for (Found (*rule)(Classifying&) : {forwarded, downcode, co45Zero, denial, partialDenial})
    if (Found item = rule(c)) return item;
  return underpayment(c);
}

}  // namespace

void classifyLines(Run& run) {
  // Every line is classified before any item is made, so the items' list is
  // sized once for all of them (the items of the provider-level takebacks and
  // unpaid submissions too): growing it would move every item many times.
  std::vector<std::pair<std::size_t, LineItem>> found;
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) {
    AnalysedLine& line = run.result.lines[i];
    const std::string_view billed =
        !line.originalProcedure.empty() ? line.originalProcedure : line.submittedProcedure;
    Classifying c{run, i, line, run.sources[i], billed};
    if (Found item = classify(c)) found.emplace_back(i, std::move(*item));
  }
  std::size_t most = run.itemCount + found.size();
  for (const readers::Payment* payment : run.payments)
    for (const readers::PlbRecord& plb : payment->plbs) most += plb.adjustments.size();
  most += static_cast<std::size_t>(std::count(run.matched.begin(), run.matched.end(), false));
  if (run.result.items.capacity() < most) run.result.items.reserve(most);
  for (auto& [line, item] : found) addLineItem(run, line, item);
}

}  // namespace quorvial::engine::detail
