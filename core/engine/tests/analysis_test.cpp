/*
 * Checks the remittance analysis from input to output: tests build remitted payments, submitted
 * claims and acknowledgements in memory, run them through the analysis and compare the resulting
 * lines, baselines, matches, work items, patterns and totals. Most go through one helper that
 * keeps the input files alive, because the result refers back to their records; a few drive the
 * line matcher, the session or the advice function directly. Amounts are whole cents and dates are
 * ISO text. The current date is passed in as an option, so ages and deadlines come out the same on
 * any day. Expected sentences and ids are written out in full in many places, so a change of
 * wording shows up as a failure here.
 */
#include "core/engine/analysis.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <set>

#include "core/engine/matching.hpp"
#include "core/engine/tests/engine_fixtures.hpp"
#include "core/readers/json.hpp"

namespace quorvial::engine {
namespace {

using namespace quorvial::engine::testing;

// The date is fixed because ages, deadlines and expiry are counted from it. With the default, a
// claim submitted on 2026-03-01 is 31 days old and one of 2026-03-08 is 24, which puts them on
// either side of the 30-day follow-up limit.
AnalysisOptions optionsFor(std::string today = "2026-04-01") {
  AnalysisOptions o;
  o.today = std::move(today);
  return o;
}

// The files are kept for the rest of the run: an analysis views their records.
AnalysisResult analyse(std::vector<readers::RemitFile> remits,
                       std::vector<readers::SubmissionFile> subs, const AnalysisOptions& o) {
  // Static, so the files live until the program ends, and a deque, so that adding the next pair
  // leaves the earlier ones where they are. Results from several calls can then be held side by
  // side in one test.
  static std::deque<
      std::pair<std::vector<readers::RemitFile>, std::vector<readers::SubmissionFile>>>
      kept;
  // The bindings refer to the stored pair. The pointers gathered below must come from these, as
  // the parameters have been moved from and end with the call.
  auto& [keptRemits, keptSubs] = kept.emplace_back(std::move(remits), std::move(subs));
  std::vector<const readers::RemitFile*> r;
  for (const auto& f : keptRemits) r.push_back(&f);
  std::vector<const readers::SubmissionFile*> s;
  for (const auto& f : keptSubs) s.push_back(&f);
  return analyzeRemits(r, s, o);
}

// Gives the first item of that type in queue order, or null when there is none, so tests can also
// use it to show that a type is absent. The pointer leads into r.items and is good only while that
// result lives unchanged.
const WorkItem* itemOfType(const AnalysisResult& r, std::string_view type) {
  for (const auto& i : r.items)
    if (keyOf(i.type) == type) return &i;
  return nullptr;
}

TEST(AnalysedLines, AllowedAdjustmentsAndClaimLevelLines) {
  // Allowed is the charge less the adjustments other than PR: 20000 - 5000 - 2000 = 13000, where
  // the last 2000 comes from the claim level. The PR-2 amount of 3000 stays inside the allowed
  // amount and is reported as the patient's share.
  auto c1 =
      claim("A1", {line("99213", 20000, 12000, {adj("CO", "45", 5000), adj("PR", "2", 3000)})});
  c1.adjustments = {adj("CO", "45", 2000)};
  auto c2 = claim("A2", {line("99213", 10000, 8000), line("99214", 10000, 8000)});
  c2.adjustments = {adj("CO", "45", 2000)};
  auto c3 = claim("A3", {});
  c3.charge = 5000;
  c3.paid = 5000;
  c3.remarks = {"N1"};
  // An only line without adjustments of its own, and a claim without lines:
  // each takes the claim's.
  auto c4 = claim("A4", {line("99213", 10000, 9000)});
  c4.adjustments = {adj("CO", "45", 1000)};
  auto c5 = claim("A5", {});
  c5.charge = 5000;
  c5.paid = 4000;
  c5.adjustments = {adj("OA", "23", 1000)};
  auto r = analyse({remitFile("r1", {payment("ACME", {c1, c2, c3, c4, c5})})}, {}, optionsFor());
  ASSERT_EQ(r.lines.size(), 6u);
  // The claim-level CO-45 joins the only line, after the line's own; a copy
  // of the lines keeps them after the result has gone.
  std::vector<AnalysedLine> copied;
  {
    // The copy is taken from a result that is destroyed at the end of this block. If the copied
    // lines pointed into storage owned by the result for their joined adjustments, the second pass
    // of the loop below would read freed memory.
    AnalysisResult gone = r;
    copied = gone.lines;
  }
  for (const auto& lines : {r.lines, copied}) {
    ASSERT_EQ(lines[0].adjustments.size(), 3u);
    EXPECT_EQ(lines[0].adjustments[0], adj("CO", "45", 5000));
    EXPECT_EQ(lines[0].adjustments[2], adj("CO", "45", 2000));
    EXPECT_EQ(nlohmann::json(lines[4].adjustments), nlohmann::json::array({adj("CO", "45", 1000)}));
    EXPECT_EQ(nlohmann::json(lines[5].adjustments), nlohmann::json::array({adj("OA", "23", 1000)}));
    EXPECT_EQ(lines[5].allowed, 4000);
  }
  EXPECT_EQ(r.lines[0].allowed, 20000 - 5000 - 2000);
  EXPECT_EQ(r.lines[0].allowedSource, "derived");
  EXPECT_EQ(r.lines[0].patientResp, 3000);
  EXPECT_EQ(r.lines[1].adjustments.size(), 0u);  // with two lines it joins neither
  EXPECT_EQ(r.lines[3].id, "r1:t0:c2:l0");
  EXPECT_EQ(r.lines[3].procedure, "(claim)");
  EXPECT_EQ(r.lines[3].remarks, std::vector<std::string>{"N1"});
  EXPECT_EQ(r.lines[0].patientKey, "SMITH|J");
  // Six lines can fall into six classes at most, so eight entries mean that classes without a line
  // are listed too.
  EXPECT_EQ(r.summary.byClass.size(), 8u);
  EXPECT_TRUE(r.claimMatches.empty());
}

TEST(Baselines, ModeMedianAndOrder) {
  // Turns each amount into a claim of its own with one line. The allowed amount is set outright,
  // so the samples do not depend on how it would be derived from charge and adjustments.
  auto paidLines = [](std::vector<Cents> allowed, std::string code) {
    std::vector<readers::RemitClaim> claims;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
      auto l = line(code, 20000, allowed[i]);
      l.allowed = allowed[i];
      claims.push_back(claim("P" + code + std::to_string(i), {l}));
    }
    return claims;
  };
  // The 99214 group comes first in the file but has five samples, so it must sort behind the two
  // groups of six. Its five amounts all differ, which leaves no mode and makes the median, 9100,
  // the baseline.
  auto claims = paidLines({9000, 9500, 8800, 9100, 9200}, "99214");
  for (auto& c : paidLines({9000, 9000, 9500, 8800, 9000, 9300}, "99213")) claims.push_back(c);
  for (auto& c : paidLines({9000, 9100, 9101, 9200, 9300, 9400}, "99215")) claims.push_back(c);
  for (auto& c : paidLines({9000, 9000, 9500, 9500, 9100}, "99212")) claims.push_back(c);
  auto r = analyse({remitFile("r1", {payment("Acme", claims)})}, {}, optionsFor());
  ASSERT_EQ(r.baselines.size(), 4u);
  EXPECT_EQ(r.baselines[0].key, "ACME|99213|");  // six samples first, ties in first-seen order
  EXPECT_EQ(r.baselines[0].method, "mode");
  // 9000 occurs three times among the six samples, more often than any other amount, so the mode
  // is used.
  EXPECT_EQ(r.baselines[0].baseline, 9000);
  EXPECT_EQ(r.baselines[1].key, "ACME|99215|");
  // With six samples the median is the mean of the middle two: (9101 + 9200) / 2 = 9150.5.
  EXPECT_EQ(r.baselines[1].median, 9151);  // 9150.5 rounds up
  EXPECT_EQ(r.baselines[2].key, "ACME|99214|");
  EXPECT_EQ(r.baselines[2].method, "median");
  EXPECT_EQ(r.baselines[2].baseline, 9100);
  EXPECT_EQ(r.baselines[3].mode, std::nullopt);  // two values tie at the top
}

TEST(Classification, ClassesReasonsAndAmounts) {
  struct Case {
    std::string name;
    readers::RemitClaim claim;
    std::string cls;
    std::string reason;
    std::string itemType;
    Cents recoverable;
  };
  auto sv06 = line("99213", 20000, 8000);
  // The remitted line itself names the code that was billed, so a downcode is found here without
  // any submission file loaded.
  sv06.rareFields().originalProcedure = "99214";
  auto sv06With186 = sv06;
  sv06With186.adjustments = {adj("CO", "186", 1000)};
  auto crossover = claim("X", {line("99213", 10000, 6000, {adj("PR", "1", 4000)})}, "19");
  crossover.rareFields().crossoverPayer = "SECOND CO";
  // An empty reason means the sentence is not checked, not that the line has none; an empty item
  // type means no work item may arise. Without an expected amount a denial puts the full charge at
  // stake: the status 4 case with 5000 of CO-45 still gives 15000. A partial denial counts the
  // denying adjustments instead, 4000 + 1000 = 5000. When CO-45 covers the whole charge, that
  // class wins over the denial status.
  const std::vector<Case> cases = {
      {"reversal", claim("R", {line("99213", -10000, -6000)}, "22"), "reversal",
       "Claim reversal (CLP02=22); pair with the corrected claim to get the net amount.", "", 0},
      {"forwarded", crossover, "cob",
       "Processed and forwarded to secondary payer (SECOND CO); confirm crossover receipt and "
       "secondary "
       "payment.",
       "cob_followup", 0},
      {"downcode", claim("D", {sv06}), "downcode", "Billed 99214, paid as 99213 (lower level).",
       "downcode", 0},
      {"downcode with 186", claim("D2", {sv06With186}), "downcode",
       "Billed 99214, paid as 99213 (lower level); CARC 186 level-of-care change.", "downcode", 0},
      {"186 only", claim("D3", {line("99213", 20000, 8000, {adj("CO", "186", 1000)})}), "downcode",
       "CARC 186 level-of-care change adjustment.", "downcode", 0},
      {"zero pay", claim("Z", {line("99213", 15000, 0, {adj("CO", "45", 15000)})}), "co45_zero",
       "Entire line written off as CO-45 with $0 paid \xE2\x80\x94 fee-schedule load or contract "
       "error "
       "is likely.",
       "co45_zero", 0},
      {"zero pay with PR is paid",
       claim("Z2", {line("99213", 15000, 0, {adj("CO", "45", 15000), adj("PR", "1", 1000)})}),
       "paid", "", "", 0},
      {"status 4 with partial CO-45",
       claim("S4", {line("99213", 15000, 0, {adj("CO", "45", 5000)})}, "4"), "denial", "", "denial",
       15000},
      {"status 4, whole-line CO-45",
       claim("S5", {line("99213", 15000, 0, {adj("CO", "45", 15000)})}, "4"), "co45_zero", "",
       "co45_zero", 0},
      {"denial without expectation",
       claim("N", {line("99213", 15000, 0, {adj("CO", "50", 15000)})}), "denial", "", "denial",
       15000},
      {"partial denial",
       claim("P", {line("99213", 11000, 6000, {adj("CO", "197", 4000), adj("CO", "16", 1000)})}),
       "partial_denial", "Partially denied: CO-197, CO-16 reduced payment by $50.00.",
       "partial_denial", 5000},
      {"sequestration is no denial",
       claim("Q", {line("99213", 10000, 9800, {adj("CO", "253", 200)})}), "paid", "", "", 0},
      {"informational code is no denial",
       claim("I", {line("99213", 10000, 9000, {adj("OA", "18", 1000)})}), "paid", "", "", 0},
      {"unknown code is a denial",
       claim("U", {line("99213", 10000, 9000, {adj("CO", "999", 1000)})}), "partial_denial",
       "Partially denied: CO-999 reduced payment by $10.00.", "partial_denial", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is analysed alone, so no line can supply a baseline or a payer ratio that would
    // change the expected amount of another.
    auto r = analyse({remitFile("r1", {payment("ACME HEALTH", {c.claim})})}, {}, optionsFor());
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(keyOf(r.lines[0].cls), c.cls);
    if (!c.reason.empty()) EXPECT_EQ(r.lines[0].reason, c.reason);
    if (c.itemType.empty()) {
      EXPECT_TRUE(r.items.empty());
    } else {
      ASSERT_EQ(r.items.size(), 1u);
      EXPECT_EQ(keyOf(r.items[0].type), c.itemType);
      EXPECT_EQ(r.items[0].recoverable, c.recoverable);
    }
  }
}

// The lines under one baseline share the end of their sentence; a code with
// a '|' (its key then reads as another code) gets the sentence in full.
TEST(Classification, BaselineUnderpaymentSentences) {
  for (const std::string code : {"99213", "9|9"}) {
    SCOPED_TRACE(code);
    // Five lines at 10000 make that the mode. The two low lines belong to the same group, which is
    // why the sentence counts seven lines although they are the ones being judged against it.
    std::vector<readers::ServiceLine> lines(5, line(code, 10000, 10000));
    lines.push_back(line(code, 5000, 5000));
    lines.push_back(line(code, 4000, 4000));
    auto r =
        analyse({remitFile("r1", {payment("ACME HEALTH", {claim("B", lines)})})}, {}, optionsFor());
    ASSERT_EQ(r.lines.size(), 7u);
    const std::string tail = " vs. this payer's usual $100.00 for " + code + " (mode of 7 lines).";
    EXPECT_EQ(r.lines[5].reason, "Allowed $50.00" + tail);
    EXPECT_EQ(r.lines[6].reason, "Allowed $40.00" + tail);
  }
}

TEST(Classification, DenialReasonNamesTheCode) {
  auto r = analyse(
      {remitFile(
          "r1", {payment("ACME",
                         {claim("S4", {line("99213", 15000, 0, {adj("CO", "45", 5000)})}, "4")})})},
      {}, optionsFor());
  ASSERT_EQ(keyOf(r.lines[0].cls), "denial");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // description after the code is left open, apart from the full stop at its end.
  EXPECT_EQ(r.lines[0].reason.rfind("Denied CO-45: ", 0), 0u) << r.lines[0].reason;
  EXPECT_EQ(r.lines[0].reason.back(), '.');
}

// The tolerated gap is 500 cents at a price of 10000 and 900 at 30000, so it is neither one fixed
// sum nor one fixed percentage. A gap exactly at the limit still counts as paid; one cent more
// makes an underpayment.
TEST(Classification, UnderpaymentAgainstContractTolerance) {
  struct Case {
    Cents price;
    Cents allowed;
    bool under;
  };
  const Case cases[] = {
      {10000, 9499, true}, {10000, 9500, false}, {30000, 29099, true}, {30000, 29100, false}};
  for (const auto& c : cases) {
    AnalysisOptions o = optionsFor();
    // The row is filled by position in the order of the FeeRate fields: id, payer pattern,
    // procedure, modifier, price, note. The pattern "*" applies to ACME here and is what the rule
    // label shows in brackets.
    o.feeSchedule = {{"f", "*", "99213", std::nullopt, c.price, std::nullopt}};
    auto l = line("99213", 40000, c.allowed);
    l.allowed = c.allowed;
    auto r = analyse({remitFile("r1", {payment("ACME", {claim("A", {l})})})}, {}, o);
    EXPECT_EQ(keyOf(r.lines[0].cls), c.under ? "underpayment" : "paid")
        << c.price << " " << c.allowed;
    if (c.under) {
      // Once the tolerance is passed the whole gap is claimed, not just the part beyond it: 10000
      // - 9499 = 501.
      EXPECT_EQ(r.items[0].recoverable, c.price - c.allowed);
      EXPECT_EQ(r.items[0].ruleLabel, "Contract fee schedule (*)");
      EXPECT_EQ(keyOf(r.items[0].evidenceTier), "contract");
      EXPECT_EQ(r.items[0].appealability, 0.85);
    }
  }
}

TEST(Classification, PayerRatioRoundsHalvesUpFromDoubles) {
  // Three paid lines teach a ratio of 0.7; a denied line of 51.25 then
  // expects 5125 * 0.7 = 3587.4999... in doubles? No: 3587.5, rounded up.
  std::vector<readers::RemitClaim> claims;
  // Three different codes with one sample each, and a fourth on the denied line, leave no code
  // with enough samples for a baseline. The expected amount can then come only from the ratio of
  // allowed to charge across the payer, 7000 / 10000.
  for (int i = 0; i < 3; ++i) {
    auto l = line("9999" + std::to_string(i), 10000, 7000);
    l.allowed = 7000;
    claims.push_back(claim("R" + std::to_string(i), {l}));
  }
  claims.push_back(claim("D", {line("99213", 5125, 0, {adj("CO", "50", 5125)})}));
  auto r = analyse({remitFile("r1", {payment("ACME", claims)})}, {}, optionsFor());
  const WorkItem* denial = itemOfType(r, "denial");
  ASSERT_NE(denial, nullptr);
  // The double nearest to 0.7 lies slightly below it, so the product 5125 * 0.7 comes out just
  // under 3587.5 and rounds to 3587. Computing the ratio or the product in another way may move
  // this by a cent.
  EXPECT_EQ(denial->expected, std::optional<Cents>(3587));
  EXPECT_EQ(keyOf(denial->evidenceTier), "era_code");
}

// The six remitted claims reach a different outcome or path each. "ABC123 " finds "abc123", so
// case and outer blanks do not count. The two DUP submissions have equal charges and are told
// apart by date. The TWIN pair agrees in both, so neither can be preferred.
TEST(Matching, ClaimPairingRules) {
  auto subs = submissionFile("s1", {
                                       submitted("abc123", 10000, "2026-03-02"),
                                       submitted("DUP", 10000, "2026-03-01"),
                                       submitted("DUP", 10000, "2026-03-02"),
                                       submitted("TWIN", 5000, "2026-03-02"),
                                       submitted("TWIN", 5000, "2026-03-02"),
                                       submitted("OTHER", 7000, "2026-03-05"),
                                   });
  subs.claims[5].originalIcn = "ICN77";
  auto byIcn = claim("NOPE", {line("99213", 7000, 5000)});
  // The claim number NOPE fits no submission, so the pairing has to come from the payer's control
  // number, which is compared without regard to case and outer blanks.
  byIcn.payerClaimControl = " icn77 ";
  auto byPatient = claim("", {line("99213", 100, 100)});
  // With no claim number, patient and service date are what remain, and 2026-03-05 is the date of
  // a single submission. The charges, 100 and 7000, do not agree, so this pairing is reported as
  // low confidence.
  byPatient.statementFrom = "2026-03-05";
  auto lonely = claim("ZZZ", {});
  lonely.statementFrom = "";
  auto r =
      analyse({remitFile("r1", {payment("ACME", {claim("ABC123 ", {line("99213", 10000, 8000)}),
                                                 claim("DUP", {line("99213", 10000, 8000)}),
                                                 claim("TWIN", {line("99213", 5000, 4000)}), byIcn,
                                                 byPatient, lonely})})},
              {subs}, optionsFor());
  ASSERT_EQ(r.claimMatches.size(), 6u);
  EXPECT_EQ(keyOf(r.claimMatches[0].second.status), "exact_pcn");
  EXPECT_EQ(keyOf(r.claimMatches[1].second.status), "exact_pcn");
  EXPECT_EQ(r.claimMatches[1].second.submittedIds, std::vector<std::string>{"s1:c2"});
  EXPECT_EQ(keyOf(r.claimMatches[2].second.status), "multiple_candidates");
  EXPECT_EQ(r.claimMatches[2].second.submittedIds, (std::vector<std::string>{"s1:c3", "s1:c4"}));
  EXPECT_EQ(r.claimMatches[2].second.note,
            "2 submitted claims share PCN TWIN; review for split or duplicate submissions.");
  EXPECT_EQ(keyOf(r.claimMatches[3].second.status), "exact_icn");
  EXPECT_EQ(keyOf(r.claimMatches[4].second.status), "low_confidence_patient_dos");
  EXPECT_EQ(keyOf(r.claimMatches[5].second.status), "unmatched");
  // The two PCN pairings and the one by control number. With one low-confidence, one multiple and
  // one unmatched claim, the six remitted claims are accounted for.
  EXPECT_EQ(r.matchSummary.exact, 3);
  EXPECT_EQ(r.matchSummary.lowConfidence, 1);
  EXPECT_EQ(r.matchSummary.multipleCandidates, 1);
  EXPECT_EQ(r.unmatchedRemitClaims, 1);
  // Every claim sharing a matched PCN counts as matched: no follow-ups.
  EXPECT_EQ(r.matchedSubmissions, 6);
  EXPECT_EQ(itemOfType(r, "ghost_ar"), nullptr);
}

// Both submitted lines carry the same charge and neither has the remitted code, so the control
// number decides. The billed code is then taken from the line it points to, 97110, and since the
// paid code differs the line becomes a downcode. The sentence lacks the "(lower level)" seen for
// 99214 paid as 99213.
TEST(Matching, LineControlNumberWinsOverProcedure) {
  auto sub = submitted("PCN1", 20000, "2026-03-02",
                       {submittedLine("99214", 10000), submittedLine("97110", 10000)});
  sub.lines[1].controlNumber = "LINE2";
  auto remitted = line("99213", 10000, 8000);
  remitted.controlNumber = "LINE2";
  auto r = analyse({remitFile("r1", {payment("ACME", {claim("PCN1", {remitted})})})},
                   {submissionFile("s1", {sub})}, optionsFor());
  EXPECT_EQ(r.lines[0].submittedProcedure, "97110");
  EXPECT_EQ(keyOf(r.lines[0].cls), "downcode");
  EXPECT_EQ(r.lines[0].reason, "Billed 97110, paid as 99213.");
}

// The index a claim of many lines pairs its lines through gives the scan's
// answers, line by line, over two remitted claims paired with it.
TEST(Matching, IndexedLinePairingAgreesWithTheScan) {
  const char* codes[] = {"99213", "99214", "97110", "J1100"};
  const char* dates[] = {"", "2026-03-02", "2026-03-03"};
  // Modifier lists that join with "," to the same text pair as that text:
  // "25,59" with 25 and 59, an empty code with none.
  const std::vector<std::vector<std::string>> mods = {{"25"}, {"59"},   {"25", "59"}, {"25,59"},
                                                      {""},   {"", ""}, {","}};
  // A fixed seed repeats the same sequence on every run, so a failing round can be reproduced. The
  // unsigned arithmetic wraps by definition, and the upper half of the state is used because the
  // low bits of such a generator repeat after short periods.
  std::uint32_t seed = 7;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 20; ++round) {
    readers::SubmittedClaim sub = submitted("P", 0, "2026-03-02", {submittedLine("99213", 1)});
    sub.lines.clear();
    // Starting at the threshold keeps each round in the range where the matcher works through its
    // index. Below it the comparison would not exercise the index.
    const std::size_t count = SubmittedLineMatcher::kIndexedFrom + next(60);
    for (std::size_t i = 0; i < count; ++i) {
      // The few codes, amounts and dates make lines that agree in several fields common. Ties like
      // these are where an index could return a different line than a scan in order.
      auto l = submittedLine(codes[next(4)], 100 * (1 + next(5)), dates[next(3)]);
      if (next(3) == 0) l.modifiers = mods[next(mods.size())];
      if (next(8) == 0) l.controlNumber = "L" + std::to_string(next(10));
      sub.lines.push_back(l);
    }
    SubmittedLineMatcher matcher(sub);
    for (int remitted = 0; remitted < 2; ++remitted) {
      // Both kinds of bookkeeping start afresh for the second remitted claim: reset() for the
      // matcher, a new set and new bits for the scans. Without the reset, lines taken by the first
      // claim would still be missing from the index.
      matcher.reset();
      std::set<std::size_t> used;
      std::uint64_t usedBits = 0;  // the scan of claims of up to 64 lines
      // Five more remitted lines than submitted ones, so the run goes on after the free lines grow
      // scarce and the no-match answer is compared as well. Remitted charges and control numbers
      // also range a little wider than the submitted ones, giving values with no counterpart.
      for (std::size_t k = 0; k < count + 5; ++k) {
        auto l = line(codes[next(4)], 100 * (1 + next(6)), 0, {}, dates[next(3)]);
        if (next(3) == 0) l.modifiers = mods[next(mods.size())];
        if (next(5) == 0) l.rareFields().originalModifiers = mods[next(mods.size())];
        if (next(4) == 0) l.rareFields().originalProcedure = codes[next(4)];
        if (next(6) == 0) l.controlNumber = "L" + std::to_string(next(12));
        // Each of the three ways records used lines for itself, so each must see the same remitted
        // lines in the same order, once. Skipping a call for one of them would make the later
        // answers drift apart.
        const readers::SubmittedLine* scanned = matchSubmittedLine(sub, l, used);
        // Pointers are compared, so the same submitted line must be chosen; another line with
        // equal contents would fail.
        EXPECT_EQ(matcher.match(l), scanned) << round << " " << k;
        // The bit mask has one bit per submitted line, so it can serve only claims of up to 64.
        // The line count stays the same within a round, so the mask is used for the whole round or
        // not at all.
        if (count <= 64) EXPECT_EQ(matchSubmittedLine(sub, l, usedBits), scanned) << round;
      }
    }
  }
}

// Thousands of remitted and submitted claims under one PCN: each remitted
// claim is paired as the rules say, and those ending with the same long
// list of candidates share it.
TEST(Matching, ManyClaimsSharingOnePcn) {
  // Submissions c0 to c1999 and c2000 share one date, with c2000 alone charging 777; c2001 to
  // c2010 have a later date. That makes 2011 under the one number.
  std::vector<readers::SubmittedClaim> subs;
  for (int i = 0; i < 2000; ++i) subs.push_back(submitted("P", 100, "2026-03-02"));
  subs.push_back(submitted("P", 777, "2026-03-02"));
  for (int i = 0; i < 10; ++i) subs.push_back(submitted("P", 100, "2026-03-09"));
  std::vector<readers::RemitClaim> remitted;
  for (int i = 0; i < 2000; ++i) {
    auto c = claim("P", {line("99213", i % 4 == 3 ? 777 : 100, 50)});
    // Four kinds of remitted claim take turns, 500 of each: the common date, the later date, a
    // date that no submission has, and the charge of 777 with the common date.
    c.statementFrom = i % 4 == 1 ? "2026-03-09" : i % 4 == 2 ? "2026-04-01" : "2026-03-02";
    remitted.push_back(c);
  }
  auto r = analyse({remitFile("r1", {payment("ACME", remitted)})}, {submissionFile("s1", subs)},
                   optionsFor());
  ASSERT_EQ(r.claimMatches.size(), 2000u);
  // One claim of each kind at i and its next occurrence at i + 4 are enough, since the pattern
  // repeats every four claims.
  for (int i = 0; i < 8; ++i) {
    const ClaimMatch& m = r.claimMatches[static_cast<std::size_t>(i)].second;
    const ClaimMatch& again = r.claimMatches[static_cast<std::size_t>(i + 4)].second;
    switch (i % 4) {
      case 0:  // the 2,001 claims of that date
        EXPECT_EQ(keyOf(m.status), "multiple_candidates");
        // The 2001 include c2000, whose charge of 777 differs from the remitted 100. The charge
        // settles a pairing when it singles out one claim; otherwise the date narrows the whole
        // list.
        EXPECT_EQ(m.submittedIds.size(), 2001u);
        EXPECT_EQ(m.submittedIds[0], "s1:c0");
        EXPECT_EQ(m.note,
                  "2001 submitted claims share PCN P; review for split or duplicate "
                  "submissions.");
        // Equal addresses show one list in memory. With a copy for each claim, 500 claims would
        // hold 2001 ids each.
        EXPECT_EQ(m.submittedIds.list().data(), again.submittedIds.list().data());
        break;
      case 1:  // the ten of the other date
        EXPECT_EQ(m.submittedIds.size(), 10u);
        EXPECT_EQ(m.submittedIds[0], "s1:c2001");
        break;
      case 2:  // no claim of that date: all of them
        EXPECT_EQ(m.submittedIds.size(), 2011u);
        EXPECT_EQ(m.submittedIds.list().data(), again.submittedIds.list().data());
        break;
      case 3:  // the one claim with that charge
        EXPECT_EQ(keyOf(m.status), "exact_pcn");
        EXPECT_EQ(m.submittedIds, std::vector<std::string>{"s1:c2000"});
        break;
    }
  }
  EXPECT_EQ(r.matchSummary.exact, 500);
  EXPECT_EQ(r.matchSummary.multipleCandidates, 1500);
  // Submissions are counted once, however many remitted claims list them.
  EXPECT_EQ(r.matchedSubmissions, 2011);
}

TEST(Matching, DuplicatePaymentsCountOncePerCopy) {
  auto p = payment("ACME", {claim("A", {line("99213", 100, 100)})});
  auto r = analyse({remitFile("r1", {p, p, p})}, {}, optionsFor());
  // Of three equal payments the first counts as the original and the other two as duplicates.
  EXPECT_EQ(r.matchSummary.duplicateRemitPayments, 2);
}

TEST(WorkItems, DeadlinesUrgencyAndExpiry) {
  auto denied = [] { return claim("A", {line("99213", 10000, 0, {adj("CO", "50", 10000)})}); };
  struct Case {
    std::string today;
    int daysLeft;
    bool expired;
    double urgency;
  };
  // The payment of 2026-01-10 gives a deadline 125 days later, 2026-05-15. On that day the item
  // still has 0 days left and the highest urgency; it expires the day after. The urgency steps are
  // seen at 0, 15 and 31 days left, with 0.1 once expired.
  const Case cases[] = {{"2026-05-16", -1, true, 0.1},
                        {"2026-05-15", 0, false, 2},
                        {"2026-04-30", 15, false, 1.5},
                        {"2026-04-14", 31, false, 1}};
  for (const auto& c : cases) {
    auto r = analyse({remitFile("r1", {payment("MEDICARE PART B", {denied()}, "2026-01-10")})}, {},
                     optionsFor(c.today));
    ASSERT_EQ(r.items.size(), 1u);
    const WorkItem& item = r.items[0];
    EXPECT_EQ(item.deadline, "2026-05-15");
    EXPECT_EQ(item.ruleLabel, "Medicare (FFS)");
    EXPECT_EQ(item.daysLeft, c.daysLeft);
    EXPECT_EQ(item.expired, c.expired);
    EXPECT_EQ(item.urgency, c.urgency);
    // Expiry sets the recoverable amount to zero, and with it the score, which is the product of
    // amount, appealability and urgency.
    EXPECT_EQ(item.recoverable, c.expired ? 0 : 10000);
    EXPECT_EQ(item.score,
              static_cast<double>(item.recoverable) * item.appealability * item.urgency);
  }
  // No payment date: the production date, then today.
  auto p = payment("ACME", {denied()}, "");
  // This payer gets 180 days: from 2026-02-01 to 2026-07-31, and with no date on the payment at
  // all from today, 2026-04-01, to 2026-09-28.
  p.productionDate = "2026-02-01";
  auto r = analyse({remitFile("r1", {p})}, {}, optionsFor());
  EXPECT_EQ(r.items[0].deadline, "2026-07-31");
  p.productionDate = "";
  r = analyse({remitFile("r1", {p})}, {}, optionsFor());
  EXPECT_EQ(r.items[0].deadline, "2026-09-28");
}

TEST(WorkItems, AppealabilityOfDenials) {
  struct Case {
    std::vector<readers::Adjustment> adjustments;
    double appealability;
  };
  // The pair of CO-50 and CO-16 gives 1 although CO-16 alone gives 0.8, so the values are not
  // averaged. A code the tables do not know falls to 0.5. Claim status 4 makes each of these a
  // denial, whatever its code.
  const Case cases[] = {
      {{adj("CO", "29", 10000)}, 0.3},  {{adj("CO", "50", 5000), adj("CO", "16", 5000)}, 1},
      {{adj("OA", "23", 10000)}, 0.5},  {{adj("CO", "16", 10000)}, 0.8},
      {{adj("CO", "999", 10000)}, 0.5},
  };
  for (const auto& c : cases) {
    auto r = analyse(
        {remitFile("r1",
                   {payment("ACME", {claim("A", {line("99213", 10000, 0, c.adjustments)}, "4")})})},
        {}, optionsFor());
    ASSERT_FALSE(r.items.empty());
    EXPECT_EQ(r.items[0].appealability, c.appealability) << r.items[0].codes[0];
  }
}

TEST(WorkItems, ProviderLevelTakebacks) {
  // The service date is 416 days before the payment of 2025-03-01, beyond the 365-day lookback.
  // The takeback names this claim by its control number, which is how its age is found.
  auto old = claim("OLD", {line("99213", 100, 100)});
  old.payerClaimControl = "ICN9";
  old.statementFrom = "2024-01-10";
  auto p = payment("ACME", {old}, "2025-03-01");
  readers::PlbRecord plb;
  plb.segmentIndex = 14;
  // Five adjustments give three items: the L6 and AH entries raise none. A takeback beyond the
  // lookback is recoverable in full, one without any reference too but with lower appealability,
  // and one whose reference leads to no loaded claim is listed with 0.
  plb.adjustments = {{"WO", "ICN9", 50000},
                     {"WO", "NOWHERE", 3000},
                     {"72", "", 2500},
                     {"L6", "", -400},
                     {"AH", "", 100}};
  p.plbs = {plb};
  auto r = analyse({remitFile("r1", {p})}, {}, optionsFor("2025-03-10"));
  ASSERT_EQ(r.items.size(), 3u);
  const WorkItem& beyond = r.items[0];
  // File id, payment index, the segment index set above and the position within the record, which
  // keeps several adjustments of one record apart.
  EXPECT_EQ(beyond.id, "plb:r1:t0:14:0");
  EXPECT_EQ(beyond.recoverable, 50000);
  EXPECT_EQ(beyond.appealability, 0.85);
  EXPECT_EQ(beyond.ruleLabel, "Lookback >365d");
  EXPECT_EQ(beyond.reason,
            "PLB WO takeback of $500.00 (ref ICN9) exceeds 365-day lookback window \xE2\x80\x94 "
            "dispute recovery.");
  EXPECT_EQ(beyond.paid, -50000);
  EXPECT_EQ(beyond.procedure, "PLB WO");
  EXPECT_EQ(r.items[1].recoverable, 2500);
  EXPECT_EQ(r.items[1].appealability, 0.6);
  EXPECT_EQ(r.items[1].reason,
            "PLB 72 offset of $25.00 with no claim reference reduced this deposit.");
  EXPECT_EQ(r.items[2].recoverable, 0);
  EXPECT_EQ(r.items[2].reason, "PLB WO offset of $30.00 (ref NOWHERE) reduced this deposit.");
}

TEST(WorkItems, UnpaidSubmissions) {
  // Only two of the four become items: Y is 24 days old and still within the 30 days of waiting,
  // and U has no date to count from. O, at 31 days, is just past the limit.
  auto young = submitted("Y", 10000, "2026-03-08");
  auto old = submitted("O", 10000, "2026-03-01");
  auto lost = submitted("L", 10000, "2025-01-02");
  auto undated = submitted("U", 10000, "");
  auto subs = submissionFile("s1", {young, old, lost, undated});
  auto r = analyse({}, {subs}, optionsFor("2026-04-01"));
  ASSERT_EQ(r.items.size(), 2u);
  const WorkItem* follow = nullptr;
  const WorkItem* gone = nullptr;
  // The conditional yields one of the two pointer variables itself, so the assignment stores the
  // address in the one chosen. The queue order of the two items does not matter this way.
  for (const auto& i : r.items) (i.pcn == "O" ? follow : gone) = &i;
  ASSERT_TRUE(follow && gone);
  EXPECT_EQ(follow->id, "ghost:s1:c1");
  EXPECT_EQ(follow->deadline, "2026-05-30");
  EXPECT_EQ(follow->recoverable, 10000);
  EXPECT_EQ(follow->ruleLabel, "Commercial default timely filing");
  EXPECT_EQ(follow->codes, std::vector<std::string>{"NO-835"});
  EXPECT_EQ(follow->reason,
            "Follow-up lead: submitted 31 days ago with no matching 835 loaded. Load the "
            "clearinghouse 277CA "
            "to confirm the payer accepted it before timely filing closes on 2026-05-30.");
  // Ninety days from 2025-01-02, as 2026-05-30 is from 2026-03-01. The filing limit has passed, so
  // the claim stays listed but brings nothing to recover.
  EXPECT_EQ(gone->deadline, "2025-04-02");
  EXPECT_TRUE(gone->expired);
  EXPECT_EQ(gone->recoverable, 0);
  EXPECT_EQ(gone->appealability, 0.15);
  EXPECT_EQ(r.summary.expiredAmount, 10000);
  EXPECT_EQ(r.summary.ghostCount, 2);
  // The follow-up total includes the expired claim, while the payer's recoverable amount below
  // counts the open one alone. The payer has a row although no payment was loaded.
  EXPECT_EQ(r.summary.ghostAmount, 20000);
  ASSERT_EQ(r.payers.size(), 1u);
  EXPECT_EQ(r.payers[0].payments, 0);
  EXPECT_EQ(r.payers[0].recoverable, 10000);
}

// Money whose deadline has passed is what the summary reports lost: an
// expired line item's amount at stake and a lost submission's, never an
// expired takeback, which can still be disputed.
TEST(WorkItems, ExpiredAmountIsWhatDeadlinesLost) {
  auto p = payment("MEDICARE PART B",
                   {claim("A", {line("99213", 10000, 0, {adj("CO", "50", 10000)})}),
                    claim("B", {line("99214", 20000, 0, {adj("CO", "50", 20000)})})},
                   "2026-01-10");  // appeal deadline 2026-05-15
  readers::PlbRecord plb;
  plb.adjustments = {{"72", "", 2500}};
  p.plbs = {plb};
  auto lost = submissionFile("s1", {submitted("L", 4000, "2025-01-02")});
  struct Case {
    std::string today;
    Cents expiredAmount;
    Cents recoverable;
  };
  const Case cases[] = {
      {"2026-05-15", 4000, 10000 + 20000 + 2500},  // only the submission is lost
      {"2026-05-16", 10000 + 20000 + 4000, 2500},  // the lines are lost too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.today);
    auto r = analyse({remitFile("r1", {p})}, {lost}, optionsFor(c.today));
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.summary.expiredAmount, c.expiredAmount);
    // The same on both days, since this submission ran out in 2025. It is the part of the expired
    // amount that does not come from remitted lines: 34000 - 4000 = 30000 on the second day.
    EXPECT_EQ(lostSubmissionsAmount(r.items), 4000);
    EXPECT_EQ(r.summary.recoverable, c.recoverable);
    const WorkItem* plbItem = itemOfType(r, "plb");
    ASSERT_NE(plbItem, nullptr);
    EXPECT_EQ(plbItem->recoverable, 2500);
  }
  // An analysis run again on the same session starts its totals over.
  AnalysisInput input;
  // The input holds pointers to this file and to the payments inside it, so the file has to
  // outlive the session and its payment list must not be resized meanwhile.
  auto file = remitFile("r1", {p});
  input.remitFiles.push_back(&file);
  for (const auto& pay : file.payments) input.payments.push_back(&pay);
  AnalysisSession session(input);
  session.analyze(optionsFor("2026-05-16"));
  // No submission is loaded here, so the total is 10000 + 20000. Carrying over the first run would
  // give 60000, and the last call, a day earlier, would not return to 0.
  EXPECT_EQ(session.analyze(optionsFor("2026-05-16")).summary.expiredAmount, 30000);
  EXPECT_EQ(session.analyze(optionsFor("2026-05-15")).summary.expiredAmount, 0);
}

