/*
 * Checks the spreadsheet export from single cells up to the whole package. workbookSheets turns a
 * scope and an analysis into six SheetSpecs, sheetXml writes one of them, and zipWorkbook puts
 * them together with the fixed parts. buildWorkbook and writeWorkbook go straight from the same
 * input to the package, and several tests require their bytes to equal those of the sheet-by-sheet
 * way. Wherever two ways are compared, each run gets its own Redactor, so that neither depends on
 * tokens the other has handed out. Rows and columns in the sheet tests count from 0 and leave out
 * the header.
 */
#include "core/exports/workbook.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/exports/tests/export_fixtures.hpp"

namespace quorvial::exports {
namespace {

using testing::fixtureAnalysis;
using testing::fixtureRemit;
using testing::wholeScope;

TEST(Workbook, XmlEscapeAndColumnLetters) {
  // Control characters that XML 1.0 forbids are dropped, while tab, line feed and carriage return
  // stay. Bytes that are not valid UTF-8 become one replacement character each, so a three-byte
  // character cut after two gives two of them. The noncharacter U+FFFF is dropped, not replaced.
  const std::pair<std::string, std::string> escapes[] = {
      {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d'"},
      {"form\ffeed\x01\x1F", "formfeed"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"Σ · é", "Σ · é"},
      {"bad\xFF"
       "byte",
       "bad\xEF\xBF\xBD"
       "byte"},
      {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"non\xEF\xBF\xBF"
       "char",
       "nonchar"},
  };
  for (const auto& [in, out] : escapes) EXPECT_EQ(xmlEscape(in), out) << in;
  // Each of them at every place of a longer plain text, whose plain stretches
  // are copied several bytes at a time.
  const std::string plain = "abcdefghijklmnopqrstuvw ~0123";
  // The plain text has 29 characters, so each case is tried at 30 places, from before the first to
  // after the last. A special byte thus meets every position within a stretch copied at once.
  for (const auto& [in, out] : escapes)
    for (std::size_t at = 0; at <= plain.size(); ++at)
      EXPECT_EQ(xmlEscape(plain.substr(0, at) + in + plain.substr(at)),
                plain.substr(0, at) + out + plain.substr(at))
          << in << " at " << at;
  // 0x7F is allowed in XML and stays, though it lies just past the last printable character; 0x1F,
  // just below the space, goes.
  EXPECT_EQ(xmlEscape(std::string("\x7F\x1F ") + plain), "\x7F " + plain);

  // The letters count in base 26 without a zero: one letter covers 0 to 25, two letters the next
  // 676 up to 701, and 702 starts the three-letter names.
  const std::pair<std::size_t, std::string> letters[] = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [index, name] : letters) EXPECT_EQ(columnLetters(index), name) << index;
}

TEST(Workbook, SheetXmlBytes) {
  // The rows cover the ways a cell can be empty or surplus. A cell without a value is left out of
  // the XML, while an empty text still writes its cell. The last row is longer than the header: C4
  // is written, but the filter keeps to the two header columns. Data starts in row 2, below the
  // header.
  SheetSpec sheet{"S", {"Name", "Amount"}, std::nullopt, {}};
  sheet.rows.push_back({textCell("a&b"), moneyCell(-1200)});
  sheet.rows.push_back({std::nullopt, numberCell(0.85)});
  sheet.rows.push_back({textCell(""), moneyCell(12345), numberCell(3)});
  EXPECT_EQ(
      sheetXml(sheet),
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
      "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
      "<cols><col min=\"1\" max=\"1\" width=\"10\" customWidth=\"1\"/>"
      "<col min=\"2\" max=\"2\" width=\"10\" customWidth=\"1\"/></cols><sheetData>"
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t "
      "xml:space=\"preserve\">Name</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">Amount</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\" s=\"2\"><is><t "
      "xml:space=\"preserve\">a&amp;b</t></is></c>"
      "<c r=\"B2\" s=\"3\"><v>-12.00</v></c></row>"
      "<row r=\"3\"><c r=\"B3\"><v>0.85</v></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\" s=\"2\"><is><t xml:space=\"preserve\"></t></is></c>"
      "<c r=\"B4\" s=\"3\"><v>123.45</v></c><c r=\"C4\"><v>3</v></c></row>"
      "</sheetData><autoFilter ref=\"A1:B4\"/></worksheet>");

  // Widths: given ones as they are, others from the header within 10 to 40.
  SheetSpec widths{"W", {"Check/EFT Trace (TRN02)", std::string(50, 'x')}, std::nullopt, {}};
  // An unset width is the header's length plus 2: 23 characters give 25. The 50 characters of the
  // other header would give 52 and are held at 40.
  const std::string xml = sheetXml(widths);
  EXPECT_NE(xml.find("<col min=\"1\" max=\"1\" width=\"25\" customWidth=\"1\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<col min=\"2\" max=\"2\" width=\"40\" customWidth=\"1\"/>"),
            std::string::npos);
  widths.widths = std::vector<double>{36, 12.5};
  EXPECT_NE(sheetXml(widths).find("width=\"12.5\""), std::string::npos);
}

// The value a single money or number cell writes, from the sheet's XML.
std::string valueOf(std::optional<SheetCell> cell) {
  SheetSpec sheet{"S", {"V"}, std::nullopt, {{std::move(cell)}}};
  const std::string xml = sheetXml(sheet);
  // Needs a cell that holds a number. The header is written as inline text in a t element, so the
  // first v element in the sheet is the cell's own.
  const std::size_t from = xml.find("<v>") + 3;
  return xml.substr(from, xml.find("</v>") - from);
}

TEST(Workbook, MoneyAndNumberForms) {
  // -5 shows that the sign must not be taken from the whole units, since -5 / 100 is 0 in
  // integers. The smallest value has no positive counterpart in its type, so code that simply
  // negated it before splitting off the cents would overflow.
  const std::pair<money::Cents, const char*> money[] = {
      {0, "0.00"},
      {5, "0.05"},
      {-5, "-0.05"},
      {-100, "-1.00"},
      {123456789, "1234567.89"},
      {std::numeric_limits<money::Cents>::max(), "92233720368547758.07"},
      {std::numeric_limits<money::Cents>::min(), "-92233720368547758.08"}};
  for (const auto& [cents, text] : money) EXPECT_EQ(valueOf(moneyCell(cents)), text) << cents;
  // Whole numbers have no decimal point, negative zero loses its sign, and an exponent is used at
  // 1e21 but not at 1e15. The last case needs all 17 digits to read back as the same double.
  const std::pair<double, const char*> numbers[] = {{0, "0"},
                                                    {-0.0, "0"},
                                                    {258, "258"},
                                                    {-3, "-3"},
                                                    {0.85, "0.85"},
                                                    {-2.5, "-2.5"},
                                                    {1e15, "1000000000000000"},
                                                    {1e21, "1e+21"},
                                                    {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& [number, text] : numbers) EXPECT_EQ(valueOf(numberCell(number)), text) << number;
  // Cell references past Z and past row 9: letters then the row number.
  SheetSpec wide{"W", std::vector<std::string>(28, "h"), std::nullopt, {}};
  // 28 columns end at index 27, which is AB, and ten rows below the header end at row 11.
  wide.rows.assign(10, SheetRow(28, textCell("x")));
  const std::string xml = sheetXml(wide);
  EXPECT_NE(xml.find("<c r=\"AB11\" t=\"inlineStr\" s=\"2\">"), std::string::npos);
  EXPECT_NE(xml.find("<autoFilter ref=\"A1:AB11\"/>"), std::string::npos);
  // Plain runs around the escaped and removed characters.
  EXPECT_EQ(xmlEscape("plain text \x01then <more> \xEF\xBF\xBE tail & \"end\""),
            "plain text then &lt;more&gt;  tail &amp; &quot;end&quot;");
}

TEST(Workbook, PackageParts) {
  // Excel allows 31 characters in a sheet name. The cut falls right after the ampersand and its
  // space, and it is made before escaping: the name in the XML is longer because & has become
  // &amp;.
  SheetSpec longName{"An unusually long sheet name & more text", {"A"}, std::nullopt, {}};
  const PackageParts parts = zipWorkbook({longName, SheetSpec{"Two", {"B"}, std::nullopt, {}}});
  std::vector<std::string> paths;
  for (const PackagePart& part : parts) paths.push_back(part.path);
  // The order matters here, because the checks below pick parts by index: sheets start at 5, after
  // the five fixed parts.
  EXPECT_EQ(paths,
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                      "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                      "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
  // No line break follows the declaration in these parts, unlike in the sheets.
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  EXPECT_EQ(
      parts[2].bytes,
      decl +
          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheets><sheet name=\"An unusually long sheet name &amp; \" sheetId=\"1\" "
          "r:id=\"rId1\"/><sheet name=\"Two\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
  // Sheets take the first ids, matching the r:id values in the workbook part, and the styles get
  // the next one, here rId3. With another sheet the styles' id would move up.
  EXPECT_EQ(
      parts[3].bytes,
      decl +
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
          "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/styles\" Target=\"styles.xml\"/></Relationships>");
  EXPECT_NE(parts[0].bytes.find("<Override PartName=\"/xl/worksheets/sheet2.xml\""),
            std::string::npos);
  // Four formats, numbered 0 to 3, which covers the s values 1 to 3 that the cells use.
  EXPECT_NE(parts[4].bytes.find("<cellXfs count=\"4\">"), std::string::npos);
  EXPECT_EQ(parts[1].bytes.find('\n'), std::string::npos);
}

// Gives null for a row or column out of range as well as for a cell without a value. The pointer
// leads into the sheet and is good only as long as the sheet is unchanged.
const SheetCell* cellAt(const SheetSpec& sheet, std::size_t row, std::size_t column) {
  if (row >= sheet.rows.size() || column >= sheet.rows[row].size() || !sheet.rows[row][column])
    return nullptr;
  return &*sheet.rows[row][column];
}

std::string textAt(const SheetSpec& sheet, std::size_t row, std::size_t column) {
  const SheetCell* cell = cellAt(sheet, row, column);
  // The marker keeps a missing or numeric cell apart from a text cell that is empty, which several
  // checks below rely on.
  return cell && cell->kind == SheetCell::Kind::text ? cell->text : "<not text>";
}

TEST(Workbook, SixSheetsOfTheFixture) {
  const readers::RemitFile file = fixtureRemit();
  privacy::Redactor off;
  const auto sheets =
      workbookSheets(wholeScope(file), fixtureAnalysis(), off, "2026-03-01T14:05:09.000Z");
  ASSERT_EQ(sheets.size(), 6u);
  // The tuple holds references, so the six names stand for the elements of sheets and nothing is
  // copied. They follow the order of the sheets in the workbook.
  const auto& [summary, claims, lines, cas, plb, queue] =
      std::tie(sheets[0], sheets[1], sheets[2], sheets[3], sheets[4], sheets[5]);
  EXPECT_EQ(summary.name, "Summary");
  EXPECT_EQ(textAt(summary, 16, 1), "Not redacted — contains PHI");
  EXPECT_EQ(textAt(summary, 17, 1), "2026-03-01T14:05:09.000Z");
  EXPECT_EQ(cellAt(summary, 6, 1)->cents, -1200);  // PLB as a negative number
  EXPECT_EQ(summary.rows[18].size(), 1u);
  // These figures come from the payer row of the analysis: its PLB is 2200, whereas the summary's
  // own is the -1200 checked above.
  EXPECT_EQ(textAt(summary, 20, 2),
            "billed 157.00 · PLB 22.00 · deposits 123.45 · recoverable 40.00");

  // Two claims; the one without lines has a Claims row and CAS rows only.
  ASSERT_EQ(claims.rows.size(), 2u);
  EXPECT_EQ(textAt(claims, 1, 16), "CO-29 12.00; OA-ZZZ -5.00");
  EXPECT_EQ(textAt(claims, 1, 14), "No");
  EXPECT_EQ(cellAt(claims, 1, 15)->cents, -1200);
  // Both rows belong to the first claim, PCN1.
  ASSERT_EQ(lines.rows.size(), 2u);
  EXPECT_EQ(textAt(lines, 0, 5), "25 59");
  EXPECT_EQ(cellAt(lines, 1, 9), nullptr);  // no allowed amount: no cell at all
  EXPECT_EQ(textAt(lines, 1, 12), "");      // no control number: an empty text cell
  EXPECT_EQ(cellAt(lines, 1, 11)->cents, 0);
  // The label comes from the analysis, whose single analysed line has the id of this one.
  EXPECT_EQ(textAt(lines, 0, 14), "Suspected underpayment");
  // Two adjustments from the first line, then the two of the second claim; the line without
  // adjustments adds no row.
  ASSERT_EQ(cas.rows.size(), 4u);
  EXPECT_EQ(textAt(cas, 0, 2), "Line");
  EXPECT_EQ(textAt(cas, 2, 2), "Claim");
  // The quantity that the fixture sets on the CO-29 adjustment.
  EXPECT_EQ(textAt(cas, 2, 7), "2");
  EXPECT_EQ(textAt(cas, 3, 8), "OA-ZZZ");
  // rfind from position 0 tests for a prefix, so the wording of the description after the code
  // stays free.
  EXPECT_EQ(textAt(cas, 0, 8).rfind("CO-45: ", 0), 0u);
  ASSERT_EQ(plb.rows.size(), 2u);
  EXPECT_EQ(textAt(plb, 0, 7), "FCN77");
  EXPECT_EQ(textAt(plb, 1, 7), "");
  EXPECT_EQ(cellAt(plb, 1, 8)->cents, -300);

  ASSERT_EQ(queue.rows.size(), 2u);
  // Ranks start at 1, so the second row shows 2.
  EXPECT_EQ(cellAt(queue, 1, 0)->number, 2);
  EXPECT_EQ(textAt(queue, 1, 3), "FCN77");
  // The amounts and days that the fixture clears on the takeback item give no cell at all, not a
  // zero.
  EXPECT_EQ(cellAt(queue, 1, 9), nullptr);
  EXPECT_EQ(cellAt(queue, 1, 14), nullptr);
  EXPECT_EQ(cellAt(queue, 0, 14)->number, 258);
  EXPECT_EQ(cellAt(queue, 0, 12)->number, 0.85);
  // The score 123450.4 is written as money in whole cents, without its fraction.
  EXPECT_EQ(cellAt(queue, 0, 15)->cents, 123450);
  // Made from the item's patientKey, "SMITH|J".
  EXPECT_EQ(textAt(queue, 0, 4), "SMITH, J.");
}

TEST(Workbook, MaskingGivesOneTokenOnEverySheet) {
  const readers::RemitFile file = fixtureRemit();
  const privacy::WorkspaceScope scope = wholeScope(file);
  privacy::Redactor on(true);
  // Seeding comes before the sheets are built. The tokens asked for below are then the ones the
  // sheets used, since the same value gives the same token in one redactor.
  on.seed(scope);
  const auto sheets = workbookSheets(scope, fixtureAnalysis(), on, "2026-03-01T14:05:09.000Z");
  const std::string pcn = on.token(privacy::TokenKind::pcn, "PCN1");
  const std::string icn = on.token(privacy::TokenKind::icn, "FCN77");
  EXPECT_EQ(textAt(sheets[0], 16, 1), "PHI masked (deterministic tokens)");
  EXPECT_EQ(textAt(sheets[1], 0, 4), pcn);
  EXPECT_EQ(textAt(sheets[2], 0, 0), pcn);
  EXPECT_EQ(textAt(sheets[3], 0, 0), pcn);
  EXPECT_EQ(textAt(sheets[5], 0, 3), pcn);
  EXPECT_EQ(textAt(sheets[4], 0, 7), icn);
  EXPECT_EQ(textAt(sheets[5], 1, 3), icn);
  // The reference is also masked inside the free text of the reason, with the same token as in its
  // own column.
  EXPECT_EQ(textAt(sheets[5], 1, 17), "PLB WO takeback (ref " + icn + ") not tied to a claim.");
  EXPECT_EQ(textAt(sheets[1], 0, 6), on.displayName("SMITH", "JOHN"));
  for (const SheetSpec& sheet : sheets)
    for (const SheetRow& row : sheet.rows)
      for (const auto& cell : row) {
        // Looks at every cell of all six sheets, so an unmasked number in a column not checked
        // above is found too.
        if (cell) EXPECT_EQ(cell->text.find("PCN1"), std::string::npos) << sheet.name;
      }
}

// The patient's name as the redactor gives it, on both sheets that show
// it, however the parts are filled and whether masked or not; the sheets
// and the package written straight agree.
TEST(Workbook, PatientNamesAsTheRedactorGivesThem) {
  for (const bool masked : {false, true})
    for (const auto& [last, first] : testing::patientNames) {
      // Kept in a local variable because wholeScope takes its address, and both ways of building
      // below read it.
      const readers::RemitFile file = testing::fixtureRemitNamed(last, first);
      privacy::Redactor a(masked), b(masked), expected(masked);
      // The expected name comes from a third redactor, which has seen nothing else. With masking
      // on, the check thus also requires that building the sheets does not influence the token.
      const std::string name = expected.displayName(last, first);
      const auto sheets =
          workbookSheets(wholeScope(file), fixtureAnalysis(), a, "2026-03-01T14:05:09.000Z");
      // Row 0 of the claims and row 1 of the lines both belong to the first claim, so the two must
      // agree.
      EXPECT_EQ(textAt(sheets[1], 0, 6), name) << last << "|" << first << masked;
      EXPECT_EQ(textAt(sheets[2], 1, 2), name) << last << "|" << first << masked;
      EXPECT_EQ(zipWorkbook(sheets),
                buildWorkbook(wholeScope(file), fixtureAnalysis(), b, "2026-03-01T14:05:09.000Z"))
          << last << "|" << first << masked;
    }
}

TEST(Workbook, EmptyQueueStillHasItsHeaderAndFilter) {
  privacy::Redactor off;
  const PackageParts parts = buildWorkbook({}, {}, off, "2026-03-01T14:05:09.000Z");
  // Five fixed parts and six sheets, even with nothing to export. The queue is the last, at index
  // 10, and its filter covers the header alone, 19 columns from A to S.
  ASSERT_EQ(parts.size(), 11u);
  EXPECT_NE(parts[10].bytes.find("<autoFilter ref=\"A1:S1\"/>"), std::string::npos);
  // The package built sheet by sheet equals the one of the six sheets.
  const readers::RemitFile file = fixtureRemit();
  privacy::Redactor a(true), b(true);
  EXPECT_EQ(buildWorkbook(wholeScope(file), fixtureAnalysis(), a, "2026-03-01T14:05:09.000Z"),
            zipWorkbook(workbookSheets(wholeScope(file), fixtureAnalysis(), b,
                                       "2026-03-01T14:05:09.000Z")));
}

// Records what the streaming writer hands over: pieces per part and the shares.
class RecordingSink final : public PartSink {
 public:
  // Opens a new entry in both parts and pieces, so the same index means the same part in each. It
  // has to be called before any bytes, which go to the last entry.
  void part(std::string_view path) override {
    parts.push_back({std::string(path), {}});
    pieces.push_back(0);
  }
  void bytes(std::string_view piece) override {
    parts.back().bytes.append(piece);
    ++pieces.back();
  }
  // Keeps each share in order of arrival, so that the test can check that they never fall.
  void progress(double share) override { shares.push_back(share); }

  PackageParts parts;
  std::vector<std::size_t> pieces;
  std::vector<double> shares;
};

TEST(Workbook, StreamedInPiecesTheSameBytesWithTheShareRisingToOne) {
  const readers::RemitFile file = fixtureRemit();
  // One byte forces a cut as often as the writer can make one, 300 cuts within larger sheets, and
  // 1048576 is far more than the fixture's sheets need. The joined bytes must be the same for all
  // three.
  for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{300}, std::size_t{1} << 20}) {
    privacy::Redactor a(true), b(true);
    RecordingSink sink;
    writeWorkbook(wholeScope(file), fixtureAnalysis(), a, "2026-03-01T14:05:09.000Z", sink,
                  pieceBytes);
    EXPECT_EQ(sink.parts,
              buildWorkbook(wholeScope(file), fixtureAnalysis(), b, "2026-03-01T14:05:09.000Z"))
        << pieceBytes;
    // Small pieces cut a sheet into several: one per row at one byte.
    if (pieceBytes == 1) EXPECT_GT(sink.pieces[6], 2u);
    // Stops here if nothing was reported, since front and back need at least one share.
    ASSERT_FALSE(sink.shares.empty());
    // Equal neighbours pass: the share may stand still between two reports but not go back.
    EXPECT_TRUE(std::is_sorted(sink.shares.begin(), sink.shares.end()));
    EXPECT_GE(sink.shares.front(), 0.0);
    // Compared exactly, so the last report has to be 1.0 itself and not a sum of fractions that
    // comes close.
    EXPECT_EQ(sink.shares.back(), 1.0);
  }
}

}  // namespace
}  // namespace quorvial::exports
