/*
 * Formats whole cents as dollar text using integers alone. The sign is taken from the signed value
 * and the digits from its magnitude, so the minus can stand after the dollar sign.
 */
#include "core/exports/money_text.hpp"

namespace quorvial::exports {

namespace {

// The cents are padded to two digits: 5 gives "0.05", 123450 gives "1234.50".
std::string plainDigits(unsigned long long magnitude) {
  std::string cents = std::to_string(magnitude % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return std::to_string(magnitude / 100) + "." + cents;
}

// |cents| without overflowing on the most negative value.
unsigned long long magnitudeOf(money::Cents cents) {
  return cents < 0 ? 0ull - static_cast<unsigned long long>(cents)
                   : static_cast<unsigned long long>(cents);
}

}  // namespace

std::string moneyText(money::Cents cents) {
  const unsigned long long magnitude = magnitudeOf(cents);
  std::string whole = std::to_string(magnitude / 100);
  std::string withCommas;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: "1234567" gets
    // one before the 2 and one before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) withCommas += ',';
    withCommas += whole[i];
  }
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return std::string(cents < 0 ? "$-" : "$") + withCommas + "." + fraction;
}

std::string moneyOrDash(const std::optional<money::Cents>& cents) {
  return cents ? moneyText(*cents) : "-";
}

std::string dollars(const std::optional<money::Cents>& cents) {
  if (!cents) return "$0.00";
  return std::string(*cents < 0 ? "$-" : "$") + plainDigits(magnitudeOf(*cents));
}

}  // namespace quorvial::exports