readers::AckFile ackFile(std::vector<readers::ClaimAck> claims,
                         std::vector<readers::BatchAck> batches = {}) {
  readers::AckFile f;
  f.id = "a1";
  f.kind = "277CA";
  f.claims = std::move(claims);
  f.batches = std::move(batches);
  return f;
}

// The status code is the same for each acknowledgement, so the codes expected on work items end in
// ":20" after the category.
readers::ClaimAck status(std::string pcn, std::string category, std::string level,
                         std::string date) {
  readers::ClaimAck a;
  a.pcn = std::move(pcn);
  a.category = std::move(category);
  a.statusCode = "20";
  a.level = std::move(level);
  a.statusDate = std::move(date);
  return a;
}

TEST(WorkItems, AcknowledgementsShapeFollowUps) {
  auto accepted = submitted("ACC", 10000, "2025-01-02");
  // The tax id is written without a hyphen here and with one in the acknowledgement, so the two
  // have to be compared in a common form for the claim to be recognised.
  accepted.billingTin = "123456789";
  // Two days old on the day of the analysis, well inside the waiting time. It must be listed all
  // the same, because a rejection needs action at once.
  auto rejected = submitted("REJ", 10000, "2026-03-30");
  auto batchOnly = submitted("BAT", 10000, "2026-02-01");
  batchOnly.gsControl = "123";
  batchOnly.stControl = "1";
  auto subs = submissionFile("s1", {accepted, rejected, batchOnly});
  auto acc1 = status("ACC", "A1", "received", "2025-01-05");
  acc1.providerTin = "12-3456789";
  auto acc2 = status("ACC", "A2", "accepted", "2025-01-10");
  auto rej = status("REJ", "A7", "rejected", "2026-03-31");
  rej.entity = "PR";
  rej.messages = {"Invalid member id", "Also check the date"};
  readers::BatchAck batch;
  // The batch has its control numbers padded with zeros, "000123" and "0001", where the submission
  // has "123" and "1". They must still meet, as this claim has no acknowledgement of its own.
  batch.gsControl = "000123";
  batch.stControl = "0001";
  batch.result = "A";
  batch.ackDate = "2026-02-02";
  AnalysisOptions o = optionsFor("2026-04-01");
  readers::AckFile acks = ackFile({acc1, acc2, rej}, {batch});
  // Acknowledgement files are passed by pointer and are not kept by the helper, so this one stays
  // a local of the test until the last check.
  o.acks = {&acks};
  auto r = analyse({}, {subs}, o);
  ASSERT_EQ(r.items.size(), 3u);
  std::map<std::string, const WorkItem*> byPcn;
  for (const auto& i : r.items) byPcn[std::string(i.pcn)] = &i;

  const WorkItem& late = *byPcn["ACC"];
  EXPECT_EQ(keyOf(late.type), "ghost_ar");
  EXPECT_FALSE(late.expired);
  EXPECT_EQ(late.appealability, 0.7);
  EXPECT_EQ(late.urgency, 0.1);
  // An accepted claim past its deadline is not treated as expired: its urgency is 0.1, yet the
  // score is taken with a factor of 1, so it keeps its place among the open work.
  EXPECT_EQ(late.score, 10000 * 0.7 * 1.0);
  EXPECT_EQ(late.codes, (std::vector<std::string>{"NO-835", "277CA-A2:20"}));
  // The sentence combines two acknowledgements: the earlier date, 2025-01-05, since that is the
  // best proof of timely filing, and the category of the later one, A2.
  EXPECT_EQ(late.reason,
            "Submitted 454 days ago, no 835 loaded. Timely filing passed on 2025-04-02, but the "
            "payer accepted "
            "into adjudication on 2025-01-05 (277CA A2) \xE2\x80\x94 inside the filing limit. Keep "
            "the 277CA as "
            "proof and dispute any CO-29 denial.");
  EXPECT_EQ(nextStepAdvice(late),
            "The payer acknowledged this claim inside the filing limit. Request status and, if "
            "denied CO-29, "
            "appeal with the 277CA as proof.");

  const WorkItem& reject = *byPcn["REJ"];
  EXPECT_EQ(keyOf(reject.type), "front_end_reject");
  EXPECT_EQ(reject.urgency, 1.5);
  EXPECT_EQ(reject.codes, std::vector<std::string>{"277CA-A7:20"});
  // Only the first message is quoted. The date is 90 days after submission on 2026-03-30.
  EXPECT_EQ(reject.reason,
            "Rejected by the payer on 2026-03-31 (277CA A7:20) \xE2\x80\x94 Invalid member id. The "
            "payer has no "
            "claim on file, so no 835 will come. Correct and resubmit before timely filing closes "
            "on 2026-06-28.");
  EXPECT_EQ(r.summary.frontEndRejects, 1);

  const WorkItem& viaBatch = *byPcn["BAT"];
  EXPECT_EQ(viaBatch.codes, (std::vector<std::string>{"NO-835", "999-A"}));
  EXPECT_EQ(viaBatch.reason,
            "Follow-up lead: submitted 59 days ago with no matching 835. The clearinghouse "
            "accepted the 837 "
            "batch on 2026-02-02 (999 A), but no payer 277CA acceptance is loaded \xE2\x80\x94 "
            "check that the "
            "claim reached the payer before 2026-05-02.");
}

