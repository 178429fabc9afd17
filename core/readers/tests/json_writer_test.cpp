// The direct JSON writer must give, for every text and number, exactly what
// the JSON library's dump gives: the page compares both forms byte for byte.
#include "core/readers/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/readers/json.hpp"

namespace quorvial::readers {
namespace {

// The malformed cases matter most here. The library's plain dump throws on bytes that are not
// UTF-8, so the expected text comes from dumpJson, and putText has to treat each bad byte or cut
// sequence the same way.
TEST(JsonWriter, TextsAsTheLibraryDumpsThem) {
  // The NUL case passes its length, 12, because building the string from the literal alone would
  // stop after the four characters before the NUL.
  const std::string cases[] = {
      "",
      "plain ASCII 123",
      "quote \" and backslash \\",
      std::string("nul \0 inside", 12),
      "tab\tnewline\nreturn\rbell\x07 esc\x1b",
      "delete \x7f",
      "em dash \xE2\x80\x94 middle dot \xC2\xB7 euro \xE2\x82\xAC",
      "emoji \xF0\x9F\x98\x80 max \xF4\x8F\xBF\xBF",
      "replacement char \xEF\xBF\xBD itself",
      "lone continuation \x80",
      "overlong \xC0\xAF and \xE0\x80\xAF",
      "surrogate \xED\xA0\x80",
      "above max \xF4\x90\x80\x80",
      "cut at the end \xE2\x80",
      "bad lead \xFF\xFE",
  };
  for (const std::string& text : cases) {
    std::string out;
    jsonout::putText(out, text);
    EXPECT_EQ(out, dumpJson(nlohmann::json(text))) << text;
  }
}

// Texts are compared rather than values, since -0.0 equals 0 and NaN does not even equal itself.
// The library also writes a whole double as 30000.0, and NaN and the infinities as null.
TEST(JsonWriter, DoublesAsTheLibraryDumpsThem) {
  const double cases[] = {0,
                          -0.0,
                          0.3,
                          0.1 + 0.2,
                          13303.5,
                          30000,
                          1e21,
                          1e-7,
                          -2.5e-300,
                          123456789012345678.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double v : cases) {
    std::string out;
    jsonout::putDouble(out, v);
    EXPECT_EQ(out, dumpJson(nlohmann::json(v))) << v;
  }
}

// The smallest 64-bit integer has no positive counterpart, so a writer that negates first and then
// prints digits would overflow on it.
TEST(JsonWriter, IntegersAsTheLibraryDumpsThem) {
  const std::int64_t cases[] = {0,
                                7,
                                -1,
                                10,
                                -10,
                                1234567890123,
                                std::numeric_limits<std::int64_t>::max(),
                                std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t v : cases) {
    std::string out;
    jsonout::putInt(out, v);
    EXPECT_EQ(out, dumpJson(nlohmann::json(v))) << v;
  }
}

// The escaped text is pure ASCII, reads back to the same values, and writes
// each character as the library's ASCII-only dump does.
TEST(JsonWriter, EscapingNonAsciiKeepsTheValues) {
  // The dash literal is split before "2026" because a hex escape takes in each hex digit that
  // follows it.
  nlohmann::json value = {
      {"reason", "written off \xE2\x80\x94 $0 paid"},
      {"label",
       "2026-01-01\xE2\x80\x93"
       "2026-12-31 \xC2\xB7 Facility"},
      {"names", {"Zo\xC3\xAB", "\xF0\x9F\x98\x80 emoji", "\xEF\xBF\xBD", "plain"}},
      {"n", 12}};
  std::string text = dumpJson(value);
  jsonout::escapeNonAscii(text);
  for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << text;
  EXPECT_EQ(nlohmann::json::parse(text), value);
  // The third argument asks the library for ASCII only, where the emoji becomes a surrogate pair.
  EXPECT_EQ(text, value.dump(-1, ' ', true));

  std::string ascii = R"({"a":"plain \" text","b":[1,2]})";
  std::string copy = ascii;
  jsonout::escapeNonAscii(copy);
  // An already escaped quote must not be escaped again.
  EXPECT_EQ(copy, ascii);
}

}  // namespace
}  // namespace quorvial::readers
