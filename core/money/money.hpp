#pragma once
// Money is whole cents in an int64 everywhere. parseCents is the one way from
// money text to cents; formatCents the one display form.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvial::money {

using Cents = std::int64_t;

class InvalidAmountError : public std::runtime_error {
 public:
  explicit InvalidAmountError(std::string_view value);
};

// Accepts an optional sign, digits, an optional point with digits; "$" and
// "," anywhere are ignored (as thousands separators: a decimal comma, see
// hasDecimalComma, is refused); surrounding white space is trimmed. The third
// decimal rounds halves away from zero; later decimals are ignored. Empty or
// blank text is 0. More than 13 digits before the point is refused, so the
// result always fits in cents and stays exact as a script number.
Cents parseCents(std::string_view value);
// A number as the page would pass it: converted to text the way a script
// converts numbers (so 1e21 is refused), then read as above.
Cents parseCents(double value);
std::optional<Cents> tryParseCents(std::string_view value);
std::optional<Cents> tryParseCents(double value);

// Money written with a decimal comma ("270,00", "95,5", "1.234,56"): a
// comma followed by exactly one or two final digits, or a point before a
// comma. Read with the comma as a thousands separator it would come out a
// hundred times too large, so such text is never taken as an amount;
// "1,250" and "1,250.00" are thousands.
bool hasDecimalComma(std::string_view value);

// The largest magnitude of cents a script number holds exactly (2^53 - 1).
inline constexpr Cents kMaxExactCents = 9007199254740991;

struct FormatOptions {
  bool symbol = true;
  bool sign = false;
};
// 123456 → "$1,234.56", -5 → "-$0.05"; with sign, 500 → "+$5.00".
std::string formatCents(Cents cents, FormatOptions options = {});
// For values that may carry a fraction of a cent: rounded half upwards first.
std::string formatCents(double cents, FormatOptions options = {});

// Writes cents as plain decimal dollars ("1234.56", "-0.05": no symbol, no
// grouping) at `at`, which has room for 24 characters; answers the end.
char* writeDecimal(char* at, Cents cents) noexcept;

// A number written as a script's String(number) writes it: shortest
// round-trip digits, exponent form only outside 1e-7 ≤ |x| < 1e21.
std::string numberToScriptText(double value);

}  // namespace quorvial::money
