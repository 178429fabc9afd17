#include "core/engine/analysis.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/codes/carc.hpp"
#include "core/engine/analysis_run.hpp"
#include "core/engine/calendar.hpp"
#include "core/engine/pricing.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine {
namespace detail {

using readers::Adjustment;

namespace {

std::string normalisedKey(std::string_view s) {
  return text::toUpper(text::trim(s));
}

Cents roundedCents(double x) {
  return static_cast<Cents>(roundHalfUp(x));
}

Cents tolerance(Cents price) {
  return std::max<Cents>(500, roundedCents(static_cast<double>(price) * 0.03));
}

bool isPr(const Adjustment& a) {
  return a.group == "PR";
}

std::string joinModifiers(const std::string& code, const std::vector<std::string>& modifiers) {
  std::string out = code;
  for (const std::string& m : modifiers) out += "-" + m;
  return out;
}

bool hasReason(const std::vector<Adjustment>& adjustments, std::string_view reason) {
  for (const Adjustment& a : adjustments)
    if (a.carc == reason) return true;
  return false;
}

}  // namespace

std::string payerDisplay(const readers::Payment& payment) {
  if (!payment.payer.name.empty()) return payment.payer.name;
  if (!payment.payer.id.empty()) return payment.payer.id;
  return "Unknown payer";
}

std::string money(Cents cents) {
  return "$" + readers::dollarsText(cents);
}

std::string baselineKey(std::string_view payer, std::string_view procedure,
                        std::vector<std::string> modifiers) {
  // Sorted by UTF-16 code unit as the page sorts strings; modifiers are
  // ASCII in practice, where byte order is the same.
  std::sort(modifiers.begin(), modifiers.end());
  std::string joined;
  for (std::size_t i = 0; i < modifiers.size(); ++i) joined += (i ? "," : "") + modifiers[i];
  return text::toUpper(payer) + "|" + std::string(procedure) + "|" + joined;
}

bool isDenialAdjustment(const Adjustment& a) {
  if (a.group == "PR" || a.amount <= 0) return false;
  static const char* const kNeverDenials[] = {"45", "253", "59",  "23", "24",
                                              "94", "131", "144", "225"};
  for (const char* code : kNeverDenials)
    if (a.carc == code) return false;
  if (const codes::CarcEntry* entry = codes::carcLookup(a.carc)) {
    const std::string& c = entry->category;
    if (c == "contractual" || c == "patient" || c == "info" || c == "cob") return false;
  }
  return true;
}

bool isLowerLevel(std::string_view paid, std::string_view billed) {
  static const std::vector<std::vector<std::string_view>> kFamilies = {
      {"99202", "99203", "99204", "99205"},
      {"99211", "99212", "99213", "99214", "99215"},
      {"99221", "99222", "99223"},
      {"99231", "99232", "99233"},
      {"99281", "99282", "99283", "99284", "99285"},
      {"90832", "90834", "90837"},
  };
  for (const auto& family : kFamilies) {
    auto p = std::find(family.begin(), family.end(), paid);
    auto b = std::find(family.begin(), family.end(), billed);
    if (p != family.end() && b != family.end()) return p < b;
  }
  return false;
}

double appealability(const std::vector<const Adjustment*>& adjustments, const std::string& type) {
  if (type == "underpayment") return 0.85;
  if (type == "co45_zero") return 0.7;
  if (type == "downcode") return 1;
  if (type == "cob_followup") return 0.5;
  double best = 0;
  bool any = false;
  for (const Adjustment* adjustment : adjustments) {
    const Adjustment& a = *adjustment;
    if (isPr(a)) continue;
    any = true;
    double value = 0.5;
    if (a.carc == "29") {
      value = 0.3;
    } else if (const codes::CarcEntry* entry = codes::carcLookup(a.carc)) {
      const std::string& c = entry->category;
      value = c == "appeal"                        ? 1
              : c == "rebill"                      ? 0.8
              : (c == "eligibility" || c == "cob") ? 0.5
                                                   : 0;
    }
    best = std::max(best, value);
  }
  return (!any || best == 0) ? 0.5 : best;
}

std::optional<ExpectedAllowed> Run::resolveExpectedAllowed(
    const std::string& payer, const std::string& filingIndicator, const std::string& procedure,
    const std::vector<std::string>& modifiers, Cents charge, const std::string& serviceDate) const {
  if (auto price =
          fees.lookup(payer, filingIndicator, procedure, modifiers, options->mpfs, serviceDate))
    return ExpectedAllowed{price->allowedCents, price->source, price->label};
  const Baseline* found = baselineFor(baselineKey(payer, procedure, modifiers));
  if (found == nullptr) found = baselineFor(baselineKey(payer, procedure, {}));
  if (found != nullptr) return ExpectedAllowed{found->baseline, "statistical", std::nullopt};
  auto ratio = payerRatios.find(payer);
  if (ratio != payerRatios.end())
    return ExpectedAllowed{roundedCents(static_cast<double>(charge) * ratio->second), "statistical",
                           std::nullopt};
  return std::nullopt;
}

bool Run::counts(const Baseline& candidate) const {
  return static_cast<long long>(candidate.n) >= options->minSamples;
}

const Baseline* Run::baselineFor(const std::string& key) const {
  auto found = candidateOf.find(key);
  if (found == candidateOf.end() || !counts(candidates[found->second])) return nullptr;
  return &candidates[found->second];
}

const PayerRule& Run::ruleFor(const std::string& payer, const std::string& filingIndicator) {
  for (const RuleChoice& choice : rules)
    if (choice.payer == payer && choice.filingIndicator == filingIndicator) return *choice.rule;
  const PayerRule& rule = pickPayerRule(payer, filingIndicator, options->rules);
  rules.push_back({payer, filingIndicator, &rule});
  return rule;
}

namespace {

// Steps 2 to 4: duplicate payments, the submitted-claim indexes, pairing.
void matchClaims(Run& run) {
  MatchSummary& summary = run.result.matchSummary;
  std::unordered_set<std::string> paymentKeys;
  for (const readers::Payment* p : run.payments) {
    if (p->traceNumber.empty()) continue;
    std::string k = text::toUpper(p->payer.name) + "|" + normalisedKey(p->traceNumber) + "|" +
                    p->paymentDate + "|" + std::to_string(p->amount);
    if (!paymentKeys.insert(k).second) ++summary.duplicateRemitPayments;
  }

  run.matched.assign(run.submitted.size(), false);

  std::unordered_map<std::string, std::vector<std::size_t>> byPcn, byIcn, byPatientDate;
  for (std::size_t i = 0; i < run.submitted.size(); ++i) {
    const readers::SubmittedClaim& c = *run.submitted[i];
    if (!c.pcn.empty()) byPcn[normalisedKey(c.pcn)].push_back(i);
    if (c.originalIcn && !c.originalIcn->empty()) byIcn[normalisedKey(*c.originalIcn)].push_back(i);
    byPatientDate[patientKey(c.patient.last, c.patient.first) + "|" + c.serviceDate].push_back(i);
  }

  for (const readers::Payment* payment : run.payments) {
    for (const readers::RemitClaim& claim : payment->claims) {
      if (!claim.payerClaimControl.empty())
        run.claimByIcn[normalisedKey(claim.payerClaimControl)] = &claim;
      if (run.submitted.empty()) continue;

      std::string dos = claim.statementFrom;
      if (dos.empty())
        for (const readers::ServiceLine& l : claim.serviceLines)
          if (!l.serviceDate.empty() && (dos.empty() || l.serviceDate < dos)) dos = l.serviceDate;

      static const std::vector<std::size_t> kNone;
      auto hits = [](const auto& index, const std::string& k) -> const std::vector<std::size_t>& {
        if (k.empty()) return kNone;
        auto it = index.find(k);
        return it == index.end() ? kNone : it->second;
      };
      const auto& pcnHits = hits(byPcn, normalisedKey(claim.pcn));
      const auto& icnHits = hits(byIcn, normalisedKey(claim.payerClaimControl));

      ClaimMatch match;
      std::vector<std::size_t> kept;
      if (pcnHits.size() == 1) {
        match.status = "exact_pcn";
        kept = pcnHits;
      } else if (pcnHits.size() > 1) {
        kept = pcnHits;
        if (!dos.empty()) {
          std::vector<std::size_t> sameDate;
          for (std::size_t i : kept)
            if (run.submitted[i]->serviceDate.empty() || run.submitted[i]->serviceDate == dos)
              sameDate.push_back(i);
          if (!sameDate.empty()) kept = sameDate;
        }
        std::vector<std::size_t> sameCharge;
        for (std::size_t i : kept)
          if (run.submitted[i]->charge == claim.charge) sameCharge.push_back(i);
        if (sameCharge.size() == 1) kept = sameCharge;
        if (kept.size() == 1) {
          match.status = "exact_pcn";
        } else {
          match.status = "multiple_candidates";
          match.note = std::to_string(kept.size()) + " submitted claims share PCN " + claim.pcn +
                       "; review for split or duplicate submissions.";
        }
      } else if (!icnHits.empty()) {
        kept = icnHits;
        match.status = icnHits.size() == 1 ? "exact_icn" : "multiple_candidates";
      } else if (!dos.empty()) {
        const auto& all =
            hits(byPatientDate, patientKey(claim.patient.last, claim.patient.first) + "|" + dos);
        std::vector<std::size_t> fresh;
        for (std::size_t i : all)
          if (!run.matched[i]) fresh.push_back(i);
        kept = fresh.empty() ? all : fresh;
        if (kept.size() == 1) {
          match.status = "low_confidence_patient_dos";
          match.note = "Matched by patient + DOS fallback (no PCN match); confirm claim pairing.";
        } else if (kept.size() > 1) {
          std::vector<std::size_t> sameCharge;
          for (std::size_t i : kept)
            if (run.submitted[i]->charge == claim.charge) sameCharge.push_back(i);
          if (sameCharge.size() == 1) {
            kept = sameCharge;
            match.status = "low_confidence_patient_dos";
            match.note = "Matched by patient + DOS + charge fallback (no PCN match).";
          } else {
            match.status = "multiple_candidates";
            match.note = std::to_string(kept.size()) + " submitted claims match patient + DOS (" +
                         dos + "); review ambiguous pairing.";
          }
        } else {
          match.status = "unmatched";
        }
      } else {
        match.status = "unmatched";
      }

      if (match.status == "unmatched") {
        ++summary.unmatchedRemits;
        ++run.result.unmatchedRemitClaims;
      } else {
        for (std::size_t i : kept) match.submittedIds.push_back(run.submitted[i]->id);
        run.matched[kept.front()] = true;
        run.pairing[claim.id] = kept.front();
        for (std::size_t i : pcnHits) run.matched[i] = true;
        if (match.status == "exact_pcn" || match.status == "exact_icn")
          ++summary.exact;
        else if (match.status == "low_confidence_patient_dos")
          ++summary.lowConfidence;
        else
          ++summary.multipleCandidates;
      }
      run.result.claimMatches.emplace_back(claim.id, std::move(match));
    }
  }
}

// Step 5: one analysed line per remitted line (or per claim without lines).
void buildLines(Run& run) {
  // Sized once: growing lists of a practice's lines moves each line many times.
  std::size_t count = 0;
  for (const readers::Payment* payment : run.payments)
    for (const readers::RemitClaim& claim : payment->claims)
      count += std::max<std::size_t>(1, claim.serviceLines.size());
  run.result.lines.reserve(count);
  run.sources.reserve(count);
  for (const readers::Payment* payment : run.payments) {
    std::string payer = payerDisplay(*payment);
    for (const readers::RemitClaim& claim : payment->claims) {
      std::vector<readers::ServiceLine> lines = claim.serviceLines;
      bool claimLevel = lines.empty();
      if (claimLevel) {
        readers::ServiceLine l;
        l.id = claim.id + ":l0";
        l.procedure = "(claim)";
        l.charge = claim.charge;
        l.paid = claim.paid;
        l.units = "1";
        l.serviceDate = claim.statementFrom;
        l.serviceDateEnd = claim.statementTo;
        l.adjustments = claim.adjustments;
        lines.push_back(std::move(l));
      } else if (lines.size() == 1) {
        lines[0].adjustments.insert(lines[0].adjustments.end(), claim.adjustments.begin(),
                                    claim.adjustments.end());
      }
      auto paired = run.pairing.find(claim.id);
      std::set<std::size_t> used;
      for (readers::ServiceLine& l : lines) {
        AnalysedLine a;
        a.id = l.id;
        a.paymentId = payment->id;
        a.claimId = claim.id;
        a.payer = payer;
        a.pcn = claim.pcn;
        a.claimStatus = claim.status;
        a.patientKey = patientKey(claim.patient.last, claim.patient.first);
        a.procedure = l.procedure;
        a.modifiers = l.modifiers;
        a.originalProcedure = l.originalProcedure;
        a.serviceDate = l.serviceDate.empty() ? claim.statementFrom : l.serviceDate;
        a.charge = l.charge;
        a.paid = l.paid;
        a.adjustments = l.adjustments;
        if (l.allowed) {
          a.allowed = *l.allowed;
          a.allowedSource = "B6";
        } else {
          Cents nonPr = 0;
          for (const Adjustment& adj : l.adjustments)
            if (!isPr(adj)) nonPr += adj.amount;
          a.allowed = l.charge - nonPr;
          a.allowedSource = "derived";
        }
        for (const Adjustment& adj : l.adjustments)
          if (isPr(adj)) a.patientResp += adj.amount;
        a.remarks = l.remarks;
        a.remarks.insert(a.remarks.end(), claim.remarks.begin(), claim.remarks.end());
        if (paired != run.pairing.end())
          if (const auto* s = matchSubmittedLine(*run.submitted[paired->second], l, used))
            a.submittedProcedure = s->procedure;
        LineSource source{payment,
                          &claim,
                          l.renderingNpi.empty() ? claim.renderingNpi : l.renderingNpi,
                          baselineKey(a.payer, a.procedure, a.modifiers),
                          paired != run.pairing.end() ? run.submitted[paired->second] : nullptr,
                          std::nullopt};
        run.result.lines.push_back(std::move(a));
        run.sources.push_back(std::move(source));
      }
    }
  }
}

// Step 6: historical baselines and payer ratios. The samples depend only on
// the lines, so every candidate baseline is worked out once, when the lines
// are built; a run keeps those with enough samples.
void learnSamples(Run& run) {
  std::unordered_map<std::string, std::vector<double>> ratios;
  std::vector<std::vector<Cents>> samples;
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) {
    const AnalysedLine& l = run.result.lines[i];
    if (l.claimStatus == "22") continue;
    if (l.paid > 0 && l.allowed > 0 && l.procedure != "(claim)" &&
        !hasReason(l.adjustments, "186") &&
        (l.originalProcedure.empty() || l.originalProcedure == l.procedure)) {
      const std::string& k = run.sources[i].baselineKey;
      auto [it, inserted] = run.candidateOf.try_emplace(k, samples.size());
      if (inserted) {
        samples.emplace_back();
        run.candidates.emplace_back().key = k;
      }
      samples[it->second].push_back(l.allowed);
    }
    if (l.paid > 0 && l.charge > 0 && l.allowed > 0)
      ratios[l.payer].push_back(static_cast<double>(l.allowed) / static_cast<double>(l.charge));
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
    // other amount occurs as often.
    std::unordered_map<Cents, int> counts;
    for (Cents v : values) ++counts[v];
    int top = 0, atTop = 0;
    Cents topValue = 0;
    for (const auto& [value, count] : counts) {
      if (count > top) {
        top = count, atTop = 1, topValue = value;
      } else if (count == top) {
        ++atTop;
      }
    }
    if (top >= 2 && atTop == 1) b.mode = topValue;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    b.median = n % 2 == 1 ? values[n / 2]
                          : roundedCents((static_cast<double>(values[n / 2 - 1]) +
                                          static_cast<double>(values[n / 2])) /
                                         2);
    b.baseline = b.mode ? *b.mode : b.median;
    b.method = b.mode ? "mode" : "median";
  }
  for (auto& [payer, list] : ratios) {
    if (list.size() < 3) continue;
    std::sort(list.begin(), list.end());
    run.payerRatios[payer] = list[list.size() / 2];
  }
}

void learnBaselines(Run& run) {
  for (const Baseline& b : run.candidates)
    if (run.counts(b)) run.result.baselines.push_back(b);
  std::stable_sort(run.result.baselines.begin(), run.result.baselines.end(),
                   [](const Baseline& a, const Baseline& b) { return a.n > b.n; });
}

WorkItem& addLineItem(Run& run, std::size_t lineIndex, const std::string& type, Cents amount,
                      std::optional<Cents> expected, std::string reason,
                      const std::vector<const Adjustment*>& restingOn,
                      const std::optional<std::string>& ruleLabel, const std::string& tier) {
  const AnalysedLine& line = run.result.lines[lineIndex];
  LineSource& source = run.sources[lineIndex];
  const AnalysisOptions& o = *run.options;
  const PayerRule& rule = run.ruleFor(line.payer, source.claim->filingIndicator);
  const std::string& base = !source.payment->paymentDate.empty() ? source.payment->paymentDate
                            : !source.payment->productionDate.empty()
                                ? source.payment->productionDate
                                : o.today;
  WorkItem item;
  item.id = type + ":" + line.id;
  item.type = type;
  item.payer = line.payer;
  item.pcn = line.pcn;
  item.patientKey = line.patientKey;
  item.procedure = joinModifiers(line.procedure, line.modifiers);
  item.serviceDate = line.serviceDate;
  item.billed = line.charge;
  item.paid = line.paid;
  item.allowed = line.allowed;
  item.expected = expected;
  item.deadline = addDays(base, rule.appealDays + rule.mailDays);
  item.daysLeft = daysBetween(o.today, item.deadline);
  item.expired = *item.daysLeft < 0;
  item.urgency = urgencyWeight(item.daysLeft);
  if (type == "downcode" && !item.expired) item.urgency = std::max(item.urgency, 1.5);
  item.recoverable = item.expired ? 0 : std::max<Cents>(0, amount);
  item.appealability = appealability(restingOn, type);
  item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
  for (const Adjustment* a : restingOn) {
    std::string code = a->group + "-" + a->carc;
    if (std::find(item.codes.begin(), item.codes.end(), code) == item.codes.end())
      item.codes.push_back(code);
  }
  for (const std::string& r : line.remarks)
    if (std::find(item.codes.begin(), item.codes.end(), r) == item.codes.end())
      item.codes.push_back(r);
  item.reason = std::move(reason);
  item.claimId = line.claimId;
  item.lineId = line.id;
  item.paymentId = line.paymentId;
  if (source.submitted != nullptr) item.submittedId = source.submitted->id;
  item.ruleLabel = ruleLabel ? *ruleLabel : rule.label;
  item.evidenceTier = tier;
  source.itemRecoverable = item.recoverable;
  run.result.items.push_back(std::move(item));
  return run.result.items.back();
}

// Step 7: every line gets the class of the first rule that applies.
void classifyLines(Run& run) {
  const AnalysisOptions& o = *run.options;
  // Reused from line to line: most lines would otherwise allocate four lists.
  std::vector<const Adjustment*> nonPr, pr, co45, denials;
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) {
    AnalysedLine& l = run.result.lines[i];
    const std::string& filing = run.sources[i].claim->filingIndicator;
    nonPr.clear(), pr.clear(), co45.clear(), denials.clear();
    for (const Adjustment& a : l.adjustments) {
      if (isPr(a))
        pr.push_back(&a);
      else
        nonPr.push_back(&a);
      if (a.carc == "45" && !isPr(a)) co45.push_back(&a);
      if (isDenialAdjustment(a)) denials.push_back(&a);
    }
    const std::string& billed =
        !l.originalProcedure.empty() ? l.originalProcedure : l.submittedProcedure;
    bool has186 = hasReason(l.adjustments, "186");
    auto expectation = [&](const std::string& code) {
      return run.resolveExpectedAllowed(l.payer, filing, code, l.modifiers, l.charge,
                                        l.serviceDate);
    };
    auto expectedOf = [](const std::optional<ExpectedAllowed>& e) {
      return e ? std::optional<Cents>(e->allowed) : std::nullopt;
    };

    if (l.claimStatus == "22") {
      l.cls = "reversal";
      l.reason = "Claim reversal (CLP02=22); pair with the corrected claim to get the net amount.";
      continue;
    }
    if (l.claimStatus == "19" || l.claimStatus == "20" || l.claimStatus == "21") {
      l.cls = "cob";
      const auto& crossover = run.sources[i].claim->crossoverPayer;
      l.reason = "Processed and forwarded to secondary payer" +
                 (crossover ? " (" + *crossover + ")" : std::string()) +
                 "; confirm crossover receipt and secondary payment.";
      addLineItem(run, i, "cob_followup", 0, std::nullopt, l.reason, pr,
                  std::string("COB secondary follow-up"), "era_code");
      continue;
    }
    if ((!billed.empty() && l.procedure != "(claim)" && billed != l.procedure) || has186) {
      l.cls = "downcode";
      if (!billed.empty()) {
        l.reason = "Billed " + billed + ", paid as " + l.procedure +
                   (isLowerLevel(l.procedure, billed) ? " (lower level)" : "") +
                   (has186 ? "; CARC 186 level-of-care change" : "") + ".";
      } else {
        l.reason = "CARC 186 level-of-care change adjustment.";
      }
      auto e = expectation(billed.empty() ? l.procedure : billed);
      addLineItem(run, i, "downcode", e ? e->allowed - l.allowed : 0, expectedOf(e), l.reason,
                  nonPr, e ? e->label : std::nullopt, e ? e->tier : "era_code");
      continue;
    }
    Cents co45Sum = 0;
    for (const Adjustment* a : co45) co45Sum += a->amount;
    if (l.paid == 0 && l.charge > 0 && l.patientResp <= 0 && l.allowed <= 0 && !co45.empty() &&
        co45Sum >= l.charge && denials.empty()) {
      l.cls = "co45_zero";
      l.reason =
          "Entire line written off as CO-45 with $0 paid \xE2\x80\x94 fee-schedule load or "
          "contract "
          "error is likely.";
      auto e = expectation(l.procedure);
      addLineItem(run, i, "co45_zero", e ? e->allowed : 0, expectedOf(e), l.reason, co45,
                  e ? e->label : std::nullopt, e ? e->tier : "era_code");
      continue;
    }
    if (l.claimStatus == "4" || (l.paid == 0 && l.charge > 0 && !denials.empty())) {
      l.cls = "denial";
      const Adjustment* keyAdj = !denials.empty() ? denials.front()
                                 : !nonPr.empty() ? nonPr.front()
                                                  : nullptr;
      if (keyAdj != nullptr) {
        const codes::CarcEntry* entry = codes::carcLookup(keyAdj->carc);
        l.reason = "Denied " + keyAdj->group + "-" + keyAdj->carc +
                   (entry != nullptr ? ": " + entry->title : std::string()) + ".";
      } else {
        l.reason = "Claim denied (CLP02=4).";
      }
      auto e = expectation(l.procedure);
      Cents amount = e ? e->allowed : l.charge - l.patientResp - l.paid;
      addLineItem(run, i, "denial", amount, expectedOf(e), l.reason,
                  denials.empty() ? nonPr : denials, std::nullopt, "era_code");
      continue;
    }
    if (!denials.empty()) {
      l.cls = "partial_denial";
      Cents total = 0;
      std::string codesText;
      for (const Adjustment* a : denials) {
        total += a->amount;
        codesText += (codesText.empty() ? "" : ", ") + a->group + "-" + a->carc;
      }
      l.reason = "Partially denied: " + codesText + " reduced payment by " + money(total) + ".";
      addLineItem(run, i, "partial_denial", total, std::nullopt, l.reason, denials, std::nullopt,
                  "era_code");
      continue;
    }
    if (l.procedure != "(claim)" && l.allowed > 0) {
      if (o.mpfs && o.mpfs->enabled && isMedicareForPricing(l.payer, filing) &&
          !mpfsYearCheck(l.serviceDate))
        ++run.result.matchSummary.mpfsSkippedNon2026;
      if (auto price =
              run.fees.lookup(l.payer, filing, l.procedure, l.modifiers, o.mpfs, l.serviceDate)) {
        if (l.allowed < price->allowedCents - tolerance(price->allowedCents)) {
          l.cls = "underpayment";
          l.reason = "Allowed " + money(l.allowed) + " vs. expected " + money(price->allowedCents) +
                     " for " + l.procedure + " (" + price->label + ").";
          addLineItem(run, i, "underpayment", price->allowedCents - l.allowed, price->allowedCents,
                      l.reason, co45, price->label, price->source);
        }
        continue;
      }
      if (const Baseline* found = run.baselineFor(run.sources[i].baselineKey)) {
        const Baseline& b = *found;
        if (l.allowed < b.baseline - tolerance(b.baseline)) {
          l.cls = "underpayment";
          l.reason = "Allowed " + money(l.allowed) + " vs. this payer's usual " +
                     money(b.baseline) + " for " + l.procedure + " (" + b.method + " of " +
                     std::to_string(b.n) + " lines).";
          addLineItem(run, i, "underpayment", b.baseline - l.allowed, b.baseline, l.reason, co45,
                      "Historical ERA baseline (" + b.method + ", n=" + std::to_string(b.n) + ")",
                      "statistical");
        }
      }
    }
  }
}

