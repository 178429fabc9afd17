#include "core/readers/pooled_list.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/readers/remit.hpp"

namespace quorvial::readers {
namespace {

std::vector<std::string> texts(const PooledList<std::string>& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

// Runs appended one after another stay in the pool's one block; a list
// that no longer ends where the pool does, or outgrows the room reserved,
// continues in a block of its own with the same records.
TEST(PooledList, RunsStayInThePoolUntilTheyCannot) {
  RecordPool<std::string> pool;
  pool.reserve(3);
  PooledList<std::string> first, second;
  pool.append(first) = "a";
  pool.append(first) = "b";
  pool.append(second) = "c";
  EXPECT_TRUE(first.borrowed());
  EXPECT_TRUE(second.borrowed());
  EXPECT_EQ(first.data() + 2, second.data());

  // `first` no longer adjoins the pool's end: its next record moves it out.
  pool.append(first) = "d";
  EXPECT_FALSE(first.borrowed());
  EXPECT_EQ(texts(first), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(texts(second), (std::vector<std::string>{"c"}));

  // The block's room is spent: `second` goes on in a block of its own.
  for (int i = 0; i < 20; ++i) pool.append(second) = std::to_string(i);
  EXPECT_EQ(second.size(), 21u);
  EXPECT_EQ(second[0], "c");
  EXPECT_EQ(second[20], "19");
  EXPECT_EQ(pool.size(), 16u);
}

// A copy of a borrowed list owns its records: changing either leaves the
// other as it was, and the copy outlives the pool.
TEST(PooledList, CopiesOwnTheirRecords) {
  PooledList<std::string> copy, moved;
  {
    RecordPool<std::string> pool;
    pool.reserve(2);
    PooledList<std::string> list;
    pool.append(list) = "kept";
    pool.append(list) = "also";
    copy = list;
    copy.push_back("more");
    list[0] = "changed";
    EXPECT_EQ(texts(list), (std::vector<std::string>{"changed", "also"}));
    PooledList<std::string> again(list);
    moved = std::move(again);
    moved.emplace_back("owned");
    list.clear();
    EXPECT_TRUE(list.empty());
  }
  EXPECT_EQ(texts(copy), (std::vector<std::string>{"kept", "also", "more"}));
  EXPECT_EQ(texts(moved), (std::vector<std::string>{"changed", "also", "owned"}));
  EXPECT_EQ(PooledList<std::string>({"x", "y"}),
            PooledList<std::string>(std::vector<std::string>{"x", "y"}));
  EXPECT_FALSE(PooledList<std::string>({"x"}) == PooledList<std::string>({"x", "y"}));
}

// The reader's lines live in their payment's pool; a copied payment keeps
// every line after the one it was copied from is gone, and compares equal.
TEST(PooledList, PaymentCopiesKeepTheirLines) {
  const std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240105*1200*^*00501*"
      "000000001*0*P*:~GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~"
      "BPR*I*150*C*ACH*CCP*01*111*DA*222*1*01*333*DA*444*20240105~TRN*1*T1*1~"
      "N1*PR*PAYER~N1*PE*CLINIC*XX*1234567893~"
      "CLP*A*1*100*100*0*12*X1~SVC*HC:99213*60*60~SVC*HC:85025*40*40~"
      "CLP*B*1*50*50*0*12*X2~SVC*HC:36415*50*50~SE*11*0001~GE*1*1~IEA*1*000000001~";
  RemitFile file = parse835(text, "a.835", {"r1", static_cast<std::int64_t>(text.size())});
  auto original = std::make_unique<Payment>(std::move(file.payments.at(0)));
  ASSERT_EQ(original->claims.size(), 2u);
  EXPECT_TRUE(original->claims[0].serviceLines.borrowed());
  EXPECT_EQ(original->claims[0].serviceLines.data() + 2, original->claims[1].serviceLines.data());

  Payment copy = *original;
  Payment moved = std::move(*original);
  EXPECT_TRUE(moved.claims[1].serviceLines.borrowed());
  original.reset();
  EXPECT_FALSE(copy.claims[0].serviceLines.borrowed());
  EXPECT_TRUE(copy == moved);
  EXPECT_EQ(copy.claims[0].serviceLines[1].procedure, "85025");
  EXPECT_EQ(moved.claims[1].serviceLines[0].id, "r1:t0:c1:l0");
  EXPECT_EQ(moved.claims[1].serviceLines[0].procedure, "36415");
}

}  // namespace
}  // namespace quorvial::readers
