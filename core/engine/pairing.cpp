// Steps 2 to 4 of the analysis: duplicate payments, the indexes of the
// submitted claims, and the pairing of each remitted claim with one of them
// (by patient control number, then the payer's claim number, then patient
// and date of service).
#include <unordered_set>

#include "core/engine/analysis_run.hpp"
#include "core/engine/key_groups.hpp"
#include "core/engine/reasons.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine::detail {

namespace {

using Candidates = std::vector<std::uint32_t>;  // positions in Run::submitted
using Hits = KeyGroups::Positions;              // the same, in an index

std::string normalisedKey(std::string_view s) {
  return text::toUpper(text::trim(s));
}

// The same into a buffer kept for the next key.
std::string_view normalisedKey(std::string& buffer, std::string_view s) {
  text::assignUpperTrimmed(buffer, s);
  return buffer;
}

void countDuplicatePayments(Run& run) {
  std::unordered_set<std::string> seen;
  for (const readers::Payment* p : run.payments) {
    if (p->traceNumber.empty()) continue;
    std::string key = text::toUpper(p->payer.name) + "|" + normalisedKey(p->traceNumber) + "|" +
                      p->paymentDate + "|" + std::to_string(p->amount);
    if (!seen.insert(std::move(key)).second) ++run.result.matchSummary.duplicateRemitPayments;
  }
}

// The submitted claims by normalised PCN, by the payer claim number a
// corrected claim refers to, and by patient and date; each list in file order.
struct SubmittedIndex {
  KeyGroups byPcn, byIcn, byPatientDate;

  explicit SubmittedIndex(const std::vector<const readers::SubmittedClaim*>& claims)
      : byPcn(claims.size()), byPatientDate(claims.size()) {
    std::string key;
    for (std::size_t i = 0; i < claims.size(); ++i) {
      const readers::SubmittedClaim& c = *claims[i];
      const auto at = static_cast<std::uint32_t>(i);
      if (!c.pcn.empty()) byPcn.add(normalisedKey(key, c.pcn), at);
      if (c.originalIcn && !c.originalIcn->empty())
        byIcn.add(normalisedKey(key, *c.originalIcn), at);
      patientDateKey(key, c.patient.last, c.patient.first, c.serviceDate);
      byPatientDate.add(key, at);
    }
    byPcn.finish();
    byIcn.finish();
    byPatientDate.finish();
  }

  static void patientDateKey(std::string& key, std::string_view last, std::string_view first,
                             std::string_view date) {
    key.clear();
    appendPatientKey(key, last, first);
    key += '|';
    key += date;
  }