// The proof is reached in two steps: the denied claim is paired with its submission, and the
// acknowledgement belongs to that submission. A CO-29 denial otherwise has an appealability of
// 0.3; acceptance one day after submission lifts it to 0.85 and adds the acknowledgement's code.
TEST(WorkItems, TimelyFilingProofUpgradesLateFilingDenials) {
  auto sub = submitted("PCN1", 10000, "2026-01-02");
  auto denied = claim("PCN1", {line("99213", 10000, 0, {adj("CO", "29", 10000)})});
  AnalysisOptions o = optionsFor("2026-04-01");
  readers::AckFile acks = ackFile({status("PCN1", "A2", "accepted", "2026-01-03")});
  o.acks = {&acks};
  auto r =
      analyse({remitFile("r1", {payment("ACME", {denied})})}, {submissionFile("s1", {sub})}, o);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].appealability, 0.85);
  EXPECT_EQ(r.items[0].codes, (std::vector<std::string>{"CO-29", "277CA-A2:20"}));
  // The proof is added after the usual denial sentence, so the text is searched for rather than
  // compared whole.
  EXPECT_NE(r.items[0].reason.find(
                " Timely-filing proof: the 277CA shows the claim accepted on 2026-01-03 "
                "\xE2\x80\x94 attach it to the appeal."),
            std::string::npos);
}

