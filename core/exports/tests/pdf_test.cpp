/*
 * Holds the PDF writer to exact output at two levels. pages() gives the drawing operations of each
 * page as blocks add them, without footers; toBytes() adds the footers and wraps the pages in
 * numbered objects with a cross-reference table. Positions are in points from the foot of the
 * page: the first line stands at 744 and y() falls with each block until a new page is needed.
 * Since whole strings are compared, a change of font size, colour, spacing or number format shows
 * up here, and in the empty document it moves byte offsets as well.
 */
#include "core/exports/pdf.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/exports/money_text.hpp"
#include "core/exports/tests/pdf_text.hpp"

namespace quorvial::exports {
namespace {

using testing::expectValidXref;
using testing::shownTexts;

TEST(PdfDoc, EmptyDocumentIsOnePageWithTheFooter) {
  // Objects 1 to 5 are the catalog, the page tree and three fonts; each page then takes two,
  // itself and its content. The table holds byte offsets: the header line takes 9 bytes, so object
  // 1 starts at 9, and its 49 bytes put object 2 at 58. Any edit to an object therefore shifts all
  // later offsets and startxref, and an edit to the footer changes /Length too.
  const std::string expected =
      "%PDF-1.4\n"
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [6 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
      "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>\nendobj\n"
      "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>\nendobj\n"
      "6 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 "
      "0 R /F2 4 0 R "
      "/F3 5 0 R >> >> /Contents 7 0 R >>\nendobj\n"
      "7 0 obj\n<< /Length 109 >>\nstream\n"
      "BT /F1 8 Tf 0.45 0.50 0.56 rg 48 26 Td (Generated locally by Quorvial - 0 bytes uploaded | "
      "Page 1 of 1) Tj "
      "ET\nendstream\nendobj\n"
      "xref\n0 8\n"
      "0000000000 65535 f \n"
      "0000000009 00000 n \n"
      "0000000058 00000 n \n"
      "0000000115 00000 n \n"
      "0000000185 00000 n \n"
      "0000000260 00000 n \n"
      "0000000328 00000 n \n"
      "0000000474 00000 n \n"
      "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n634\n%%EOF\n";
  EXPECT_EQ(PdfDoc().toBytes(), expected);
}

TEST(PdfDoc, ThreePagesNumberTheirObjectsAndFooters) {
  PdfDoc doc;
  for (int i = 0; i < 100; ++i) doc.paragraph("Line " + std::to_string(i));
  ASSERT_EQ(doc.pages().size(), 3u);
  const std::string pdf = doc.toBytes();
  // Pages take the even numbers from 6 and their contents the odd ones after them, so the third
  // page has 10 and 11. The size is 12 because the table also counts the free entry 0.
  EXPECT_NE(pdf.find("/Kids [6 0 R 8 0 R 10 0 R] /Count 3"), std::string::npos);
  EXPECT_NE(pdf.find("xref\n0 12\n"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Size 12 /Root 1 0 R >>"), std::string::npos);
  EXPECT_NE(pdf.find("11 0 obj\n"), std::string::npos);
  EXPECT_NE(pdf.find("(Generated locally by Quorvial - 0 bytes uploaded | Page 3 of 3)"),
            std::string::npos);
  expectValidXref(pdf);
}

TEST(PdfDoc, BlocksWriteTheirOperationsAndMoveDown) {
  PdfDoc doc;
  doc.heading("Report");
  doc.subheading("Part", 10.5);
  doc.hr();
  doc.paragraph("Body", [] {
    // mutedText sets size and colour; mono then only switches the font, to F3, which is Courier.
    ParagraphOptions o = mutedText(8.5);
    o.mono = true;
    return o;
  }());
  const std::vector<std::string> expected = {
      "BT /F2 16 Tf 0.06 0.09 0.16 rg 48 744.0 Td (Report) Tj ET",
      "BT /F2 10.5 Tf 0.04 0.36 0.68 rg 48 716.0 Td (Part) Tj ET",
      "0.85 0.88 0.92 RG 0.7 w 48 701.5 m 564.0 701.5 l S",
      "BT /F3 8.5 Tf 0.35 0.40 0.48 rg 48 689.5 Td (Body) Tj ET",
  };
  EXPECT_EQ(doc.pages().front(), expected);
  // y() is where the next block would start: one line of 12.5 points, the size plus 4, and a gap
  // of 4 below the last baseline.
  EXPECT_DOUBLE_EQ(doc.y(), 689.5 - 12.5 - 4);
}

TEST(PdfDoc, HeadingThatDoesNotFitStartsANewPage) {
  PdfDoc doc;
  while (doc.y() - 30 >= 48) doc.paragraph("x");
  ASSERT_EQ(doc.pages().size(), 1u);
  // The loop above leaves less than 30 points over the bottom margin of 48. That is too little for
  // a heading, which must move on whole and start at the top of the next page.
  doc.heading("Next");
  ASSERT_EQ(doc.pages().size(), 2u);
  EXPECT_EQ(doc.pages()[1].front(), "BT /F2 16 Tf 0.06 0.09 0.16 rg 48 744.0 Td (Next) Tj ET");
}

TEST(PdfDoc, ParagraphEscapesFoldsAndKeepsItsLines) {
  PdfDoc doc;
  // Folding comes first, then wrapping, then escaping. The sigma becomes "Sum " with its own
  // space, and wrapping reduces the two spaces before "fees" to one. The accented letter becomes a
  // space, which is dropped at the end of its line.
  doc.paragraph("(a)\\ \xCE\xA3 fees \xE2\x80\x94 caf\xC3\xA9\r\n\r\nlast");
  const auto& ops = doc.pages().front();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0],
            "BT /F1 10 Tf 0.10 0.12 0.18 rg 48 744.0 Td (\\(a\\)\\\\ Sum fees - caf) Tj ET");
  // The empty line in between advances without drawing.
  EXPECT_EQ(ops[1], "BT /F1 10 Tf 0.10 0.12 0.18 rg 48 716.0 Td (last) Tj ET");
}

TEST(PdfAscii, FoldsEveryCharacterToPrintableAscii) {
  // Some literals are split because a hex escape takes in all hex digits after it: without the
  // break, the d of "double" would become part of the escape. A character with no replacement
  // gives one space however many bytes it has, as the four-byte one does, while \r and \n give a
  // space each.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\xE2\x80\x98quoted\xE2\x80\x99 \xE2\x80\x9C"
       "double\xE2\x80\x9D",
       "'quoted' \"double\""},
      {"a\xE2\x80\x93"
       "b\xE2\x80\x94"
       "c",
       "a-b-c"},
      {"x \xE2\x86\x92 y \xE2\x89\xA4 z \xE2\x89\xA5 w", "x -> y <= z >= w"},
      {"2\xC3\x97"
       "3 \xE2\x9C\x93 \xE2\x80\xA2",
       "2x3 OK *"},
      {"\xCE\xA3"
       "CLP03",
       "Sum CLP03"},
      {"caf\xC3\xA9!", "caf !"},
      {"tab\there\r\n", "tab here  "},
      {"\xF0\x9F\x98\x80", " "},
      {"\xC2\xB7", " "},
  };
  for (const Case& c : cases) EXPECT_EQ(pdfAscii(c.in), c.out) << c.in;
}

TEST(WrapText, FillsGreedilyAndKeepsLineBreaks) {
  using Lines = std::vector<std::string>;
  // The limit counts characters and includes the spaces between words: "aa bb" is exactly 5.
  EXPECT_EQ(wrapText("aa bb cc dd", 5), (Lines{"aa bb", "cc dd"}));
  EXPECT_EQ(wrapText("  aa   bb  ", 10), (Lines{"aa bb"}));
  EXPECT_EQ(wrapText("a\r\n\r\nb\nc", 10), (Lines{"a", "", "b", "c"}));
  EXPECT_EQ(wrapText("a\n   \nb", 10), (Lines{"a", "", "b"}));
  // A word longer than the limit stays whole on its own line. Table cells differ: there such a
  // word is broken.
  EXPECT_EQ(wrapText("tiny enormousword end", 6), (Lines{"tiny", "enormousword", "end"}));
  // Empty text still gives one line, so it takes up height like any other.
  EXPECT_EQ(wrapText("", 10), (Lines{""}));
}

TEST(PdfTable, LongCellsWrapWithinTheirRowAndAmountsStandFlushRight) {
  PdfDoc doc;
  // Text has 4 points of padding on both sides, so the first column offers 100 - 8 = 92. A capital
  // A is about 5.67 wide at 8.5: 16 of them take 90.7 and 17 would not fit, which splits the 40
  // into 16, 16 and 8. The second column ends at 48 + 100 + 60 = 208, so its text ends at 204;
  // "$1,500.00" is about 37.8 wide and starts at 166.2.
  doc.table({"Payer", "Paid"},
            {{"NORTHWIND HEALTH PLAN OF THE GREATER METRO AREA", "$1,500.00"},
             {std::string(40, 'A'), "-"}},
            {100, 60});
  const std::vector<std::string> expected = {
      "0.94 0.96 0.98 rg 48 740.0 516 16 re f",
      "BT /F2 8.5 Tf 0.10 0.12 0.18 rg 52.0 744.0 Td (Payer) Tj ET",
      // A column of amounts (and dashes for none) is flush right, its header too.
      "BT /F2 8.5 Tf 0.10 0.12 0.18 rg 186.0 744.0 Td (Paid) Tj ET",
      "0.88 0.90 0.93 RG 0.4 w 48 740.0 m 564.0 740.0 l S",
      // Words wrap within the 92 points the column has; the row grows.
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 728.0 Td (NORTHWIND HEALTH) Tj ET",
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 717.5 Td (PLAN OF THE) Tj ET",
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 707.0 Td (GREATER METRO) Tj ET",
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 696.5 Td (AREA) Tj ET",
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 166.2 728.0 Td ($1,500.00) Tj ET",
      "0.88 0.90 0.93 RG 0.4 w 48 692.5 m 564.0 692.5 l S",
      // A word wider than its column is broken where the column ends.
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 680.5 Td (AAAAAAAAAAAAAAAA) Tj ET",
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 670.0 Td (AAAAAAAAAAAAAAAA) Tj ET",
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 659.5 Td (AAAAAAAA) Tj ET",
      "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 201.2 680.5 Td (-) Tj ET",
      "0.88 0.90 0.93 RG 0.4 w 48 655.5 m 564.0 655.5 l S",
  };
  EXPECT_EQ(doc.pages().front(), expected);
  // A row takes 16 points plus 10.5 for each further line, here two, and 8 more follow the table.
  EXPECT_DOUBLE_EQ(doc.y(), 680.5 - 16 - 21 - 8);
}

TEST(PdfTable, AmountsAreNeverBrokenOrCut) {
  PdfDoc doc;
  // Left alignment is asked for, so amounts start at their column's left padding. The row has more
  // cells than there are headers or widths, and the surplus must still be drawn.
  doc.table({"H"}, {{"$12,000.00", "3 claims ($1,234,567.89)", "extra"}}, {24, 100},
            {Align::left, Align::left});
  const auto texts = shownTexts(doc.toBytes());
  // "$12,000.00" needs 42.5 points at 8.5: in a 24-point column it shrinks,
  // whole; words around an amount wrap, the amount stays in one piece.
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end() - 1),
            (std::vector<std::string>{"$12,000.00", "3 claims", "($1,234,567.89)", "extra"}));
  const auto& ops = doc.pages().front();
  // Shrunk to 4 the amount is about 20 points wide and runs from 52 to 72, just to the edge of its
  // column.
  EXPECT_EQ(ops[3], "BT /F1 4 Tf 0.10 0.12 0.18 rg 52.0 728.0 Td ($12,000.00) Tj ET");
  // The second column starts at 48 + 24 = 72, and padding brings its text to 76.
  EXPECT_EQ(ops[5], "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 76.0 717.5 Td (\\($1,234,567.89\\)) Tj ET");
  // The third cell has no width of its own: 80 points after the other two.
  EXPECT_EQ(ops[6], "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 176.0 728.0 Td (extra) Tj ET");
}

