#include "core/readers/decode.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quorvial::readers {
namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Golden values from the page's TextDecoder (see gen-decode-vectors.mjs):
// maximal-subpart replacement, overlong forms, surrogates, the BOM, and the
// windows-1252 table including its five C1 holes.
TEST(DecodeText, MatchesTextDecoder) {
  std::ifstream in(std::string(QUORVIAL_SOURCE_DIR) +
                   "/core/readers/tests/fixtures/decode-vectors.json");
  ASSERT_TRUE(in) << "golden file missing";
  std::stringstream buffer;
  buffer << in.rdbuf();
  auto golden = nlohmann::json::parse(buffer.str());
  ASSERT_GT(golden["cases"].size(), 20u);
  for (const auto& c : golden["cases"]) {
    const std::string bytes = fromHex(c["bytes"]);
    SCOPED_TRACE(c["bytes"].get<std::string>().substr(0, 40));
    auto strict = decodeUtf8Strict(bytes);
    // Text with a UTF-16 or UTF-32 byte-order mark is read by it, where the
    // page's decoder would take windows-1252 (see ByteOrderMarks).
    if (decodeByByteOrderMark(bytes)) continue;
    if (c["strict"].is_null()) {
      EXPECT_FALSE(strict.has_value());
      EXPECT_FALSE(isUtf8(bytes));
      EXPECT_EQ(decodeText(bytes), c["windows1252"].get<std::string>());
    } else {
      ASSERT_TRUE(strict.has_value());
      EXPECT_EQ(*strict, c["strict"].get<std::string>());
      EXPECT_EQ(decodeText(bytes), c["strict"].get<std::string>());
      // Bytes kept as their own text come out the same.
      EXPECT_TRUE(isUtf8(bytes));
      EXPECT_EQ(keptUtf8Text(std::string(bytes)), c["strict"].get<std::string>());
    }
    EXPECT_EQ(decodeUtf8Lenient(bytes), c["lenient"].get<std::string>());
    EXPECT_EQ(decodeWindows1252(bytes), c["windows1252"].get<std::string>());
  }
}

// ASCII is scanned a word or a block of 64 bytes at a time: a byte of
// another kind at any place in or after a run must still be seen.
TEST(DecodeText, RunsOfAsciiAroundOtherBytes) {
  for (std::size_t n = 0; n < 140; ++n) {
    SCOPED_TRACE(n);
    const std::string ascii(n, 'a'), tail(n % 9, 'b');
    EXPECT_EQ(decodeUtf8Strict(ascii + "\xC3\xA9" + tail), ascii + "\xC3\xA9" + tail);
    EXPECT_FALSE(decodeUtf8Strict(ascii + "\xE9" + tail).has_value());
    EXPECT_FALSE(isUtf8(ascii + "\xC3" + tail));
    EXPECT_TRUE(isUtf8(ascii + tail));
    EXPECT_EQ(decodeUtf8Lenient(ascii + "\xE9" + tail), ascii + "\xEF\xBF\xBD" + tail);
  }
}

TEST(DecodeText, AFileWithOneBadByteIsReadWholeAsWindows1252) {
  // Valid UTF-8 "é" earlier in the file does not survive: the whole file
  // falls back, as the page reads it.
  EXPECT_EQ(decodeText("NM1*QC*1*DOE\xE9*JOS\xC9~"), "NM1*QC*1*DOE\xC3\xA9*JOS\xC3\x89~");
  EXPECT_EQ(decodeText("\xC3\xA9 and \xE9"), "\xC3\x83\xC2\xA9 and \xC3\xA9");
}

// A file that is not UTF-8 is decoded into one text of its final size,
// however many of its bytes take two or three in UTF-8, and wherever the
// first byte that is not UTF-8 stands.
TEST(DecodeText, Windows1252TextIsSizedOnce) {
  std::string every;
  for (int b = 0x80; b <= 0xFF; ++b) every += static_cast<char>(b);
  const std::string cases[] = {
      every + every,
      std::string(40, 'a') + "\xE9",
      "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80",
      "\xC3\xA9 then late: " + std::string(100, 'x') + "\x9D\xFF",
  };
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    const std::string text = decodeText(bytes);
    EXPECT_EQ(text, decodeWindows1252(bytes));
    EXPECT_EQ(text.capacity(), text.size());
  }
  // Seventeen of 0x80-0x9F (the euro sign, quotes, dashes) take three bytes,
  // the other fifteen and 0xA0-0xFF two.
  EXPECT_EQ(decodeText(every).size(), 17u * 3 + 15u * 2 + 96u * 2);
}

// UTF-16 and UTF-32 by their byte-order marks: pairs joined, broken pairs
// and code points past U+10FFFF as U+FFFD, a cut-off last unit too.
TEST(DecodeText, ByteOrderMarks) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF\xFE"
       "A\0\xE9\0"s,
       "A\u00e9"},
      {"\xFE\xFF"
       "\0A\xD8\x3D\xDE\x00"s,
       "A\U0001F600"},
      {"\xFF\xFE"
       "\x3D\xD8"
       "A\0"s,
       "\uFFFDA"},
      {"\xFF\xFE"
       "A\0B"s,
       "A\uFFFD"},
      {"\xFF\xFE\0\0"
       "A\0\0\0\0\0\x11\0"s,
       "A\uFFFD"},
      {"\0\0\xFE\xFF"
       "\0\0\0A"s,
       "A"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(decodeByByteOrderMark(bytes), text);
    EXPECT_EQ(decodeText(bytes), text);
    EXPECT_EQ(decodeCsvText(bytes), text);
  }
  EXPECT_FALSE(
      decodeByByteOrderMark("\xEF\xBB\xBF"
                            "A"));
  EXPECT_EQ(decodeCsvText("\xEF\xBB\xBF"
                          "A\xFF"),
            "A\uFFFD");
}

}  // namespace
}  // namespace quorvial::readers