TEST(WorkItems, QueueOrder) {
  auto r = analyse(
      {remitFile("r1",
                 {payment("ACME",
                          {
                              claim("A", {line("99213", 5000, 0, {adj("CO", "50", 5000)})}, "4"),
                              claim("B", {line("99213", 9000, 0, {adj("CO", "50", 9000)})}, "4"),
                              claim("C", {line("99213", 5000, 0, {adj("CO", "50", 5000)})}, "4"),
                          })})},
      {}, optionsFor());
  ASSERT_EQ(r.items.size(), 3u);
  // All three share code, deadline and so appealability and urgency, which leaves the amount to
  // order them: 9000 before the two of 5000.
  EXPECT_EQ(r.items[0].pcn, "B");
  EXPECT_EQ(r.items[1].pcn, "A");  // equal score and amount keep line order
  EXPECT_EQ(r.items[2].pcn, "C");
}

TEST(Patterns, DimensionsAndHints) {
  // The procedure differs in each denial, so no pattern can form on it. What repeats is CO-197
  // with one NPI twice and CO-16 without an NPI twice.
  auto denial = [](std::string pcn, std::string code, std::string npi, std::string cpt) {
    auto c = claim(pcn, {line(cpt, 10000, 0, {adj("CO", code, 10000)})});
    c.renderingNpi = npi;
    return c;
  };
  auto r = analyse({remitFile("r1", {payment("ACME",
                                             {
                                                 denial("1", "197", "111", "99213"),
                                                 denial("2", "197", "111", "99214"),
                                                 denial("3", "197", "", "99215"),
                                                 denial("4", "16", "", "97110"),
                                                 denial("5", "16", "", "97112"),
                                             })})},
                   {}, optionsFor());
  // CO-197 occurs three times for this payer, but the NPI pattern is the one reported for it. The
  // third claim has no NPI and is not counted there; an empty NPI does not form a group either, so
  // CO-16 is reported by code.
  ASSERT_EQ(r.systemicPatterns.size(), 2u);
  const auto& npi = r.systemicPatterns[0];
  EXPECT_EQ(npi.dimension, "rendering_npi");
  EXPECT_EQ(npi.count, 2);
  EXPECT_EQ(npi.claimIds, (std::vector<std::string>{"r1:t0:c0", "r1:t0:c1"}));
  EXPECT_EQ(npi.id, "sys:ACME|CO-197:rendering_npi:111");
  const auto& coding = r.systemicPatterns[1];
  EXPECT_EQ(coding.dimension, "payer_code");
  EXPECT_EQ(coding.dimensionValue, "CO-16");
  EXPECT_EQ(coding.hint,
            "Repeated coding/claim-data denials \xE2\x80\x94 check PM claim scrubbing rules, "
            "modifiers, and POS.");
}

