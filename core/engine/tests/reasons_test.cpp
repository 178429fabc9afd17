#include "core/engine/reasons.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvial::engine::reasons {
namespace {

// Sentences come out the same whatever their length, short ones and ones
// longer than any buffer they are put together in; amounts keep their
// sign and cents.
TEST(Reasons, SentencesOfAnyLengthAndAmountsOfAnySign) {
  EXPECT_EQ(contractUnderpayment(-1, 123456, "99213-25", "Fee schedule"),
            "Allowed $-0.01 vs. expected $1234.56 for 99213-25 (Fee schedule).");
  for (std::size_t length : {0u, 185u, 186u, 600u}) {
    const std::string label(length, 'x');
    EXPECT_EQ(
        baselineUnderpayment(5, 100000, "99213", label, 12),
        "Allowed $0.05 vs. this payer's usual $1000.00 for 99213 (" + label + " of 12 lines).")
        << length;
    EXPECT_EQ(baselineRuleLabel(label, 3), "Historical ERA baseline (" + label + ", n=3)")
        << length;
  }
}

}  // namespace
}  // namespace quorvial::engine::reasons
