/*
 * Feeds configuration text to the two readers of the updater section and compares what they make
 * of it. updater_configured answers yes or no and does not throw, even for text that is not JSON.
 * read_updater_settings goes further: it returns trimmed settings or throws UpdateError with the
 * message expected here. Neither test needs a server or a file.
 */
#include <gtest/gtest.h>

#include "src/updates/check.hpp"
#include "src/updates/self_update.hpp"

namespace quorvial::updates {
namespace {

// The row of escapes is a raw string, so the JSON parser decodes them: a no-break space, an
// ideographic space and a byte order mark count as blank too.
TEST(UpdaterConfigured, OnlyAStringKeyThatIsNotBlankCounts) {
  const std::pair<const char*, bool> cases[] = {
      {"{}", false},
      {"", false},
      {"not json", false},
      {"[]", false},
      {R"({"updater": null})", false},
      {R"({"other": {"pubkey": "RWQ"}})", false},
      {R"({"updater": {}})", false},
      {R"({"updater": {"endpoint": "https://example.test/latest.json"}})", false},
      {R"({"updater": {"pubkey": null}})", false},
      {R"({"updater": {"pubkey": 5}})", false},
      {R"({"updater": {"pubkey": {}}})", false},
      {R"({"updater": {"pubkey": ""}})", false},
      {R"({"updater": {"pubkey": "   "}})", false},
      {R"({"updater": {"pubkey": "\t\n \u00a0\u3000\ufeff"}})", false},
      {R"({"updater": "RWQ"})", false},
      {R"({"updater": {"pubkey": " RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3 "}})",
       true},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(updater_configured(json), expected) << json;
}

TEST(UpdaterSettings, NeedAUsableKeyAndASecureAddress) {
  const std::string key = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
  // The spaces around the key must be gone from the result, and an absent target comes back empty.
  UpdaterSettings good = read_updater_settings(
      R"({"updater": {"pubkey": " )" + key + R"( ", "endpoint": "https://example.test/r.json"}})");
  EXPECT_EQ(good.pubkey, key);
  EXPECT_EQ(good.endpoint, "https://example.test/r.json");
  EXPECT_EQ(good.target, "");
  // Each row is wrong in one respect only, so its message shows which rule refused it.
  const std::pair<std::string, std::string> bad[] = {
      {R"({"updater": {"pubkey": "not a key", "endpoint": "https://example.test/r.json"}})",
       "The update key is not valid base64."},
      {R"({"updater": {"pubkey": ")" + key + R"("}})", "This build names no update address."},
      {R"({"updater": {"pubkey": ")" + key + R"(", "endpoint": "http://example.test/r.json"}})",
       "The update address is not a secure (https) address."},
  };
  for (const auto& [json, message] : bad) {
    try {
      read_updater_settings(json);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << json;
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace quorvial::updates