// Step 8: provider-level takebacks.
void addProviderItems(Run& run) {
  const AnalysisOptions& o = *run.options;
  static const char* const kReasons[] = {"WO", "FB", "L6", "72", "J1", "CS", "50", "WU"};
  for (const readers::Payment* payment : run.payments) {
    const PayerRule& rule = run.ruleFor(payment->payer.name, "");
    const std::string& base = payment->paymentDate.empty() ? o.today : payment->paymentDate;
    for (const readers::PlbRecord& plb : payment->plbs) {
      for (std::size_t k = 0; k < plb.adjustments.size(); ++k) {
        const readers::PlbAdjustment& adj = plb.adjustments[k];
        if (adj.amount <= 0 ||
            std::find(std::begin(kReasons), std::end(kReasons), adj.reason) == std::end(kReasons))
          continue;
        WorkItem item;
        item.deadline = addDays(base, rule.appealDays + rule.mailDays);
        item.daysLeft = daysBetween(o.today, item.deadline);
        item.expired = *item.daysLeft < 0;
        item.urgency = urgencyWeight(item.daysLeft);

        std::string origin;
        if (!adj.reference.empty()) {
          auto hit = run.claimByIcn.find(normalisedKey(adj.reference));
          if (hit != run.claimByIcn.end()) origin = hit->second->statementFrom;
        }
        if (origin.empty() && !plb.fiscalPeriodDate.empty() &&
            daysBetween(plb.fiscalPeriodDate, base) > o.lookbackDays)
          origin = plb.fiscalPeriodDate;
        bool beyond = !origin.empty() && daysBetween(origin, base) > o.lookbackDays;

        item.recoverable = (adj.reference.empty() || beyond) ? adj.amount : 0;
        if (beyond) {
          item.reason = "PLB " + adj.reason + " takeback of " + money(adj.amount) + " (ref " +
                        (adj.reference.empty() ? "none" : adj.reference) + ") exceeds " +
                        std::to_string(o.lookbackDays) +
                        "-day lookback window \xE2\x80\x94 dispute recovery.";
        } else {
          item.reason = "PLB " + adj.reason + " offset of " + money(adj.amount) +
                        (adj.reference.empty() ? " with no claim reference"
                                               : " (ref " + adj.reference + ")") +
                        " reduced this deposit.";
        }
        item.id =
            "plb:" + payment->id + ":" + std::to_string(plb.segmentIndex) + ":" + std::to_string(k);
        item.type = "plb";
        item.payer = payment->payer.name;
        item.pcn = adj.reference;
        item.procedure = "PLB " + adj.reason;
        item.serviceDate = payment->paymentDate;
        item.billed = 0;
        item.paid = -adj.amount;
        item.appealability = beyond ? 0.85 : 0.6;
        item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
        item.codes = {"PLB-" + adj.reason};
        item.paymentId = payment->id;
        item.ruleLabel = beyond ? "Lookback >" + std::to_string(o.lookbackDays) + "d" : rule.label;
        item.evidenceTier = "era_code";
        run.result.items.push_back(std::move(item));
      }
    }
  }
}

