#include "core/readers/dispatch.hpp"

#include <gtest/gtest.h>

#include "core/readers/csv.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::readers {
namespace {

const std::string kIsa =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
    "*240105*1200*^*00501*000000001*0*P*:~";
const std::string k835 = kIsa +
                         "GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~"
                         "BPR*I*100*C*CHK************20240105~TRN*1*123*1~"
                         "N1*PR*ACME~N1*PE*CLINIC*XX*1234567893~"
                         "CLP*P1*1*100*100**MC*ICN1~NM1*QC*1*DO\xC9*JOS\xC9~SE*8*0001~GE*1*1~IEA*1*1~";
const std::string k837 = kIsa +
                         "GS*HC*S*R*20240105*1200*1*X*005010X222A1~ST*837*0001*005010X222A1~"
                         "BHT*0019*00*1*20240105*1200*CH~CLM*P1*100***11:B:1~SE*4*0001~";

TEST(Dispatch, EntriesAndIdsAcrossCalls) {
  std::int64_t counter = 0;
  auto a = readFile("a.835", k835, counter);
  auto b = readFile("b.837", k837, counter);
  auto c = readFile("c.csv", "Claim,DOS\nP1,2024-01-05\n", counter);
  auto d = readFile("d.835", k835, counter);
  EXPECT_EQ(a["type"], "835");
  EXPECT_EQ(a["file"]["id"], "r1");
  EXPECT_EQ(a["file"]["size"], k835.size());  // bytes, not characters
  EXPECT_EQ(b["type"], "837");
  EXPECT_EQ(b["file"]["id"], "s2");
  EXPECT_EQ(c, (nlohmann::json{{"type", "csv"},
                               {"name", "c.csv"},
                               {"rows", CsvRows{{"Claim", "DOS"}, {"P1", "2024-01-05"}}}}));
  EXPECT_EQ(d["file"]["id"], "r3");
  // The counter belongs to the caller: a later call goes on from it.
  EXPECT_EQ(readFile("e.835", k835, counter)["file"]["id"], "r4");
  EXPECT_EQ(counter, 4);
}

TEST(Dispatch, ErrorsNameTheFile) {
  std::int64_t counter = 10;
  // Sniffed as an 835 (the ST is within 4,000 characters) but refused by the
  // segment reader (no header within 2,000): the number is used up.
  auto refused = readFile("late.835", std::string(2500, 'x') + "\nST*835*0001~", counter);
  EXPECT_EQ(refused, errorEntry("late.835", kNotX12Message));
  EXPECT_EQ(refused["type"], "error");
  EXPECT_EQ(counter, 11);
  auto unknown = readFile("x.270", "ST*270*0001~a,b\n", counter);
  EXPECT_EQ(unknown["message"], "Not recognized as an 835, 837, 277CA, 999 or CSV file.");
  EXPECT_EQ(readFile("p.txt", "a|b\n", counter)["type"], "error");
  EXPECT_EQ(readFile("one-line.csv", "a,b", counter)["type"], "error");
  EXPECT_EQ(counter, 11);
}

TEST(Dispatch, DecodingPerKind) {
  std::int64_t counter = 0;
  // One byte that is not UTF-8 makes the whole 835 windows-1252.
  auto remit = readFile("w.835", k835, counter);
  const std::string segments = remit["file"].dump();
  EXPECT_NE(segments.find("DO\xC3\x89"), std::string::npos);
  // A windows-1252 CSV is still a CSV, but its rows show U+FFFD.
  auto csv = readFile("w.csv", "\xEF\xBB\xBFName,DOS\nJos\xE9,1\n", counter);
  EXPECT_EQ(csv["rows"], nlohmann::json(CsvRows{{"Name", "DOS"}, {"Jos\xEF\xBF\xBD", "1"}}));
}

TEST(Dispatch, CapEntry) {
  EXPECT_EQ(capEntry(200), std::nullopt);
  EXPECT_EQ(capEntry(250), errorEntry("50 more files", "Only the first 200 files were read."));
}

}  // namespace
}  // namespace quorvial::readers
