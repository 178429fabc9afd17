#include "core/text/unicode.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quorvial::text {
namespace {

// Golden values computed by the page's own script engine (see
// gen-js-parity.mjs): the core must trim, case-map, count and cut the same.
TEST(TextParity, MatchesScriptEngine) {
  std::ifstream in(std::string(QUORVIAL_SOURCE_DIR) + "/core/text/tests/fixtures/js-parity.json");
  ASSERT_TRUE(in) << "golden file missing";
  std::stringstream buffer;
  buffer << in.rdbuf();
  auto golden = nlohmann::json::parse(buffer.str());
  ASSERT_GT(golden["cases"].size(), 10u);
  for (const auto& c : golden["cases"]) {
    std::string input = c["input"];
    SCOPED_TRACE(input.substr(0, 40));
    EXPECT_EQ(std::string(trim(input)), c["trim"].get<std::string>());
    EXPECT_EQ(std::string(trimStart(input)), c["trimStart"].get<std::string>());
    EXPECT_EQ(std::string(trimEnd(input)), c["trimEnd"].get<std::string>());
    EXPECT_EQ(toUpper(input), c["upper"].get<std::string>());
    // Into a buffer: after what it holds, or in place of it.
    std::string appended = "k|";
    appendUpper(appended, input);
    EXPECT_EQ(appended, "k|" + c["upper"].get<std::string>());
    std::string reused = "an earlier key";
    assignUpperTrimmed(reused, input);
    EXPECT_EQ(reused, toUpper(trim(input)));
    EXPECT_EQ(toLower(input), c["lower"].get<std::string>());
    EXPECT_EQ(utf16Length(input), c["length"].get<std::size_t>());
    EXPECT_EQ(std::string(cutUtf16(input, 2000)), c["cut2000"].get<std::string>());
    EXPECT_EQ(std::string(cutUtf16(input, 4000)), c["cut4000"].get<std::string>());
    std::size_t length = c["length"];
    EXPECT_TRUE(hasUtf16Length(input, length));
    EXPECT_FALSE(hasUtf16Length(input, length + 1));
  }
}

// Counting and cutting pass over runs of ASCII without decoding them: the
// first other character may stand anywhere, at the cut or across it.
TEST(TextCounting, AsciiRunsThenOtherCharacters) {
  const std::string ascii17 = "ISA*00*0123456789";  // 17 bytes: two words and one more
  struct Case {
    std::string input;
    std::size_t cutAt;
    std::string cut;
    std::size_t length;
  };
  const Case cases[] = {
      {ascii17, 16, ascii17.substr(0, 16), 17},
      {ascii17, 17, ascii17, 17},
      {ascii17, 40, ascii17, 17},
      {ascii17.substr(0, 8) + "\xC3\xA9" + "x", 9, ascii17.substr(0, 8) + "\xC3\xA9", 10},
      {ascii17.substr(0, 8) + "\xC3\xA9" + "x", 8, ascii17.substr(0, 8), 10},
      // An astral character is two units: it does not fit in one left.
      {ascii17.substr(0, 7) + "\xF0\x9F\x98\x80", 8, ascii17.substr(0, 7), 9},
      {ascii17.substr(0, 7) + "\xF0\x9F\x98\x80", 9, ascii17.substr(0, 7) + "\xF0\x9F\x98\x80", 9},
      // A broken byte after the run counts as one character of its own.
      {ascii17 + "\xC3", 17, ascii17, 18},
      {"\xE2\x82\xAC" + ascii17, 2,
       "\xE2\x82\xAC"
       "I",
       18},
      {"", 5, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " cut at " + std::to_string(c.cutAt));
    EXPECT_EQ(std::string(cutUtf16(c.input, c.cutAt)), c.cut);
    EXPECT_EQ(utf16Length(c.input), c.length);
    EXPECT_TRUE(hasUtf16Length(c.input, c.length));
    EXPECT_FALSE(hasUtf16Length(c.input, c.length + 1));
  }
}

// The run is found sixty-four, sixteen and eight bytes at a time, then byte
// by byte: a byte of 0x80 or more at each place those steps meet.
TEST(TextCounting, AsciiRunEndsAtTheFirstHighByteWhereverItStands) {
  const std::string ascii(150, 'A');
  EXPECT_EQ(asciiRunEnd(ascii), ascii.size());
  EXPECT_EQ(asciiRunEnd(ascii, 149), ascii.size());
  EXPECT_EQ(asciiRunEnd(""), 0u);
  for (std::size_t high : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 143, 149}) {
    SCOPED_TRACE(high);
    std::string text = ascii;
    text[high] = '\xC3';
    EXPECT_EQ(asciiRunEnd(text), high);
    EXPECT_EQ(asciiRunEnd(text, high / 2), high);
    EXPECT_EQ(asciiRunEnd(text, high), high);
    EXPECT_EQ(utf16Length(text), ascii.size());  // the broken byte is one character
    EXPECT_EQ(cutUtf16(text, high).size(), high);
  }
}

TEST(TextDecoding, BrokenBytesNeverStallAScan) {
  std::string broken = "a\xC3";  // a cut two-byte sequence
  EXPECT_EQ(utf16Length(broken), 2u);
  EXPECT_EQ(std::string(trim(" \xE2\x80 ")), "\xE2\x80");
  std::size_t start = 0;
  EXPECT_EQ(decodeBefore("\xF0\x9F\x98\x80", 4, start), U'\U0001F600');
  EXPECT_EQ(start, 0u);
}

// Upper-casing takes ASCII eight bytes at a time: every ASCII byte (the
// letters' neighbours '`', '{', '@' and '[' among them) at every place of a
// word, against the byte-by-byte ASCII mapping, and a character of another
// script after any of them.
TEST(TextCase, UpperCasingWordsAgreesWithBytesOverAscii) {
  std::string ascii;
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
  for (std::size_t shift = 0; shift < 8; ++shift) {
    const std::string input = ascii.substr(shift) + ascii.substr(0, shift);
    std::string out = "x";
    appendUpper(out, input);
    EXPECT_EQ(out, "x" + asciiUpper(input)) << shift;
    EXPECT_EQ(toUpper(input), asciiUpper(input)) << shift;
  }
  // Texts shorter than a word, and the tails of longer ones, are one padded word.
  for (std::size_t length = 1; length < 8; ++length)
    for (std::size_t from = 0; from + length <= ascii.size(); ++from) {
      const std::string input = ascii.substr(from, length);
      std::string out = "x";
      appendUpper(out, input);
      EXPECT_EQ(out, "x" + asciiUpper(input)) << from << '+' << length;
    }
  // A short text with another script's letter anywhere in it is mapped in full.
  for (std::size_t length = 0; length < 7; ++length)
    for (std::size_t at = 0; at <= length; ++at) {
      const std::string letters = std::string("qrstuvw").substr(0, length);
      const std::string input = letters.substr(0, at) + "\xC3\xA9" + letters.substr(at);
      EXPECT_EQ(toUpper(input),
                asciiUpper(letters.substr(0, at)) + "\xC3\x89" + asciiUpper(letters.substr(at)))
          << length << '@' << at;
    }
  for (std::size_t cut = 0; cut <= 20; ++cut) {
    const std::string input =
        std::string("abcdefghijklmnopqrstuvwxyz").substr(0, cut) + "\xC3\x9F-z";
    EXPECT_EQ(toUpper(input),
              asciiUpper(std::string("abcdefghijklmnopqrstuvwxyz").substr(0, cut)) + "SS-Z")
        << cut;
  }
}

}  // namespace
}  // namespace quorvial::text
