#include "core/engine/text_ref.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvial::engine {
namespace {

// A text of its own outlives the string it was made from and every holder
// but the last; copies, moves and assignments between owned, viewed and
// literal texts keep each holder's text.
TEST(TextRef, OwnedTextsOutliveTheirSourceAndEachHolder) {
  std::vector<TextRef> held;
  {
    std::string source = "a text longer than any short-string buffer";
    TextRef owned(source);
    source.assign(source.size(), 'x');  // the copy is the TextRef's own
    held.push_back(owned);              // copy
    held.push_back(std::move(owned));   // move
    EXPECT_TRUE(owned.empty());         // NOLINT(bugprone-use-after-move): moved-from is empty
  }
  for (const TextRef& t : held) EXPECT_EQ(t, "a text longer than any short-string buffer");

  const std::string record = "R1:P0:C7:L2";
  TextRef view = TextRef::view(record);
  EXPECT_EQ(view.data(), record.data());  // a view copies nothing
  held[0] = view;                         // an owner gives up its text for a view
  EXPECT_EQ(held[0], "R1:P0:C7:L2");
  held[1] = held[1];  // self-assignment keeps the text
  EXPECT_EQ(held[1], "a text longer than any short-string buffer");
  held[0] = held[1];  // two holders of one text
  held[1] = "literal";
  EXPECT_EQ(held[0], "a text longer than any short-string buffer");
  EXPECT_EQ(held[1], "literal");
  held[1] = std::string("again its own");
  EXPECT_EQ(held[1].size(), 13U);
  EXPECT_EQ(std::string(held[1].str()), "again its own");
}

TEST(TextRef, ComparesAsTextWithEveryKindOfText) {
  const TextRef a("99213"), b = TextRef::view("99213"), empty;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == std::string("99213"));
  EXPECT_TRUE(std::string_view("99213") == a);
  EXPECT_FALSE(a == "99214");
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(empty == "");
  nlohmann::json j = {{"procedure", a}, {"none", empty}};
  EXPECT_EQ(j.dump(), R"({"none":"","procedure":"99213"})");
}

}  // namespace
}  // namespace quorvial::engine