TEST(PromptPay, CandidatesAndExclusions) {
  auto received = [](std::string pcn, std::string date) {
    auto c = claim(pcn, {line("99213", 10000, 8000)});
    c.receivedDate = date;
    return c;
  };
  auto withInterest = received("I", "2026-01-01");
  withInterest.rareFields().interestAmount = 500;
  // From 2026-01-01 to 2026-02-16 is 46 days and from 2026-01-02 it is 45, so a claim qualifies
  // after more than 45 days. The third is as old as the first but already carries interest.
  auto p =
      payment("ACME", {received("46", "2026-01-01"), received("45", "2026-01-02"), withInterest},
              "2026-02-16");
  auto withL6 = payment("ACME", {received("L6", "2026-01-01")}, "2026-02-16");
  // Interest can also be paid at provider level. An L6 entry on the payment rules out its claims,
  // although the claim itself shows no interest.
  withL6.plbs = {readers::PlbRecord{"", "", {{"L6", "", -300}}, 0}};
  auto r = analyse({remitFile("r1", {p, withL6})}, {}, optionsFor());
  ASSERT_EQ(r.promptPayCandidates.size(), 1u);
  EXPECT_EQ(r.promptPayCandidates[0].pcn, "46");
  EXPECT_EQ(r.promptPayCandidates[0].daysElapsed, 46);
}

