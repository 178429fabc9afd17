/*
 * Checks how a payer name and a filing code pick one rule from the list buildPayerRules returns,
 * and how a day count becomes a weight. Filing codes MC and MB win over a custom pattern that
 * matches the name. With CI or no code the name decides, and an unmatched name gets the commercial
 * default.
 */
#include "core/engine/payer_rules.hpp"

#include <gtest/gtest.h>

namespace quorvial::engine {
namespace {

TEST(PayerRules, PickByFilingIndicatorAndName) {
  // Three of the five patterns are kept, so the other three of the six rules are built in.
  auto rules = buildPayerRules(
      {{"a+b", 60, 120}, {"   ", 1, 1}, {"", 2, 2}, {"Plan.", 30, 45}, {"acme", 10, 20}});
  ASSERT_EQ(rules.size(), 6u);  // blank and empty patterns are left out
  struct Case {
    const char* payer;
    const char* filing;
    const char* label;
  };
  const Case cases[] = {
      {"Plan A+B Health", "", "Custom: a+b"},
      {"PLANX", "", "Commercial default"},  // a dot matches only a dot
      {"the plan. co", "", "Custom: Plan."},
      {"ACME HEALTH", "MC", "Medicaid (typical)"},
      {"ACME HEALTH", "MB", "Medicare (FFS)"},
      {"ACME HEALTH", "CI", "Custom: acme"},
      {"WPS HEALTH", "", "Medicare (FFS)"},
      {"NEWPSYCH", "", "Commercial default"},  // WPS only as a whole word
      {"State Medi-Cal", "", "Medicaid (typical)"},
      {"", "", "Commercial default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pickPayerRule(c.payer, c.filing, rules).label, c.label) << c.payer;
  const PayerRule& custom = pickPayerRule("Plan A+B Health", "", rules);
  EXPECT_EQ(custom.appealDays, 60);
  EXPECT_EQ(custom.mailDays, 0);
  EXPECT_EQ(custom.timelyFilingDays, 120);
}

TEST(PayerRules, UrgencyWeights) {
  // The values sit on both sides of each step: 14 days weigh 2 but 15 weigh 1.5, and a missing
  // count weighs 1, like 31.
  const std::pair<std::optional<int>, double> cases[] = {
      {std::nullopt, 1}, {-1, 0.1}, {0, 2}, {14, 2}, {15, 1.5}, {30, 1.5}, {31, 1}};
  for (const auto& [days, weight] : cases) EXPECT_EQ(urgencyWeight(days), weight);
}

}  // namespace
}  // namespace quorvial::engine