  // The group of a key in an index; an empty key has none.
  static std::int32_t group(const KeyGroups& index, std::string_view key) {
    return key.empty() ? KeyGroups::kNone : index.find(key);
  }
  static Hits hits(const KeyGroups& index, std::string_view key) {
    return index.positions(group(index, key));
  }
};

// The statement-from date, else the earliest line date, else empty.
std::string dateOfService(const readers::RemitClaim& claim) {
  std::string dos = claim.statementFrom;
  if (dos.empty())
    for (const readers::ServiceLine& l : claim.serviceLines)
      if (!l.serviceDate.empty() && (dos.empty() || l.serviceDate < dos)) dos = l.serviceDate;
  return dos;
}

// What one rule decided: the status, the candidates it ended with (the
// first is the pair) and the note. A long list of candidates that many
// remitted claims end with is shared: `shared` holds its ids when set.
struct Pairing {
  MatchStatus status = MatchStatus::unmatched;
  Candidates kept;
  std::optional<std::string> note;
  const SubmittedIds* shared = nullptr;
};

// Several claims share a PCN: what every remitted claim with that PCN and
// date of service starts from, worked out once. Remitted claims by the
// thousand can share one PCN, and narrowing the same list for each of them
// again would take time and memory with the square of the claims.
struct SharedPcn {
  Candidates kept;   // the PCN hits narrowed to the date of service
  SubmittedIds ids;  // their ids
  // For each charge among them: how many have it, and the first.
  std::unordered_map<Cents, std::pair<std::size_t, std::size_t>> byCharge;
};

SharedPcn sharedPcn(const Run& run, Hits hits, const std::string& dos) {
  SharedPcn out;
  out.kept.assign(hits.begin(), hits.end());
  if (!dos.empty()) {
    Candidates sameDate;
    for (std::size_t i : out.kept)
      if (run.submitted[i]->serviceDate.empty() || run.submitted[i]->serviceDate == dos)
        sameDate.push_back(i);
    if (!sameDate.empty()) out.kept = std::move(sameDate);
  }
  std::vector<std::string> ids;
  ids.reserve(out.kept.size());
  for (std::uint32_t i : out.kept) {
    ids.emplace_back(run.submitted[i]->id);
    auto [it, created] = out.byCharge.try_emplace(run.submitted[i]->charge, 0, i);
    ++it->second.first;
  }
  out.ids = SubmittedIds(std::move(ids));
  return out;
}

Candidates withCharge(const Run& run, const Candidates& among, Cents charge) {
  Candidates out;
  for (std::uint32_t i : among)
    if (run.submitted[i]->charge == charge) out.push_back(i);
  return out;
}

// Several claims share the PCN: narrow to the date of service (unless none
// is left), then to the one with the same charge.
Pairing bySharedPcn(const SharedPcn& shared, const readers::RemitClaim& claim) {
  Pairing p;
  auto sameCharge = shared.byCharge.find(claim.charge);
  if (sameCharge != shared.byCharge.end() && sameCharge->second.first == 1) {
    p.kept = {static_cast<std::uint32_t>(sameCharge->second.second)};
  } else if (shared.kept.size() == 1) {
    p.kept = shared.kept;
  } else {
    p.status = MatchStatus::multiple_candidates;
    p.kept = {shared.kept.front()};
    p.shared = &shared.ids;
    p.note = reasons::sharedPcnNote(shared.kept.size(), claim.pcn);
    return p;
  }
  p.status = MatchStatus::exact_pcn;
  return p;
}

// Patient and date: claims not matched yet come first; a charge settles a tie.
Pairing byPatientAndDate(const Run& run, const readers::RemitClaim& claim,
                         const SubmittedIndex& index, const std::string& dos) {
  std::string key;
  SubmittedIndex::patientDateKey(key, claim.patient.last, claim.patient.first, dos);
  const Hits all = SubmittedIndex::hits(index.byPatientDate, key);
  Pairing p;
  for (std::uint32_t i : all)
    if (!run.matched[i]) p.kept.push_back(i);
  if (p.kept.empty()) p.kept.assign(all.begin(), all.end());
  if (p.kept.size() == 1) {
    p.status = MatchStatus::low_confidence_patient_dos;
    p.note = reasons::patientDateNote();
  } else if (p.kept.size() > 1) {
    Candidates sameCharge = withCharge(run, p.kept, claim.charge);
    if (sameCharge.size() == 1) {
      p.kept = std::move(sameCharge);
      p.status = MatchStatus::low_confidence_patient_dos;
      p.note = reasons::patientDateChargeNote();
    } else {
      p.status = MatchStatus::multiple_candidates;
      p.note = reasons::ambiguousPatientDateNote(p.kept.size(), dos);
    }
  }
  return p;
}

// The lists worked out once and shared by the remitted claims that end
// with them, for one run of the pairing.
struct SharedLists {
  std::unordered_map<std::string, SharedPcn> byPcnAndDate;
  // By the list's first position in its index: lists of an index never overlap.
  std::unordered_map<const std::uint32_t*, SubmittedIds> idsOf;