TEST(Totals, DebitPaymentsLowerDeposits) {
  auto credit = payment("ACME", {claim("A", {line("99213", 20000, 15000)})});
  auto debit = payment("ACME", {claim("B", {line("99213", 10000, 10000)})});
  debit.creditDebit = "D";
  auto r = analyse({remitFile("r1", {credit, debit})}, {}, optionsFor());
  ASSERT_EQ(r.payers.size(), 1u);
  // The debit is subtracted, 15000 - 10000, while the billed total adds both claims, 20000 +
  // 10000.
  EXPECT_EQ(r.payers[0].deposits, 5000);
  EXPECT_EQ(r.summary.deposits, 5000);
  EXPECT_EQ(r.summary.billed, 30000);
}

// Ten claims of the largest amount a file may hold pass 2^53 cents in all:
// the analysis is refused with its message, not shown rounded or wrapped.
TEST(Totals, SumsPastTheExactRangeAreRefused) {
  // Nine of these make 8,999,999,999,999,991, just under 2^53 = 9,007,199,254,740,992; the tenth
  // passes it. Beyond that a double can no longer hold every whole cent.
  const Cents largest = 999999999999999;  // 9,999,999,999,999.99
  std::vector<readers::RemitClaim> claims;
  for (int i = 0; i < 9; ++i)
    claims.push_back(claim("C" + std::to_string(i), {line("99213", largest, 0)}));
  auto r = analyse({remitFile("r1", {payment("ACME", claims)})}, {}, optionsFor());
  EXPECT_EQ(r.summary.billed, 9 * largest);  // still exact
  claims.push_back(claim("C9", {line("99213", largest, 0)}));
  // Caught by hand so that the message can be checked too; another type of exception would escape
  // the handler and fail the test.
  try {
    analyse({remitFile("r1", {payment("ACME", claims)})}, {}, optionsFor());
    FAIL() << "totals past the exact range were accepted";
  } catch (const TotalsOutOfRangeError& e) {
    EXPECT_NE(std::string(e.what()).find("too much to total to the cent"), std::string::npos);
  }
}

