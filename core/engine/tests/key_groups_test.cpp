// The flat index of positions by key: every key finds exactly the positions
// added under it, in the order added, however many keys share the table.
#include "core/engine/key_groups.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quorvial::engine {
namespace {

std::vector<std::uint32_t> listOf(KeyGroups::Positions p) {
  return {p.begin(), p.end()};
}

TEST(KeyGroups, FindsThePositionsOfEachKeyInOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::uint32_t>> added;
  };
  const Case cases[] = {
      {"nothing added", {}},
      {"one key", {{"PCN1", 7}}},
      {"keys interleaved", {{"A", 3}, {"B", 1}, {"A", 0}, {"C", 9}, {"B", 2}, {"A", 5}}},
      {"empty and near keys", {{"", 4}, {"A|", 1}, {"A", 2}, {"", 0}, {"a", 3}}},
      // Keys one byte apart, at each length the hash reads differently.
      {"keys of one to seventeen bytes",
       {{"ab", 0},
        {"abc", 1},
        {"abd", 2},
        {"abcd", 3},
        {"abce", 4},
        {"abcdefg", 5},
        {"abcdefgh", 6},
        {"abcdefgi", 7},
        {"abcdefghi", 8},
        {"abcdefghj", 9},
        {"abcdefghijklmnopq", 10},
        {"abcdefghijklmnopr", 11},
        {"bbcdefghijklmnopq", 12},
        {std::string("abc\0", 4), 13},
        {"abc", 14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyGroups index(c.added.size());
    std::map<std::string, std::vector<std::uint32_t>> wanted;
    for (const auto& [key, position] : c.added) {
      index.add(key, position);
      wanted[key].push_back(position);
    }
    index.finish();
    EXPECT_EQ(index.groups(), wanted.size());
    for (const auto& [key, positions] : wanted) EXPECT_EQ(listOf(index.hits(key)), positions);
    EXPECT_TRUE(index.hits("missing").empty());
    EXPECT_EQ(index.find("missing"), KeyGroups::kNone);
    EXPECT_TRUE(index.positions(KeyGroups::kNone).empty());
  }
}

TEST(KeyGroups, GrowsPastItsHint) {
  // Many more keys than the table was sized for, each under two positions.
  KeyGroups index(4);
  const std::uint32_t keys = 20000;
  for (std::uint32_t round = 0; round < 2; ++round)
    for (std::uint32_t k = 0; k < keys; ++k) index.add("key" + std::to_string(k), k * 2 + round);
  index.finish();
  ASSERT_EQ(index.groups(), keys);
  for (std::uint32_t k = 0; k < keys; k += 997)
    EXPECT_EQ(listOf(index.hits("key" + std::to_string(k))),
              (std::vector<std::uint32_t>{k * 2, k * 2 + 1}));
  // The groups are numbered in the order their keys first came.
  EXPECT_EQ(index.find("key0"), 0);
  EXPECT_EQ(index.find("key19999"), static_cast<std::int32_t>(keys - 1));
}

}  // namespace
}  // namespace quorvial::engine
