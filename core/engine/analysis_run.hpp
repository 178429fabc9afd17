#pragma once
// State of an analysis, shared by the steps in analysis.cpp and patterns.cpp.
// What matching and line building make depends only on the input and is kept
// by an AnalysisSession between runs; the rest is cleared by `reset`.
#include <unordered_map>
#include <unordered_set>

#include "core/engine/analysis.hpp"
#include "core/engine/matching.hpp"
#include "core/engine/pricing.hpp"

namespace quorvial::engine::detail {

// What an analysed line came from.
struct LineSource {
  const readers::Payment* payment = nullptr;
  const readers::RemitClaim* claim = nullptr;
  std::string renderingNpi;  // the line's, else its claim's
  std::string baselineKey;   // of the line's payer, procedure and modifiers
  const readers::SubmittedClaim* submitted = nullptr;  // the claim's pair, if any
  std::optional<Cents> itemRecoverable;                // of the line's work item, when it got one
};

// The deadline rule of one payer and filing indicator, found once per run.
struct RuleChoice {
  std::string payer;
  std::string filingIndicator;
  const PayerRule* rule;
};

struct ExpectedAllowed {
  Cents allowed = 0;
  std::string tier;
  std::optional<std::string> label;
};

struct Run {
  const AnalysisOptions* options = nullptr;  // of the run under way
  AnalysisResult result;
  std::vector<LineSource> sources;  // beside result.lines
  std::vector<const readers::Payment*> payments;
  std::vector<const readers::SubmittedClaim*> submitted;
  std::vector<bool> matched;                             // beside `submitted`
  std::unordered_map<std::string, std::size_t> pairing;  // remitted claim id → submitted index
  std::unordered_map<std::string, const readers::RemitClaim*> claimByIcn;
  // Every payer, procedure and modifiers seen on a usable line, with its
  // baseline figures, in the order first seen; which of them count depends
  // on the options' minimum number of samples.
  std::vector<Baseline> candidates;
  std::unordered_map<std::string, std::size_t> candidateOf;
  std::unordered_map<std::string, double> payerRatios;
  std::unordered_map<std::string, AckMatch> acks;
  FeeIndex fees;                  // of the options' fee schedule
  std::vector<RuleChoice> rules;  // few payers: searched in order

  // A candidate counts as a baseline when it has enough samples under the options.
  bool counts(const Baseline& candidate) const;
  // The baseline of a key, when it counts.
  const Baseline* baselineFor(const std::string& key) const;
  // The options' deadline rule for this payer and filing indicator.
  const PayerRule& ruleFor(const std::string& payer, const std::string& filingIndicator);

  // Forgets everything the options decided, keeping the matched claims
  // and the built lines (back to their unclassified state).
  void reset();

  std::optional<ExpectedAllowed> resolveExpectedAllowed(const std::string& payer,
                                                        const std::string& filingIndicator,
                                                        const std::string& procedure,
                                                        const std::vector<std::string>& modifiers,
                                                        Cents charge,
                                                        const std::string& serviceDate) const;
};

std::string payerDisplay(const readers::Payment& payment);
std::string money(Cents cents);  // "$12.50", no grouping
std::string baselineKey(std::string_view payer, std::string_view procedure,
                        std::vector<std::string> modifiers);
bool isDenialAdjustment(const readers::Adjustment& adjustment);
bool isLowerLevel(std::string_view paid, std::string_view billed);
double appealability(const std::vector<const readers::Adjustment*>& adjustments,
                     const std::string& type);

void findPatterns(Run& run);
void findPromptPay(Run& run);
void buildTotals(Run& run, const AnalysisInput& input);

}  // namespace quorvial::engine::detail
