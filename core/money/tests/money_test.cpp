/*
 * Pins how money text and numbers are read into cents, how cents are displayed, and how an
 * optional amount keeps its one reserved value apart from real amounts. Accepted and refused texts
 * stand in tables, with the text itself printed on a failure. Refusals are checked through both
 * the throwing and the optional form, so the two cannot drift apart.
 */
#include "core/money/money.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>

namespace quorvial::money {
namespace {

TEST(ParseCents, AcceptedTexts) {
  // Several rows sit on an edge. 12.3449 shows that the fourth decimal never reaches the rounding,
  // 1,2345 that four digits after a comma are not cents, and the long runs of zeros that leading
  // zeros escape the digit limit. The row of nines with a third decimal carries all the way up to
  // 10^15 cents.
  const std::pair<const char*, Cents> cases[] = {
      {"12.345", 1235},
      {"12.344", 1234},
      {"12.3449", 1234},
      {"-0.005", -1},
      {"0.004", 0},
      {"0.0049", 0},
      {"0.0050", 1},
      {"-0.00", 0},
      {"1,234.56", 123456},
      {"$1,234", 123400},
      {"12.", 1200},
      {".5", 50},
      {"-.5", -50},
      {"+3", 300},
      {"", 0},
      {"   ", 0},
      {"1.005", 101},
      {"-1.005", -101},
      {"\xC2\xA0 12.50 \xC2\xA0", 1250},
      {"$-5", -500},
      {"0000000000000000012.00", 1200},
      {"9999999999999.99", 999999999999999},
      {"-$9,999,999,999,999.999", -1000000000000000},
      {"1,250", 125000},
      {"1,250.00", 125000},
      {"12,345,678", 1234567800},
      {"1,2345", 1234500},
      {"00000000000000.5", 50},
      {"-0", 0},
  };
  for (const auto& [text, cents] : cases) EXPECT_EQ(parseCents(text), cents) << text;
}

TEST(ParseCents, RefusedTexts) {
  // The last cases have 14 and 15 digits before the point: past what the
  // page can add up exactly, so they are refused like any other bad amount.
  const char* cases[] = {".", "-", "abc", "1 234", "$ 5", "(5.00)", "5-", "1e3", "1.2.3", "12a",
                         "--1", "+-1", "+", "-.", "1.-", "10000000000000", "999999999999999.99",
                         // A decimal comma would read a hundred times too large.
                         "270,00", "95,0", "$95,00", "-1,5", "1.234,56", "1.234.567,8", " 12,34 "};
  for (const char* text : cases) {
    EXPECT_THROW(parseCents(text), InvalidAmountError) << text;
    EXPECT_FALSE(tryParseCents(text).has_value()) << text;
  }
}

TEST(ParseCents, MessageQuotesTheValueAsPassed) {
  try {
    parseCents(" abc ");
    // Without this the test would pass when nothing is thrown.
    FAIL();
  } catch (const InvalidAmountError& e) {
    EXPECT_STREQ(e.what(), "Invalid monetary amount: \" abc \"");
  }
  // Empty text is an amount of 0, so the optional form must hold a value here.
  EXPECT_EQ(tryParseCents(""), std::optional<Cents>(0));
}

TEST(ParseCents, NumbersReadAsTheirScriptText) {
  EXPECT_EQ(numberToScriptText(12.5), "12.5");
  EXPECT_EQ(numberToScriptText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(numberToScriptText(1e21), "1e+21");
  EXPECT_EQ(numberToScriptText(1e-7), "1e-7");
  EXPECT_EQ(numberToScriptText(123e-6), "0.000123");
  EXPECT_EQ(numberToScriptText(-42), "-42");
  EXPECT_EQ(parseCents(12.345), 1235);
  // The text is 0.30000000000000004, whose third decimal is 0, so the stray digits at the end do
  // not matter.
  EXPECT_EQ(parseCents(0.1 + 0.2), 30);
  EXPECT_THROW(parseCents(1e21), InvalidAmountError);
  // The text 1e-7 is refused for its letter, though the number itself would round to 0.
  EXPECT_FALSE(tryParseCents(1e-7).has_value());
}

TEST(FormatCents, DisplayForms) {
  FormatOptions signed_{true, true};
  FormatOptions bare{false, false};
  // The Cents{} braces pick the int64 overload; a plain int literal would be ambiguous between it
  // and the double one.
  EXPECT_EQ(formatCents(Cents{123456}), "$1,234.56");
  EXPECT_EQ(formatCents(Cents{-5}), "-$0.05");
  EXPECT_EQ(formatCents(Cents{0}), "$0.00");
  EXPECT_EQ(formatCents(Cents{500}, signed_), "+$5.00");
  EXPECT_EQ(formatCents(Cents{0}, signed_), "$0.00");
  EXPECT_EQ(formatCents(Cents{-500}, signed_), "-$5.00");
  EXPECT_EQ(formatCents(Cents{123456}, bare), "1,234.56");
  EXPECT_EQ(formatCents(Cents{100000000}), "$1,000,000.00");
  EXPECT_EQ(formatCents(Cents{99}), "$0.99");
  // These two take the double overload, where a half goes upwards, towards zero for a negative
  // amount.
  EXPECT_EQ(formatCents(12.5), "$0.13");
  EXPECT_EQ(formatCents(-12.5), "-$0.12");
}

// An optional amount holds every amount, the extremes included, apart from
// the one value it keeps for none, which it refuses rather than lose.
TEST(OptionalCents, HoldsAmountsAndNone) {
  const Cents kMin = std::numeric_limits<Cents>::min();
  // kMin + 1 is the lowest amount that can be held, right beside the reserved value.
  for (Cents amount :
       {Cents{0}, Cents{-1}, Cents{125000}, kMin + 1, std::numeric_limits<Cents>::max()}) {
    OptionalCents held = amount;
    EXPECT_TRUE(held.has_value()) << amount;
    EXPECT_EQ(*held, amount);
    EXPECT_EQ(held, amount);
    EXPECT_EQ(std::optional<Cents>(held), std::optional<Cents>(amount));
    held.reset();
    EXPECT_FALSE(held);
    EXPECT_EQ(held.value_or(7), 7);
  }
  OptionalCents none;
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(std::optional<Cents>(none), std::nullopt);
  // An empty one stores kMin inside, yet must not compare equal to it as an amount.
  EXPECT_FALSE(none == kMin);
  EXPECT_THROW(none.value(), std::bad_optional_access);
  EXPECT_THROW(OptionalCents{kMin}, std::out_of_range);
  EXPECT_THROW(none.emplace(kMin), std::out_of_range);
  // The refused emplace throws before it assigns, so the object is still empty.
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace quorvial::money
