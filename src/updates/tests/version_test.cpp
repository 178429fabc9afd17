/*
 * Checks the sign of version comparisons, in one direction per pair, and that malformed texts are
 * refused.
 */
#include "src/updates/version.hpp"

#include <gtest/gtest.h>

namespace quorvial::updates {
namespace {

int compare(const char* a, const char* b) {
  auto x = parse_version(a), y = parse_version(b);
  EXPECT_TRUE(x && y) << a << " " << b;
  // A failed parse is already reported above; returning 0 avoids dereferencing an empty optional.
  return x && y ? compare_versions(*x, *y) : 0;
}

TEST(Versions, CompareByNumberAndPreRelease) {
  EXPECT_GT(compare("0.10.0", "0.2.0"), 0);
  EXPECT_GT(compare("0.2.1", "0.2.0"), 0);
  EXPECT_GT(compare("1.0.0", "0.99.99"), 0);
  EXPECT_EQ(compare("0.2.0", "v0.2.0"), 0);
  EXPECT_EQ(compare("0.2.0+build.7", "0.2.0"), 0);
  EXPECT_LT(compare("0.3.0-beta.2", "0.3.0"), 0);
  // Compared as text, "10" would sort before "2"; this pins the numeric order.
  EXPECT_LT(compare("0.3.0-beta.2", "0.3.0-beta.10"), 0);
  EXPECT_LT(compare("0.3.0-1", "0.3.0-alpha"), 0);
  EXPECT_LT(compare("0.3.0-alpha", "0.3.0-alpha.1"), 0);
  for (const char* bad :
       {"", "0.2", "0.2.0.1", "01.2.0", "0.2.x", "0.2.0-", "0.2.0-01", " 0.2.0"}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvial::updates
