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
    if (c["strict"].is_null()) {
      EXPECT_FALSE(strict.has_value());
      EXPECT_EQ(decodeText(bytes), c["windows1252"].get<std::string>());
    } else {
      ASSERT_TRUE(strict.has_value());
      EXPECT_EQ(*strict, c["strict"].get<std::string>());
      EXPECT_EQ(decodeText(bytes), c["strict"].get<std::string>());
    }
    EXPECT_EQ(decodeUtf8Lenient(bytes), c["lenient"].get<std::string>());
    EXPECT_EQ(decodeWindows1252(bytes), c["windows1252"].get<std::string>());
  }
}

TEST(DecodeText, AFileWithOneBadByteIsReadWholeAsWindows1252) {
  // Valid UTF-8 "é" earlier in the file does not survive: the whole file
  // falls back, as the page reads it.
  EXPECT_EQ(decodeText("NM1*QC*1*DOE\xE9*JOS\xC9~"), "NM1*QC*1*DOE\xC3\xA9*JOS\xC3\x89~");
  EXPECT_EQ(decodeText("\xC3\xA9 and \xE9"), "\xC3\x83\xC2\xA9 and \xC3\xA9");
}

}  // namespace
}  // namespace quorvial::readers
