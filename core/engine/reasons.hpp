#pragma once
// The sentences the user reads on lines, work items and claim matches, each
// built from what a step found. The steps decide; these only word it.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/matching.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::engine::reasons {

using money::Cents;
using readers::Adjustment;

std::string money(Cents cents);  // "$12.50", no grouping

// Claim matching.
std::string sharedPcnNote(std::size_t count, std::string_view pcn);
std::string patientDateNote();
std::string patientDateChargeNote();
std::string ambiguousPatientDateNote(std::size_t count, std::string_view date);

// Line classes.
std::string reversal();
std::string forwarded(const std::optional<std::string>& crossoverPayer);
struct Downcode {
  std::string_view billed;     // empty when only a 186 adjustment tells
  std::string_view procedure;  // as paid
  bool lowerLevel = false;
  bool has186 = false;
};
std::string downcode(const Downcode& found);
std::string co45Zero();
// `key` is the adjustment the denial rests on, `title` its code's title.
std::string denial(const Adjustment* key, const std::string* title);
std::string partialDenial(std::span<const Adjustment* const> denials, Cents total);
std::string contractUnderpayment(Cents allowed, Cents price, std::string_view procedure,
                                 std::string_view priceLabel);
std::string baselineUnderpayment(Cents allowed, Cents baseline, std::string_view procedure,
                                 std::string_view method, int samples);
// The same in two parts: what follows the allowed amount is the same for
// every line under one baseline, so it can be worded once for them.
std::string baselineUnderpaymentTail(Cents baseline, std::string_view procedure,
                                     std::string_view method, int samples);
std::string baselineUnderpayment(Cents allowed, std::string_view tail);
std::string baselineRuleLabel(std::string_view method, int samples);

// Provider-level takebacks.
struct Takeback {
  std::string_view reason;  // the PLB reason code
  Cents amount = 0;
  std::string_view reference;
  bool beyondLookback = false;
  long long lookbackDays = 0;
};
std::string takeback(const Takeback& found);
std::string lookbackRuleLabel(long long lookbackDays);

// Unpaid submissions.
std::string frontEndReject(const AckMatch& entry, std::string_view deadline, bool lost);
struct FollowUp {
  int age = 0;                // days since submission
  std::string_view deadline;  // the filing deadline, empty when none
  bool deadlinePassed = false;
  bool acceptedInTime = false;
  const AckMatch* entry = nullptr;  // the claim's acknowledgements, when any
};
std::string followUp(const FollowUp& found);
std::string timelyFilingRuleLabel(std::string_view ruleLabel);

// The acknowledgement upgrade's sentence, appended to a late-filing denial.
std::string timelyFilingProof(const AckMatch& entry);

}  // namespace quorvial::engine::reasons
