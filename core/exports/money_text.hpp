#pragma once
// Money as the documents write it. The report and the claim extract group
// thousands ($1,234.56); the letters do not ($1234.56). A negative amount
// keeps its minus after the dollar sign ($-45.00) in all three.
#include <optional>
#include <string>

#include "core/money/money.hpp"

namespace quorvial::exports {

// "$1,234.56", "$-45.00".
std::string moneyText(money::Cents cents);
// As moneyText, "-" for an absent amount.
std::string moneyOrDash(const std::optional<money::Cents>& cents);
// "$1234.50", "$-12.50"; an absent amount is "$0.00".
std::string dollars(const std::optional<money::Cents>& cents);

}  // namespace quorvial::exports
