/*
 * Turns money text into whole cents and cents back into text, working on the decimal digits so
 * that no amount is rounded as a binary fraction while it is read. Text is trimmed, checked for a
 * decimal comma, stripped of "$" and "," and handed to one strict reader, which throws
 * InvalidAmountError on anything left over. A double is first written out as script text and then
 * takes the same path. Formatting splits an unsigned magnitude into dollars and two cent digits,
 * with the sign handled apart.
 */
#include "core/money/money.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/text/unicode.hpp"

namespace quorvial::money {
namespace {

// Thirteen digits of dollars keep every amount in cents below 2^53, where a
// script number still holds it exactly.
constexpr std::size_t kMaxWholeDigits = 13;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string groupThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  std::size_t lead = digits.size() % 3;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Adding 3 before taking off lead keeps the unsigned difference from wrapping below zero. For
    // 1234567 lead is 1, so commas go in before indexes 1 and 4: 1,234,567.
    if (i != 0 && (i + 3 - lead) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string formatMagnitude(std::uint64_t magnitude, bool negative, bool positive,
                            FormatOptions options) {
  std::string out;
  if (negative)
    out.push_back('-');
  else if (options.sign && positive)
    out.push_back('+');
  if (options.symbol) out.push_back('$');
  out += groupThousands(magnitude / 100);
  out.push_back('.');
  unsigned rest = static_cast<unsigned>(magnitude % 100);
  // Tens and units are written one by one so that 5 cents comes out as 05.
  out.push_back(static_cast<char>('0' + rest / 10));
  out.push_back(static_cast<char>('0' + rest % 10));
  return out;
}

}  // namespace

InvalidAmountError::InvalidAmountError(std::string_view value)
    : std::runtime_error("Invalid monetary amount: \"" + std::string(value) + "\"") {}

bool hasDecimalComma(std::string_view value) {
  const std::string_view s = text::trim(value);
  const std::size_t comma = s.rfind(',');
  if (comma == std::string_view::npos) return false;
  // A point ahead of the last comma settles it whatever follows, as in 1.234,567.
  const std::size_t point = s.find('.');
  if (point != std::string_view::npos && point < comma) return true;
  const std::string_view tail = s.substr(comma + 1);
  // In 1,250.00 the tail is 250.00, too long to be cents, so the comma counts as a separator. So
  // does a comma with nothing after it.
  if (tail.empty() || tail.size() > 2) return false;
  for (char c : tail)
    if (!isDigit(c)) return false;
  return true;
}

namespace {

// An optional sign, digits, an optional point with digits, and nothing else:
// `plain` is the amount with its "$" and "," taken out, `value` what was
// written, for the error.
Cents readPlainAmount(std::string_view plain, std::string_view value) {
  std::size_t pos = 0;
  bool negative = false;
  // This reads the first character unchecked, so plain must not be empty; parseCents rules that
  // out before both of its calls.
  if (plain[pos] == '+' || plain[pos] == '-') negative = plain[pos++] == '-';
  std::size_t wholeStart = pos;
  while (pos < plain.size() && isDigit(plain[pos])) ++pos;
  std::string_view whole = plain.substr(wholeStart, pos - wholeStart);
  std::string_view fraction;
  if (pos < plain.size() && plain[pos] == '.') {
    std::size_t fractionStart = ++pos;
    while (pos < plain.size() && isDigit(plain[pos])) ++pos;
    fraction = plain.substr(fractionStart, pos - fractionStart);
  }
  if (pos != plain.size() || (whole.empty() && fraction.empty())) throw InvalidAmountError(value);

  // Leading zeros do not count towards the limit. The limit also keeps the sums below from
  // overflowing.
  std::size_t firstSignificant = whole.find_first_not_of('0');
  if (firstSignificant != std::string_view::npos &&
      whole.size() - firstSignificant > kMaxWholeDigits)
    throw InvalidAmountError(value);

  Cents dollars = 0;
  for (char c : whole) dollars = dollars * 10 + (c - '0');
  Cents cents = 0;
  if (!fraction.empty()) cents += (fraction[0] - '0') * 10;
  if (fraction.size() > 1) cents += fraction[1] - '0';
  // Rounding is done on the magnitude, before the sign is put on, so -0.005 becomes -1. The carry
  // needs no step of its own: 0.995 gives 99 + 1 = 100 cents, which is one dollar.
  if (fraction.size() > 2 && fraction[2] >= '5') cents += 1;
  Cents result = dollars * 100 + cents;
  return negative ? -result : result;
}

}  // namespace

Cents parseCents(std::string_view value) {
  std::string_view trimmed = text::trim(value);
  if (trimmed.empty()) return 0;
  // Most amounts carry no "$" or ",": they are read where they stand.
  if (trimmed.find_first_of("$,") == std::string_view::npos) return readPlainAmount(trimmed, value);
  if (hasDecimalComma(trimmed)) throw InvalidAmountError(value);
  std::string cleaned;
  cleaned.reserve(trimmed.size());
  for (char c : trimmed)
    if (c != '$' && c != ',') cleaned.push_back(c);
  // Text of nothing but "$" and "," counts as blank, and must not reach the reader empty.
  if (cleaned.empty()) return 0;
  return readPlainAmount(cleaned, value);
}

std::string numberToScriptText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";
  // Shortest digits that read back as the same double.
  char buf[40];
  // Tries one significant digit, then two, and so on. Seventeen are enough to tell any finite
  // double apart, so buf ends up holding a match.
  int precision = 1;
  for (; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  // buf is [-]d.ddde[+-]xx; pull out the digits and the exponent.
  std::string s(buf);
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  std::size_t e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits.push_back(s[i]);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int k = static_cast<int>(digits.size());
  int n = exponent + 1;  // position of the decimal point relative to the digits
  std::string out = negative ? "-" : "";
  // 12.5 has digits 125 and n = 2, so the second branch gives 12.5. 0.000123 has n = -3 and gets
  // three zeros after the point. 1e21 has n = 22 and takes the exponent form.
  if (k <= n && n <= 21) {
    out += digits + std::string(n - k, '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, n) + "." + digits.substr(n);
  } else if (-6 < n && n <= 0) {
    out += "0." + std::string(-n, '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  }
  return out;
}

// NaN, the infinities and numbers in exponent form have letters in their text, which the reader
// refuses.
Cents parseCents(double value) {
  return parseCents(numberToScriptText(value));
}

// Only a refused amount becomes nullopt; other exceptions pass through. Blank text is a present 0.
std::optional<Cents> tryParseCents(std::string_view value) {
  try {
    return parseCents(value);
  } catch (const InvalidAmountError&) {
    return std::nullopt;
  }
}

std::optional<Cents> tryParseCents(double value) {
  return tryParseCents(numberToScriptText(value));
}

char* writeDecimal(char* at, Cents cents) noexcept {
  // Negating after the cast to unsigned gives the right magnitude even for the int64 minimum,
  // which has no positive counterpart.
  const unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                                 : static_cast<unsigned long long>(cents);
  if (cents < 0) *at++ = '-';
  // The dollars of an int64 take at most 17 digits, so sign, point and cents included no more than
  // 21 characters are written. No terminating null is added.
  at = std::to_chars(at, at + 20, magnitude / 100).ptr;
  const unsigned cent = static_cast<unsigned>(magnitude % 100);
  *at++ = '.';
  *at++ = static_cast<char>('0' + cent / 10);
  *at++ = static_cast<char>('0' + cent % 10);
  return at;
}

std::string formatCents(Cents cents, FormatOptions options) {
  std::uint64_t magnitude =
      cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  return formatMagnitude(magnitude, cents<0, cents> 0, options);
}

std::string formatCents(double cents, FormatOptions options) {
  // Halves go upwards for both signs: 12.5 becomes 13, while -12.5 becomes -12.
  double rounded = std::floor(cents + 0.5);
  double magnitude = std::fabs(rounded);
  return formatMagnitude(static_cast<std::uint64_t>(magnitude), cents<0, cents> 0, options);
}

}  // namespace quorvial::money
