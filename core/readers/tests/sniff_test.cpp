/*
 * Runs sniffFileType over a table of texts and compares the label it returns: "835", "837", "ack",
 * "csv" or "unknown". The rows pin down three rules together: an ST segment decides before the CSV
 * test gets a say, it counts only where a segment can begin, and the search stops at 4,000 UTF-16
 * units. Rows that need an envelope put kIsa in front, and rows near the window's edge are built
 * with repeat.
 */
#include "core/readers/sniff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvial::readers {
namespace {

// n counts repetitions, not bytes, since s may be a multi-byte character. A count of zero or less
// gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

// Ends with its own "~", so a GS or ST appended to it starts a new segment without a line break.
const std::string kIsa =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
    "*240105*1200*^*00501*000000001*0*P*:~";

TEST(SniffFileType, Cases) {
  struct Case {
    std::string name;
    std::string text;
    std::string_view want;
  };
  // One character of four UTF-8 bytes and two UTF-16 units. With 1,996 of them (3,992 units), the
  // line feed and "ST*835" end at unit 3,999, just inside the window.
  const std::string emoji = "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"835 with envelope", kIsa + "GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~", "835"},
      {"837", kIsa + "ST*837*0001*005010X222A1~", "837"},
      {"277CA", "ST*277*0001~", "ack"},
      {"999 with pipes", "ST|999|0001\n", "ack"},
      {"caret separator", "ST^835^1~", "835"},
      {"270 is unknown despite commas", "a,b,c\nST*270*0001~", "unknown"},
      {"other digits stop the CSV test", "ST*270*1,2,3\n", "unknown"},
      // A receiver code ending in ST followed by a date must not hide the
      // real transaction set.
      {"ST inside a GS element is not a segment",
       kIsa + "GS*HP*SENDER*TEST*20240105*1200*1*X*005010X221A1~ST*835*0001~", "835"},
      {"ST after a line break", "GS*HP*WEST*X\nST*837*1\n", "837"},
      {"ST after the file's own terminator",
       "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
       "*240105*1200*^*00501*000000001*0*P*:!GS*HP*FIRST*202401!ST*835*1!",
       "835"},
      {"ST after U+3000", "\xE3\x80\x80ST*835*1~", "835"},
      {"only an unanchored ST", "GS*HP*TEST*20240105~", "unknown"},
      // A set cut short before its SE gives way to the one after it; a whole
      // one keeps its type.
      {"999 without SE before an 835", kIsa + "ST*999*1~AK1*HP*1~ST*835*2~BPR*I~", "835"},
      {"999 with SE before an 835", kIsa + "ST*999*1~AK1*HP*1~SE*3*1~ST*835*2~", "ack"},
      {"999 running past the window", kIsa + "ST*999*1~AK1*HP*1~", "ack"},
      {"CSV with comma", "Claim,DOS\n1,2\n", "csv"},
      {"CSV with tab", "Claim\tDOS\n", "csv"},
      {"CSV with semicolon and CRLF", "Claim;DOS\r\n", "csv"},
      {"CSV after BOM",
       "\xEF\xBB\xBF"
       "a,b\n",
       "csv"},
      {"pipes only", "a|b|c\n1|2|3\n", "unknown"},
      {"one line, no line end", "Claim,DOS", "unknown"},
      {"separator on the second line only", "Claim\nA,B\n", "unknown"},
      {"empty", "", "unknown"},
      // 3,990 two-byte characters are 3,990 units: the ST still fits.
      {"UTF-16 window, not bytes", repeat("\xC3\xA9", 3990) + "\nST*835", "835"},
      {"unanchored after accented text", repeat("\xC3\xA9", 10) + "ST*835", "unknown"},
      // 1,998 emoji are 3,996 units: "ST*835" would end at unit 4,003.
      {"astral characters count two", repeat(emoji, 1998) + "\nST*835", "unknown"},
      {"astral characters, ST inside", repeat(emoji, 1996) + "\nST*835", "835"},
      {"ST beyond 4,000", repeat("x", 4000) + "\nST*835*1~", "unknown"},
      {"line feed beyond 4,000", "a,b" + repeat("x", 4000) + "\n", "unknown"},
      {"835 after 2,500 characters without envelope", repeat("x", 2500) + "\nST*835*0001~", "835"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(sniffFileType(c.text), c.want) << c.name;
}

}  // namespace
}  // namespace quorvial::readers