TEST(PdfTable, ContinuedTableRepeatsItsHeaderAndKeepsItWithARow) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({"row " + std::to_string(i), "$1.00"});
  PdfDoc doc;
  doc.table({"Name", "Paid"}, rows, {100, 60});
  ASSERT_EQ(doc.pages().size(), 2u);
  const auto& second = doc.pages()[1];
  ASSERT_GE(second.size(), 4u);
  EXPECT_EQ(second[0], "0.94 0.96 0.98 rg 48 740.0 516 16 re f");
  EXPECT_EQ(second[1], "BT /F2 8.5 Tf 0.10 0.12 0.18 rg 52.0 744.0 Td (Name) Tj ET");
  // Rows are 16 points apart from 728 down, so row 41 stands at 72; row 42 would come to 56 and is
  // the first to move. Operations 0 to 3 are the repeated header: band, two titles and rule.
  EXPECT_EQ(second[4], "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 728.0 Td (row 42) Tj ET");
  const auto texts = shownTexts(doc.toBytes());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Name"), 2);
  // Whole texts are compared, so "row 4" does not match "row 42". A row lost or drawn twice at the
  // page break would show.
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "row " + std::to_string(i)), 1) << i;

  // Too near the foot of a page for the header and a row: both move on, and
  // so does the subheading over them.
  PdfDoc low;
  while (low.y() - 14 >= 48 + 36) low.paragraph("x");
  low.subheading("Payer Breakdown");
  low.table({"Name"}, {{"one"}});
  ASSERT_EQ(low.pages().size(), 2u);
  EXPECT_EQ(low.pages()[1][0],
            "BT /F2 11 Tf 0.04 0.36 0.68 rg 48 740.0 Td (Payer Breakdown) Tj ET");
  // The new page's first operation is the title; this makes sure the old page does not end with it
  // as well.
  EXPECT_EQ(low.pages()[0].back().find("Payer Breakdown"), std::string::npos);
}

// moneyText and moneyOrDash group thousands, dollars does not, and all three put the minus sign
// after the dollar sign.
TEST(MoneyText, FormsOfEachDocument) {
  struct Case {
    money::Cents cents;
    const char* grouped;
    const char* plain;
  } cases[] = {
      {0, "$0.00", "$0.00"},
      {5, "$0.05", "$0.05"},
      {123450, "$1,234.50", "$1234.50"},
      {123456789, "$1,234,567.89", "$1234567.89"},
      {-4500, "$-45.00", "$-45.00"},
      {-125000, "$-1,250.00", "$-1250.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moneyText(c.cents), c.grouped);
    EXPECT_EQ(moneyOrDash(c.cents), c.grouped);
    EXPECT_EQ(dollars(c.cents), c.plain);
  }
  // A missing amount is where the forms part: a dash in one, zero dollars in the other.
  EXPECT_EQ(moneyOrDash(std::nullopt), "-");
  EXPECT_EQ(dollars(std::nullopt), "$0.00");
}

}  // namespace
}  // namespace quorvial::exports