std::string joinedProcedures(const readers::SubmittedClaim& claim) {
  std::string out;
  for (std::size_t i = 0; i < claim.lines.size(); ++i)
    out += (i ? ", " : "") + joinModifiers(claim.lines[i].procedure, claim.lines[i].modifiers);
  return out;
}

std::string statusPhrase(const AckMatch& entry) {
  return std::string(entry.claim->level == "accepted" ? "accepted into adjudication" : "received") +
         " on " + entry.firstAcceptedDate + " (277CA " + entry.claim->category + ")";
}

// Step 9: submitted claims that never got a remittance.
void addUnpaidSubmissions(Run& run) {
  const AnalysisOptions& o = *run.options;
  AnalysisSummary& summary = run.result.summary;
  run.acks = matchAcknowledgements(run.submitted, o.acks);
  for (std::size_t i = 0; i < run.submitted.size(); ++i) {
    if (run.matched[i]) continue;
    const readers::SubmittedClaim& claim = *run.submitted[i];
    auto found = run.acks.find(claim.id);
    const AckMatch* entry = found == run.acks.end() ? nullptr : &found->second;
    bool rejected =
        entry != nullptr &&
        ((entry->claim != nullptr && entry->claim->level == "rejected") ||
         (entry->claim == nullptr && entry->batch != nullptr && entry->batch->rejected));
    const std::string& ageDate =
        !claim.submittedDate.empty() ? claim.submittedDate : claim.serviceDate;
    if (ageDate.empty() && !rejected) continue;
    int age = ageDate.empty() ? 0 : daysBetween(ageDate, o.today);
    if (age < o.ghostDays && !rejected) continue;

    const PayerRule& rule = run.ruleFor(claim.payerName, "");
    std::string deadline =
        claim.serviceDate.empty() ? "" : addDays(claim.serviceDate, rule.timelyFilingDays);
    std::optional<int> daysLeft;
    if (!deadline.empty()) daysLeft = daysBetween(o.today, deadline);
    bool passed = daysLeft && *daysLeft < 0;

    std::optional<Cents> expected = 0;
    for (const readers::SubmittedLine& line : claim.lines) {
      auto e = run.resolveExpectedAllowed(
          claim.payerName, "", line.procedure, line.modifiers, line.charge,
          line.serviceDate.empty() ? claim.serviceDate : line.serviceDate);
      if (!e) {
        expected.reset();
        break;
      }
      *expected += e->allowed;
    }
    Cents atStake = expected ? *expected : claim.charge;
    bool acceptedInTime = entry != nullptr && !entry->firstAcceptedDate.empty() &&
                          !deadline.empty() && entry->firstAcceptedDate <= deadline;
    bool lost = passed && !acceptedInTime;

    WorkItem item;
    item.payer = !claim.payerName.empty() ? claim.payerName
                 : (entry != nullptr && entry->claim != nullptr && !entry->claim->payerName.empty())
                     ? entry->claim->payerName
                     : "Unknown payer";
    item.pcn = claim.pcn;
    item.patientKey = patientKey(claim.patient.last, claim.patient.first);
    item.serviceDate = claim.serviceDate;
    item.billed = claim.charge;
    item.procedure = joinedProcedures(claim);
    item.paid = 0;
    item.expected = expected;
    item.deadline = deadline;
    item.daysLeft = daysLeft;
    item.expired = passed;
    item.urgency = urgencyWeight(daysLeft);
    item.submittedId = claim.id;
    item.ruleLabel = rule.label + " timely filing";
    item.evidenceTier = "era_code";
    item.recoverable = lost ? 0 : atStake;

    if (rejected) {
      item.id = "reject:" + claim.id;
      item.type = "front_end_reject";
      if (!lost) item.urgency = std::max(item.urgency, 1.5);
      item.appealability = lost ? 0.15 : 1;
      item.score = static_cast<double>(item.recoverable) * item.urgency;
      item.codes = {ackCode(*entry)};
      item.reason = ackSentence(*entry) +
                    ". The payer has no claim on file, so no 835 will come. Correct and resubmit";
      if (!deadline.empty())
        item.reason += lost ? " \xE2\x80\x94 timely filing passed on " + deadline
                            : " before timely filing closes on " + deadline;
      item.reason += ".";
      ++summary.frontEndRejects;
    } else {
      bool provedLate = acceptedInTime && passed;
      item.id = "ghost:" + claim.id;
      item.type = "ghost_ar";
      item.expired = lost;
      item.appealability = lost ? 0.15 : provedLate ? 0.7 : 1;
      item.score = static_cast<double>(item.recoverable) * (provedLate ? 0.7 : 1) *
                   (provedLate ? std::max(item.urgency, 1.0) : item.urgency);
      item.codes = {"NO-835"};
      if (entry != nullptr) item.codes.push_back(ackCode(*entry));
      std::string ageText = std::to_string(age);
      if (acceptedInTime && passed) {
        item.reason =
            "Submitted " + ageText + " days ago, no 835 loaded. Timely filing passed on " +
            deadline + ", but the payer " + statusPhrase(*entry) +
            " \xE2\x80\x94 inside the filing limit. Keep the 277CA as proof and dispute any "
            "CO-29 denial.";
      } else if (acceptedInTime) {
        item.reason =
            "Submitted " + ageText + " days ago, no 835 loaded. The payer " + statusPhrase(*entry) +
            ", so it is in adjudication: request status (276/277) or call the payer before "
            "timely filing closes on " +
            deadline + ".";
      } else if (entry != nullptr && entry->batch != nullptr && !entry->batch->rejected) {
        item.reason =
            "Follow-up lead: submitted " + ageText +
            " days ago with no matching 835. The clearinghouse accepted the 837 batch on " +
            (entry->batch->ackDate.empty() ? "?" : entry->batch->ackDate) + " (999 " +
            entry->batch->result +
            "), but no payer 277CA acceptance is loaded \xE2\x80\x94 check that the claim "
            "reached the payer" +
            (deadline.empty() ? "" : " before " + deadline) + ".";
      } else if (passed) {
        item.reason =
            "Follow-up lead: submitted " + ageText +
            " days ago with no matching 835 loaded. Timely filing passed on " + deadline +
            " \xE2\x80\x94 load the clearinghouse 999/277CA files to check for acceptance "
            "proof before appealing.";
      } else {
        item.reason =
            "Follow-up lead: submitted " + ageText +
            " days ago with no matching 835 loaded. Load the clearinghouse 277CA to confirm "
            "the payer accepted it before timely filing closes" +
            (deadline.empty() ? "" : " on " + deadline) + ".";
      }
      ++summary.ghostCount;
      summary.ghostAmount += claim.charge;
    }
    if (lost) summary.expiredAmount += atStake;
    run.result.items.push_back(std::move(item));
  }
}

