#include "core/exports/pdf.hpp"

#include <gtest/gtest.h>

#include "core/exports/money_text.hpp"
#include "core/exports/tests/pdf_text.hpp"

namespace quorvial::exports {
namespace {

using testing::expectValidXref;
using testing::shownTexts;

TEST(PdfDoc, EmptyDocumentIsOnePageWithTheFooter) {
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
  EXPECT_DOUBLE_EQ(doc.y(), 689.5 - 12.5 - 4);
}

TEST(PdfDoc, HeadingThatDoesNotFitStartsANewPage) {
  PdfDoc doc;
  while (doc.y() - 30 >= 48) doc.paragraph("x");
  ASSERT_EQ(doc.pages().size(), 1u);
  doc.heading("Next");
  ASSERT_EQ(doc.pages().size(), 2u);
  EXPECT_EQ(doc.pages()[1].front(), "BT /F2 16 Tf 0.06 0.09 0.16 rg 48 744.0 Td (Next) Tj ET");
}

TEST(PdfDoc, ParagraphEscapesFoldsAndKeepsItsLines) {
  PdfDoc doc;
  doc.paragraph("(a)\\ \xCE\xA3 fees \xE2\x80\x94 caf\xC3\xA9\r\n\r\nlast");
  const auto& ops = doc.pages().front();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0],
            "BT /F1 10 Tf 0.10 0.12 0.18 rg 48 744.0 Td (\\(a\\)\\\\ Sum fees - caf) Tj ET");
  // The empty line in between advances without drawing.
  EXPECT_EQ(ops[1], "BT /F1 10 Tf 0.10 0.12 0.18 rg 48 716.0 Td (last) Tj ET");
}

TEST(PdfAscii, FoldsEveryCharacterToPrintableAscii) {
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
  EXPECT_EQ(wrapText("aa bb cc dd", 5), (Lines{"aa bb", "cc dd"}));
  EXPECT_EQ(wrapText("  aa   bb  ", 10), (Lines{"aa bb"}));
  EXPECT_EQ(wrapText("a\r\n\r\nb\nc", 10), (Lines{"a", "", "b", "c"}));
  EXPECT_EQ(wrapText("a\n   \nb", 10), (Lines{"a", "", "b"}));
  EXPECT_EQ(wrapText("tiny enormousword end", 6), (Lines{"tiny", "enormousword", "end"}));
  EXPECT_EQ(wrapText("", 10), (Lines{""}));
}

TEST(PdfTable, CutsCellsToTheirColumnButNeverMoney) {
  const std::string forty(40, 'A');
  PdfDoc doc;
  doc.table({"H"},
            {{forty, forty, "extra"}, {"$1,500.00", "$12,000.00"}, {"3 claims ($1,234,567.89)"}},
            {100, 24});
  const auto texts = shownTexts(doc.toBytes());
  // header, then each row's cells
  ASSERT_GE(texts.size(), 7u);
  EXPECT_EQ(texts[1], std::string(18, 'A'));
  EXPECT_EQ(texts[2], "AAAA");
  EXPECT_EQ(texts[3], "extra");
  EXPECT_EQ(texts[4], "$1,500.00");
  EXPECT_EQ(texts[5], "$12,000.00");
  EXPECT_EQ(texts[6], "3 claims ($1,234,567.89)");

  const auto& ops = doc.pages().front();
  EXPECT_EQ(ops[0], "0.94 0.96 0.98 rg 48 740.0 516 16 re f");
  EXPECT_EQ(ops[1], "BT /F2 8.5 Tf 0.10 0.12 0.18 rg 52.0 744.0 Td (H) Tj ET");
  EXPECT_EQ(ops[2], "0.88 0.90 0.93 RG 0.4 w 48 740.0 m 564.0 740.0 l S");
  // The third cell has no width of its own: 80 points after the other two.
  EXPECT_EQ(ops[5], "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 176.0 728.0 Td (extra) Tj ET");
  // "$12,000.00" needs 42.5 points at 8.5: in a 24-point column it shrinks.
  EXPECT_EQ(ops[8], "BT /F1 4 Tf 0.10 0.12 0.18 rg 152.0 712.0 Td ($12,000.00) Tj ET");
  EXPECT_DOUBLE_EQ(doc.y(), 744 - 4 * 16 - 8);
}

TEST(PdfTable, MoneyThatFitsKeepsItsSizeAndTextAfterTheLastAmountMayBeCut) {
  PdfDoc doc;
  doc.table({"Paid", "Note"}, {{"$1,500.00", "$1,234.00 currently appealed / rebilled"}},
            {52, 201});
  const auto& ops = doc.pages().front();
  EXPECT_EQ(ops[4], "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 52.0 728.0 Td ($1,500.00) Tj ET");
  EXPECT_EQ(ops[5],
            "BT /F1 8.5 Tf 0.10 0.12 0.18 rg 104.0 728.0 Td ($1,234.00 currently appealed / "
            "rebille) Tj ET");
}

TEST(MoneyText, FormsOfEachDocument) {
  struct Case {
    readers::Cents cents;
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
  EXPECT_EQ(moneyOrDash(std::nullopt), "-");
  EXPECT_EQ(dollars(std::nullopt), "$0.00");
}

}  // namespace
}  // namespace quorvial::exports
