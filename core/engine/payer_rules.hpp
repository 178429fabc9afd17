#pragma once
// Deadline rules by payer, and the weights that rank the recovery queue.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/settings.hpp"

namespace quorvial::engine {

// How a rule's pattern tests a payer name (always without regard to case).
struct PayerMatch {
  std::vector<std::string> contains;    // upper-case pieces found anywhere
  std::vector<std::string> wholeWords;  // upper-case words standing on their own
  bool everything = false;
};

struct PayerRule {
  PayerMatch match;
  std::string label;
  long long appealDays = 0;
  long long mailDays = 0;
  long long timelyFilingDays = 0;
};

bool payerRuleMatches(const PayerRule& rule, std::string_view payerName);

// The built-in rules: Medicare, Medicaid, then a default that matches all.
std::vector<PayerRule> payerRules();
// The custom rules whose pattern is not blank, matching their text
// literally, then the built-in ones.
std::vector<PayerRule> buildPayerRules(const std::vector<CustomPayerRule>& custom);

const PayerRule& pickPayerRule(std::string_view payerName, std::string_view filingIndicator,
                               const std::vector<PayerRule>& rules);

double urgencyWeight(std::optional<int> daysLeft);

void to_json(nlohmann::json& j, const PayerRule& rule);

}  // namespace quorvial::engine
