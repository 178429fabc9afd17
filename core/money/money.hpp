#pragma once
// Money is whole cents in an int64 everywhere. parseCents is the one way from
// money text to cents; formatCents the one display form.
#include <cstdint>
#include <limits>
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

// An amount that may be absent, in the eight bytes of its cents: absence is
// kept as the one value no amount takes (the int64 minimum, far outside the
// thirteen digits parseCents reads), so a record holding one spares the
// eight bytes a std::optional adds. Reads like std::optional<Cents>; giving
// it the minimum itself is refused.
class OptionalCents {
 public:
  constexpr OptionalCents() noexcept = default;
  constexpr OptionalCents(std::nullopt_t) noexcept {}
  constexpr OptionalCents(Cents cents) : cents_(checked(cents)) {}
  constexpr OptionalCents(const std::optional<Cents>& cents)
      : cents_(cents ? checked(*cents) : kNone) {}

  constexpr bool has_value() const noexcept { return cents_ != kNone; }
  constexpr explicit operator bool() const noexcept { return cents_ != kNone; }
  constexpr const Cents& operator*() const noexcept { return cents_; }
  constexpr Cents value() const {
    if (cents_ == kNone) throw std::bad_optional_access();
    return cents_;
  }
  constexpr Cents value_or(Cents otherwise) const noexcept {
    return cents_ == kNone ? otherwise : cents_;
  }
  constexpr void reset() noexcept { cents_ = kNone; }
  constexpr Cents& emplace(Cents cents) {
    cents_ = checked(cents);
    return cents_;
  }
  constexpr operator std::optional<Cents>() const noexcept {
    return cents_ == kNone ? std::nullopt : std::optional<Cents>(cents_);
  }

  friend constexpr bool operator==(OptionalCents a, OptionalCents b) noexcept {
    return a.cents_ == b.cents_;
  }
  friend constexpr bool operator==(OptionalCents a, Cents b) noexcept {
    return a.cents_ != kNone && a.cents_ == b;
  }
  friend constexpr bool operator==(OptionalCents a, std::nullopt_t) noexcept {
    return a.cents_ == kNone;
  }
  friend constexpr bool operator==(OptionalCents a, const std::optional<Cents>& b) noexcept {
    return b ? a == *b : a.cents_ == kNone;
  }

 private:
  static constexpr Cents kNone = std::numeric_limits<Cents>::min();
  static constexpr Cents checked(Cents cents) {
    if (cents == kNone) throw std::out_of_range("amount outside what an optional amount holds");
    return cents;
  }

  Cents cents_ = kNone;
};
static_assert(sizeof(OptionalCents) == sizeof(Cents));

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