// Step 10: a payer's acceptance proves a claim was filed in time.
void addTimelyFilingProof(Run& run) {
  if (run.acks.empty()) return;
  std::unordered_map<std::string, const AckMatch*> bySubmitted;
  for (const auto& [id, entry] : run.acks) bySubmitted.emplace(id, &entry);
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
    item.reason +=
        " Timely-filing proof: the 277CA shows the claim " +
        std::string(entry.claim != nullptr && entry.claim->level == "accepted" ? "accepted"
                                                                               : "received") +
        " on " + entry.firstAcceptedDate + " \xE2\x80\x94 attach it to the appeal.";
    item.appealability = std::max(item.appealability, 0.85);
    item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
  }
}

}  // namespace
}  // namespace detail

AnalysisResult analyzeRemits(const std::vector<const readers::RemitFile*>& remits,
                             const std::vector<const readers::SubmissionFile*>& submissions,
                             const AnalysisOptions& options) {
  AnalysisInput input;
  input.remitFiles = remits;
  for (const readers::RemitFile* file : remits)
    for (const readers::Payment& p : file->payments) input.payments.push_back(&p);
  input.submissionFiles = submissions;
  for (const readers::SubmissionFile* file : submissions)
    for (const readers::SubmittedClaim& c : file->claims) input.submittedClaims.push_back(&c);
  return analyzeInput(input, options);
}

