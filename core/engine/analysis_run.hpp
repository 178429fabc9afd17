#pragma once
// State of an analysis, shared by the steps in analysis.cpp, pairing.cpp,
// lines.cpp, work_items.cpp and patterns.cpp. What matching and line
// building make depends only on the input and is kept by an AnalysisSession
// between runs; the rest is cleared by `reset`.
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>

#include "core/engine/analysis.hpp"
#include "core/engine/calendar.hpp"
#include "core/engine/key_groups.hpp"
#include "core/engine/matching.hpp"
#include "core/engine/pricing.hpp"

namespace quorvial::engine::detail {

using readers::Adjustment;
using Adjustments = std::span<const Adjustment* const>;

// A run of a line's adjustments in `Run::adjustmentPool`.
struct PoolRange {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

// What an analysed line came from, and the facts about its adjustments that
// classification reads; all of it depends on the input only.
struct LineSource {
  const readers::Payment* payment = nullptr;
  const readers::RemitClaim* claim = nullptr;
  std::string_view renderingNpi;  // the line's, else its claim's (in the records)
  // In Run::lineKeys: the key of the line's payer, procedure and modifiers,
  // and the same without modifiers.
  std::int32_t baselineKey = -1;
  std::int32_t bareKey = -1;
  const readers::SubmittedClaim* submitted = nullptr;  // the claim's pair, if any
  PoolRange nonPr, pr, co45, denials;                  // the line's adjustments by kind
  Cents co45Sum = 0;
  bool has186 = false;
  // The candidate baselines under the two keys (-1 when none) and the
  // payer's ratio (null when none), found once for the session.
  std::int32_t baselineCandidate = -1;
  std::int32_t bareCandidate = -1;
  const double* payerRatio = nullptr;
  std::optional<Cents> itemRecoverable;  // of the line's work item, when it got one (per run)
};

// The deadline rule of one payer and filing indicator, found once per run.
struct RuleChoice {
  std::string payer;
  std::string filingIndicator;
  const PayerRule* rule;
  TextRef label;  // the rule's, for the items under it to share
};

struct ExpectedAllowed {
  Cents allowed = 0;
  EvidenceTier tier = EvidenceTier::statistical;
  std::optional<std::string> label;
};

struct Run {
  const AnalysisOptions* options = nullptr;  // of the run under way
  AnalysisResult result;
  // The items of the run under way are the first `itemCount` of
  // result.items; those after them are an earlier run's, kept so that their
  // strings' storage serves this run's items instead of being freed and
  // allocated again. `finishItems` drops the rest.
  std::size_t itemCount = 0;
  std::vector<LineSource> sources;  // beside result.lines
  std::vector<const Adjustment*> adjustmentPool;
  std::vector<const readers::Payment*> payments;
  std::vector<const readers::SubmittedClaim*> submitted;
  std::vector<bool> matched;          // beside `submitted`
  std::vector<std::int32_t> pairing;  // per remitted claim in order: submitted index, or -1
  std::vector<const readers::RemitClaim*> remitClaims;  // in order, as `pairing`
  KeyGroups claimByIcn;  // positions in remitClaims by normalised payer claim number
  // Every payer, procedure and modifiers seen on a usable line, with its
  // baseline figures, in the order first seen; which of them count depends
  // on the options' minimum number of samples.
  std::vector<Baseline> candidates;
  std::unordered_map<std::string, std::size_t> candidateOf;
  // Beside `candidates`: the rule label of an item that rests on each.
  std::vector<TextRef> candidateRuleLabels;
  // Beside them: the end of the underpayment sentence of a line under each
  // (from its baseline amount on), worded the first time a line needs it.
  std::vector<std::string> candidateReasonTails;
  // The baseline keys of the lines, each once: their texts by number, their
  // numbers by text (views of those texts, so a key seen again is found
  // without a copy of it), and their candidates by number (-1 when none).
  std::deque<std::string> lineKeys;
  std::unordered_map<std::string_view, std::int32_t, KeyHash> lineKeyNumbers;
  std::vector<std::int32_t> candidateOfKey;
  // By the payer's display text, a view of the records (as the lines' payers).
  std::unordered_map<std::string_view, double> payerRatios;
  std::vector<AckMatch> acks;     // beside `submitted`, per run
  bool anyAck = false;            // some submitted claim has an acknowledgement
  FeeIndex fees;                  // of the options' fee schedule
  std::vector<RuleChoice> rules;  // few payers: searched in order
  std::size_t lastRule = 0;       // consecutive lines mostly share the payer's
  // The last appeal deadline worked out, and what it was counted from.
  struct LastDeadline {
    bool set = false;
    std::string base, today;
    int days = 0;
    Deadline result;
  } lastDeadline;