TEST(ResultText, EscapesAndAbsentFieldsAsTheTree) {
  // Quote and backslash in the claim number, a control character in the remark, and a payer name
  // with both a valid two-byte character and the byte FF, which UTF-8 does not allow.
  auto c = claim("P\"1\\", {line("99213", 10000, 0, {adj("CO", "50", 10000)})});
  c.serviceLines[0].adjustments[0].setQuantity("2");
  c.serviceLines[0].remarks = {"N\u00e9\x01"};
  auto r = analyse({remitFile("r1", {payment("CAF\xC3\x89 \xFF PLAN", {c}, "2026-01-10")})}, {},
                   optionsFor());
  ASSERT_FALSE(r.items.empty());
  // The direct writer must give the same bytes as building the JSON tree and dumping it, so key
  // order, absent fields and the handling of invalid bytes have to agree. A field added to one
  // needs the other changed as well.
  EXPECT_EQ(analysisResultJson(r), readers::dumpJson(nlohmann::json(r)));
  // Texts are checked eight bytes at a time: what needs escaping, in every
  // place of a block and in the bytes after the last whole one.
  for (const char* text :
       {"", "1234567", "12345678", "123456789", "\"1234567", "1234567\"", "12345678\\",
        "1234\x1f"
        "5678",
        "12345678\x7f", "1234567\xC3\xA9", "12345678\xFF", "1234\t5678abcdefgh",
        "Allowed $68.59 vs. this payer's usual $208.52 for 90834 (median of 573 lines)."}) {
    // The samples put a quote at the first and last byte of a block, a backslash just after it,
    // and a two-byte character across the boundary. The text with \x1f is written as two literals
    // because a hex escape would otherwise take in the digits that follow.
    r.items[0].reason = text;
    r.lines[0].reason = text;
    EXPECT_EQ(analysisResultJson(r), readers::dumpJson(nlohmann::json(r))) << text;
  }
}

TEST(NextStepAdvice, Table) {
  WorkItem item;
  item.type = ItemType::denial;
  // N30 is a remark code without an adjustment code beside it, so the advice falls back to the
  // general sentence for denials.
  item.codes = {"N30"};
  EXPECT_EQ(nextStepAdvice(item),
            "Review the remark codes and decide whether to appeal or correct.");
  // The same item is changed from step to step, so fields set earlier stay. Here the acceptance
  // code together with days still left selects the advice; the takeback below depends on its
  // recoverable amount being 0.
  item.type = ItemType::ghost_ar;
  item.codes = {"NO-835", "277CA-A2:20"};
  item.daysLeft = 10;
  EXPECT_EQ(nextStepAdvice(item).rfind("The payer has the claim.", 0), 0u);
  item.type = ItemType::plb;
  item.recoverable = 0;
  EXPECT_EQ(nextStepAdvice(item),
            "Match the referenced claim and confirm the takeback is valid and within the lookback "
            "window.");
}

}  // namespace
}  // namespace quorvial::engine