namespace detail {
namespace {

// Steps that depend only on the input.
void prepare(Run& run, const AnalysisInput& input) {
  run.payments = input.payments;
  run.submitted = input.submittedClaims;
  matchClaims(run);
  buildLines(run);
  learnSamples(run);
}

// Steps that depend on the options, on a prepared (or reset) run.
void classifyAndScore(Run& run, const AnalysisInput& input, const AnalysisOptions& options) {
  run.options = &options;
  run.fees = FeeIndex(options.feeSchedule);
  learnBaselines(run);
  classifyLines(run);
  addProviderItems(run);
  addUnpaidSubmissions(run);
  addTimelyFilingProof(run);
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
  run.result.matchedSubmissions =
      static_cast<int>(std::count(run.matched.begin(), run.matched.end(), true));
  findPatterns(run);
  findPromptPay(run);
  buildTotals(run, input);
  // Nothing may point into the options once the run is over.
  run.options = nullptr;
  run.fees = FeeIndex();
  run.rules.clear();
}

}  // namespace

void Run::reset() {
  for (AnalysedLine& line : result.lines) {
    line.cls = "paid";
    line.reason.clear();
  }
  for (LineSource& source : sources) source.itemRecoverable.reset();
  result.baselines.clear();
  result.items.clear();
  result.payers.clear();
  result.systemicPatterns.clear();
  result.promptPayCandidates.clear();
  result.matchedSubmissions = 0;
  result.matchSummary.mpfsSkippedNon2026 = 0;
  result.summary = AnalysisSummary{};
  acks.clear();
}

}  // namespace detail

AnalysisResult analyzeInput(const AnalysisInput& input, const AnalysisOptions& options) {
  detail::Run run;
  detail::prepare(run, input);
  detail::classifyAndScore(run, input, options);
  return std::move(run.result);
}

AnalysisSession::AnalysisSession(AnalysisInput input) : input_(std::move(input)) {}
AnalysisSession::AnalysisSession(AnalysisSession&&) noexcept = default;
AnalysisSession& AnalysisSession::operator=(AnalysisSession&&) noexcept = default;
AnalysisSession::~AnalysisSession() = default;

const AnalysisResult& AnalysisSession::analyze(const AnalysisOptions& options) {
  try {
    if (run_) {
      run_->reset();
    } else {
      run_ = std::make_unique<detail::Run>();
      detail::prepare(*run_, input_);
    }
    detail::classifyAndScore(*run_, input_, options);
  } catch (...) {
    // A run that stopped half way is not kept: the next one starts over.
    run_.reset();
    throw;
  }
  return run_->result;
}

const AnalysisResult& AnalysisSession::result() const {
  // A run is kept only once it has finished.
  if (!run_) throw std::invalid_argument("No analysis has been run yet.");
  return run_->result;
}

}  // namespace quorvial::engine
