/*
 * Checks how CSV text becomes rows of cells: the delimiter is guessed from the first line, then
 * the text is split with quotation marks respected. A quote that is never closed still yields
 * rows, and is reported through a separate list of warnings.
 */
#include "core/readers/csv.hpp"

#include <gtest/gtest.h>

namespace quorvial::readers {
namespace {

using Rows = CsvRows;

TEST(SniffDelimiter, FirstLineCounts) {
  // The most frequent candidate wins. On a tie comma goes before tab, and semicolon before bar; a
  // line with none of them gives comma.
  const std::pair<const char*, char> cases[] = {
      {"a;b;c\nx,y,z,w", ';'}, {"a,b;c;d", ';'}, {"a,b\tc", ','},    {"a\tb\tc", '\t'},
      {"a|b|c", '|'},          {"abc", ','},     {"a;b|c|d;e", ';'}, {"\"a,b\";c;d\r\n", ';'},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(sniffDelimiter(text), expected) << text;
}

TEST(ParseCsv, Rows) {
  struct Case {
    const char* text;
    Rows rows;
  };
  // Rows with nothing but blanks in their cells are dropped, yet blanks around real content are
  // kept.
  const Case cases[] = {
      {"a,b\r\nc,d\ne,f\rg,h", {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
      {"a,b\n", {{"a", "b"}}},
      {"a, b ,c ", {{"a", " b ", "c "}}},
      {"x,\"1,\r\n2 \"\"q\"\"\",y", {{"x", "1,\r\n2 \"q\"", "y"}}},
      {"a,b\n,,\n  ,\t\nc,", {{"a", "b"}, {"c", ""}}},
      {" ,x, \n", {{" ", "x", " "}}},
      {"\xEF\xBB\xBFid,name\n1,A", {{"id", "name"}, {"1", "A"}}},
      {"a,\"open\nrest,of\ntext", {{"a", "open\nrest,of\ntext"}}},
      {"ab\"c,d\"e,f", {{"abc,de", "f"}}},
      {"a;b;c\n1;2,5;3", {{"a", "b", "c"}, {"1", "2,5", "3"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCsv(c.text), c.rows) << c.text;
}

TEST(ParseCsv, UnclosedQuoteIsReported) {
  struct Case {
    const char* text;
    std::vector<std::string> warnings;
  };
  const std::string tail =
      ": a quotation mark opened in this row is never closed, so the rest of the file was read "
      "into one cell.";
  // Row numbers count kept rows: the blank line is passed over, so the open quote on the fourth
  // line is in row 3.
  const Case cases[] = {
      {"a,b\n\n1,\"x\"\n2,\"open\n3,z\n", {"Row 3" + tail}},
      {"\"a,b\n1,2\n", {"Row 1" + tail}},
      {"a,b\n1,\"closed \"\"q\"\"\"\n", {}},
      {"a,b\n1,2", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    parseCsv(c.text, warnings);
    EXPECT_EQ(warnings, c.warnings) << c.text;
  }
}

}  // namespace
}  // namespace quorvial::readers