  const SubmittedIds& ids(const Run& run, Hits list) {
    auto [it, created] = idsOf.try_emplace(list.data());
    if (created) {
      std::vector<std::string> ids;
      ids.reserve(list.size());
      for (std::uint32_t i : list) ids.emplace_back(run.submitted[i]->id);
      it->second = SubmittedIds(std::move(ids));
    }
    return it->second;
  }
};

// The first rule that applies.
Pairing pairClaim(const Run& run, const readers::RemitClaim& claim, const SubmittedIndex& index,
                  Hits pcnHits, const std::string& pcnKey, SharedLists& lists) {
  const std::string dos = dateOfService(claim);
  if (pcnHits.size() == 1) return {MatchStatus::exact_pcn, {pcnHits.front()}, std::nullopt};
  if (pcnHits.size() > 1) {
    auto [it, created] = lists.byPcnAndDate.try_emplace(pcnKey + '\n' + dos);
    if (created) it->second = sharedPcn(run, pcnHits, dos);
    return bySharedPcn(it->second, claim);
  }
  const Hits icnHits = SubmittedIndex::hits(index.byIcn, normalisedKey(claim.payerClaimControl));
  if (icnHits.size() == 1) return {MatchStatus::exact_icn, {icnHits.front()}, std::nullopt};
  if (icnHits.size() > 1)
    return {MatchStatus::multiple_candidates,
            {icnHits.front()},
            std::nullopt,
            &lists.ids(run, icnHits)};
  if (!dos.empty()) return byPatientAndDate(run, claim, index, dos);
  return {};
}

void countMatch(MatchSummary& summary, MatchStatus status) {
  switch (status) {
    case MatchStatus::exact_pcn:
    case MatchStatus::exact_icn:
      ++summary.exact;
      break;
    case MatchStatus::low_confidence_patient_dos:
      ++summary.lowConfidence;
      break;
    case MatchStatus::multiple_candidates:
      ++summary.multipleCandidates;
      break;
    case MatchStatus::unmatched:
      ++summary.unmatchedRemits;
      break;
  }
}

}  // namespace

void matchClaims(Run& run) {
  countDuplicatePayments(run);
  run.matched.assign(run.submitted.size(), false);
  const SubmittedIndex index(run.submitted);
  SharedLists lists;
  // The PCN lists whose claims have all joined the matched set already.
  std::vector<bool> markedPcns(index.byPcn.groups(), false);
  std::size_t remitted = 0;
  for (const readers::Payment* payment : run.payments) remitted += payment->claims.size();
  run.remitClaims.reserve(remitted);
  run.pairing.reserve(remitted);
  run.result.claimMatches.reserve(remitted);
  KeyGroups byIcn(remitted);
  std::string pcnKey;  // the claim's normalised PCN, in storage kept from claim to claim

  for (const readers::Payment* payment : run.payments) {
    for (const readers::RemitClaim& claim : payment->claims) {
      if (!claim.payerClaimControl.empty())
        byIcn.add(normalisedKey(pcnKey, claim.payerClaimControl),
                  static_cast<std::uint32_t>(run.remitClaims.size()));
      run.remitClaims.push_back(&claim);
      run.pairing.push_back(-1);
      if (run.submitted.empty()) continue;

      normalisedKey(pcnKey, claim.pcn);
      const std::int32_t pcnGroup = SubmittedIndex::group(index.byPcn, pcnKey);
      const Hits pcnHits = index.byPcn.positions(pcnGroup);
      Pairing p = pairClaim(run, claim, index, pcnHits, pcnKey, lists);
      countMatch(run.result.matchSummary, p.status);
      ClaimMatch match{p.status, {}, std::move(p.note)};
      if (p.status == MatchStatus::unmatched) {
        ++run.result.unmatchedRemitClaims;
      } else {
        if (p.shared != nullptr) {
          match.submittedIds = *p.shared;
        } else if (p.kept.size() == 1) {
          match.submittedIds = SubmittedIds(std::string(run.submitted[p.kept.front()]->id));
        } else {
          std::vector<std::string> ids;
          ids.reserve(p.kept.size());
          for (std::uint32_t i : p.kept) ids.emplace_back(run.submitted[i]->id);
          match.submittedIds = SubmittedIds(std::move(ids));
        }
        run.matched[p.kept.front()] = true;
        run.pairing.back() = static_cast<std::int32_t>(p.kept.front());
        // Every claim that shares the PCN counts as matched, not only the pair.
        if (pcnGroup != KeyGroups::kNone && !markedPcns[static_cast<std::size_t>(pcnGroup)]) {
          markedPcns[static_cast<std::size_t>(pcnGroup)] = true;
          for (std::uint32_t i : pcnHits) run.matched[i] = true;
        }
      }
      run.result.claimMatches.emplace_back(TextRef::view(claim.id), std::move(match));
    }
  }
  byIcn.finish();
  run.claimByIcn = std::move(byIcn);
}

}  // namespace quorvial::engine::detail
