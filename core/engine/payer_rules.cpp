/*
 * Chooses the appeal and filing deadlines that apply to a payer and turns the days left into a
 * ranking weight. Custom rules are placed before the built-in ones, and the first match wins, so a
 * custom rule can override a built-in one by name. A Medicare or Medicaid filing indicator is
 * tested before any name. The last built-in rule matches everything, which is why the order of the
 * list must be kept.
 */
#include "core/engine/payer_rules.hpp"

#include <nlohmann/json.hpp>

#include "core/engine/scoring.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine {
namespace {

bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Tries each occurrence until one has no letter, digit or underscore on either side: "WPS" is
// found in "WPS-MEDICARE" but not in "WPSX". The word must not be empty.
bool containsWholeWord(std::string_view haystack, std::string_view word) {
  for (std::size_t at = haystack.find(word); at != std::string_view::npos;
       at = haystack.find(word, at + 1)) {
    bool startOk = at == 0 || !isWordChar(haystack[at - 1]);
    std::size_t end = at + word.size();
    bool endOk = end == haystack.size() || !isWordChar(haystack[end]);
    if (startOk && endOk) return true;
  }
  return false;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool payerRuleMatches(const PayerRule& rule, std::string_view payerName) {
  if (rule.match.everything) return true;
  // Only the name is upper-cased here, so the rule's own texts must already be in upper case.
  std::string name = text::toUpper(payerName);
  for (const std::string& piece : rule.match.contains)
    if (name.find(piece) != std::string::npos) return true;
  for (const std::string& word : rule.match.wholeWords)
    if (containsWholeWord(name, word)) return true;
  return false;
}

std::vector<PayerRule> payerRules() {
  return {
      PayerRule{PayerMatch{{"MEDICARE", "NOVITAS", "NORIDIAN", "PALMETTO", "WISCONSIN PHYSICIANS",
                            "FIRST COAST", "NATIONAL GOVERNMENT SERVICES"},
                           {"WPS", "CGS", "NGS"},
                           false},
                "Medicare (FFS)", 120, 5, 365},
      PayerRule{PayerMatch{{"MEDICAID", "MEDI-CAL"}, {}, false}, "Medicaid (typical)", 90, 0, 180},
      PayerRule{PayerMatch{{}, {}, true}, "Commercial default", 180, 0, 90},
  };
}

std::vector<PayerRule> buildPayerRules(const std::vector<CustomPayerRule>& custom) {
  std::vector<PayerRule> rules;
  for (const CustomPayerRule& c : custom) {
    // A blank pattern would match too much: an empty piece is found in every name and would hide
    // all the rules after it.
    if (text::isBlank(c.pattern)) continue;
    // The pattern is matched as typed (untrimmed), every character literally.
    rules.push_back(PayerRule{PayerMatch{{text::toUpper(c.pattern)}, {}, false},
                              "Custom: " + c.pattern, c.appealDays, 0, c.timelyFilingDays});
  }
  for (PayerRule& builtIn : payerRules()) rules.push_back(std::move(builtIn));
  return rules;
}

// The list must not be empty, and the result refers into it, so it must outlive the result.
const PayerRule& pickPayerRule(std::string_view payerName, std::string_view filingIndicator,
                               const std::vector<PayerRule>& rules) {
  // Custom labels start with "Custom: ", so these label searches pass them by and land on the
  // built-in rule.
  if (filingIndicator == "MB" || filingIndicator == "MA") {
    for (const PayerRule& r : rules)
      if (startsWith(r.label, "Medicare")) return r;
    return rules.front();
  }
  if (filingIndicator == "MC") {
    for (const PayerRule& r : rules)
      if (startsWith(r.label, "Medicaid")) return r;
    return rules.back();
  }
  for (const PayerRule& r : rules)
    if (payerRuleMatches(r, payerName)) return r;
  return rules.back();
}

// Bounds are inclusive: 0 to 14 days left is the two-week band, 15 to 30 the month band. Only a
// negative number is expired.
double urgencyWeight(std::optional<int> daysLeft) {
  using namespace scoring;
  if (!daysLeft) return kUrgencyNoDeadline;
  if (*daysLeft < 0) return kUrgencyExpired;
  if (*daysLeft <= 14) return kUrgencyTwoWeeks;
  if (*daysLeft <= 30) return kUrgencyMonth;
  return kUrgencyLater;
}

void to_json(nlohmann::json& j, const PayerRule& rule) {
  j = nlohmann::json{{"label", rule.label},
                     {"appealDays", rule.appealDays},
                     {"mailDays", rule.mailDays},
                     {"timelyFilingDays", rule.timelyFilingDays}};
}

}  // namespace quorvial::engine
