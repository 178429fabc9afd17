/*
 * Builds the combined document and checks the order of its keys, the size of its tables and a few
 * entries at their ends, where a lost or reordered row would show. The last remark entry is at
 * index 1111 because there are 1112 of them.
 */
#include "core/codes/json.hpp"

#include <gtest/gtest.h>

namespace quorvial::codes {
namespace {

TEST(CodeTablesJson, HoldsEveryTableInItsOwnOrder) {
  nlohmann::ordered_json j = codeTablesJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"carc", "rarc", "coreScenarios", "categoryLabels",
                                            "categoryGuidance", "groupCodeTexts"}));
  EXPECT_EQ(j["carc"].size(), 369u);
  EXPECT_EQ(j["rarc"].size(), 1112u);
  EXPECT_EQ(j["carc"][0]["code"], "1");
  EXPECT_EQ(j["rarc"][1111]["code"], "N885");
  EXPECT_EQ(j["coreScenarios"]["S4"]["label"], "CORE Scenario 4: Billed / Bundled Service");
  EXPECT_EQ(j["categoryGuidance"].begin().key(), "patient");
  EXPECT_EQ((--j["categoryLabels"].end()).key(), "info");
  EXPECT_EQ(j["groupCodeTexts"].size(), 5u);
}

}  // namespace
}  // namespace quorvial::codes