  Adjustments adjustments(PoolRange range) const {
    return Adjustments(adjustmentPool.data() + range.begin, range.end - range.begin);
  }

  // A candidate counts as a baseline when it has enough samples under the options.
  bool counts(const Baseline& candidate) const;
  // The baseline of a key, when it counts.
  const Baseline* baselineFor(const std::string& key) const;
  // The same for a candidate's position (-1 for none).
  const Baseline* baselineAt(std::int32_t candidate) const;
  // The options' deadline rule for this payer and filing indicator.
  const PayerRule& ruleFor(std::string_view payer, std::string_view filingIndicator) {
    return *choiceFor(payer, filingIndicator).rule;
  }
  // The same with its label; valid until the next new choice.
  const RuleChoice& choiceFor(std::string_view payer, std::string_view filingIndicator);

  // Forgets everything the options decided, keeping the matched claims
  // and the built lines (back to their unclassified state).
  void reset();

  // A blank item at the end of the run's items, on reused storage when an
  // earlier run left some.
  WorkItem& newItem();
  // Drops what an earlier run left after the run's items.
  void finishItems();

  // The expectation for a procedure: a contract or schedule price, else the
  // baseline under its key (or the key without modifiers), else the payer's
  // ratio. `own` is the line whose own payer, procedure and modifiers these
  // are, when the caller has one: its keys were looked up already.
  std::optional<ExpectedAllowed> resolveExpectedAllowed(std::string_view payer,
                                                        std::string_view filingIndicator,
                                                        std::string_view procedure,
                                                        Modifiers modifiers, Cents charge,
                                                        std::string_view serviceDate,
                                                        const LineSource* own = nullptr) const;
};

std::string payerDisplay(const readers::Payment& payment);
// The same as a view of the payment's own fields (or of a literal).
std::string_view payerDisplayView(const readers::Payment& payment);
std::string baselineKey(std::string_view payer, std::string_view procedure,
                        std::vector<std::string> modifiers);
// The same into `out` for a payer already upper-cased; sorts `modifiers`.
// Returns the length of the key without modifiers (a prefix of it).
std::size_t writeBaselineKey(std::string& out, std::string_view upperPayer,
                             std::string_view procedure, std::vector<std::string_view>& modifiers);
bool isPr(const Adjustment& adjustment);
bool isDenialAdjustment(const Adjustment& adjustment);
bool isLowerLevel(std::string_view paid, std::string_view billed);
double appealability(Adjustments restingOn, ItemType type);
Cents roundedCents(double x);

// The steps, in the order a run takes them.
void matchClaims(Run& run);  // steps 2 to 4
void buildLines(Run& run);   // step 5
void learnSamples(Run& run);
void learnBaselines(Run& run);                           // step 6
void classifyLines(Run& run);                            // step 7
void addProviderItems(Run& run);                         // step 8
void addUnpaidSubmissions(Run& run);                     // step 9
void addTimelyFilingProof(Run& run);                     // step 10, after finishItems
void sortItems(Run& run);                                // step 11
void findPatterns(Run& run);                             // step 12
void findPromptPay(Run& run);                            // step 13
void buildTotals(Run& run, const AnalysisInput& input);  // step 14

// Adds to a total of the summary or a payer row; a sum past what the page
// can hold exactly throws TotalsOutOfRangeError.
void addExact(Cents& sum, Cents amount);

// Appends a line's work item; the line's payer, claim and payment give its
// deadline rule and dates.
struct LineItem {
  ItemType type;
  Cents atStake = 0;
  std::optional<Cents> expected;
  Adjustments restingOn;
  std::optional<std::string> ruleLabel;  // else `sharedRuleLabel`, else the deadline rule's
  EvidenceTier tier = EvidenceTier::era_code;
  const TextRef* sharedRuleLabel = nullptr;  // held by the run, for many items alike
};
// Takes the item's own rule label, when it has one.
void addLineItem(Run& run, std::size_t lineIndex, LineItem& found);

}  // namespace quorvial::engine::detail
