/*
 * Checks the CSV exports from single cells up to whole files: quoting and amounts first, then the
 * fixed lines export, then layouts with chosen columns for lines, claims and the work queue. The
 * file tests run one fixture remittance and its analysis through a builder, split the text into
 * rows and compare them with exact strings. Masked runs seed a redactor with the scope, build with
 * it, and ask that same redactor for the expected tokens. The last test covers the lookup that
 * finds an analysed line by its id.
 */
#include "core/exports/csv.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "core/codes/carc.hpp"
#include "core/codes/rarc.hpp"
#include "core/exports/remits.hpp"
#include "core/exports/tests/export_fixtures.hpp"

namespace quorvial::exports {
namespace {

using testing::fixtureAnalysis;
using testing::fixtureRemit;
using testing::wholeScope;

// The rows of a CSV text after its byte-order mark, each without its CRLF;
// fails when a line is not ended by CRLF.
std::vector<std::string> csvLines(const std::string& text) {
  EXPECT_EQ(text.substr(0, 3), kBom);
  std::vector<std::string> lines;
  // Starts past the three bytes of the mark. Splitting at CRLF alone leaves a bare CR or LF inside
  // a quoted cell untouched.
  std::size_t from = 3;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  EXPECT_EQ(from, text.size()) << "text after the last CRLF";
  return lines;
}

// Expected wording is read from the code tables, so a reworded title does not break the row tests.
// The lookup result is dereferenced, so the code must be a listed one.
std::string title(const char* carc) {
  return csvCell(codes::carcLookup(carc)->title);
}
std::string category(const char* carc) {
  return csvCell(codes::categoryLabel(codes::carcLookup(carc)->category));
}
std::string remark(const char* code) {
  return csvCell(codes::rarcLookup(code)->text);
}

TEST(CsvCell, QuotesAndGuards) {
  // A leading =, +, @ or - gets an apostrophe inside quotes, so that a spreadsheet takes the cell
  // as text. Exempt is a minus followed by digits with at most one point: -12.50 passes as it is,
  // while -1.2.3 and -1e5 are guarded.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"DOE, JOHN", "\"DOE, JOHN\""},
      {"=EVIL", "\"'=EVIL\""},
      {"+1+2", "\"'+1+2\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"-cmd", "\"'-cmd\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      // Plain numbers are amounts, not formulas: written as they are.
      {"-12.50", "-12.50"},
      {"-7", "-7"},
      {"12.50", "12.50"},
      {"-", "\"'-\""},
      {"-1.2.3", "\"'-1.2.3\""},
      {"-1e5", "\"'-1e5\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(csvCell(in), out) << in;
}

TEST(CsvCell, CentsPlain) {
  // A missing amount gives an empty cell and zero gives 0.00, so the two stay distinct. The
  // smallest value in the loop below has no positive counterpart in its type, so code that simply
  // negated it would overflow.
  EXPECT_EQ(centsPlain(std::nullopt), "");
  EXPECT_EQ(centsPlain(0), "0.00");
  EXPECT_EQ(centsPlain(5), "0.05");
  EXPECT_EQ(centsPlain(-1250), "-12.50");
  EXPECT_EQ(centsPlain(123456789), "1234567.89");
  EXPECT_EQ(csvCell(centsPlain(-1250)), "-12.50");
  // The same text as the readers' messages give, to the extremes.
  for (money::Cents c : {money::Cents{-5}, money::Cents{-100}, money::Cents{99}, money::Cents{100},
                         money::Cents{-123456789}, std::numeric_limits<money::Cents>::max(),
                         std::numeric_limits<money::Cents>::min()})
    EXPECT_EQ(centsPlain(c), readers::dollarsText(c)) << c;
}

TEST(LinesCsv, RowsInOrderWithEveryColumn) {
  const readers::RemitFile file = fixtureRemit();
  privacy::Redactor off;
  const std::vector<std::string> lines =
      csvLines(buildLinesCsv(wholeScope(file), fixtureAnalysis(), off));
  // The header, two rows for the two adjustments of the first line, one for the line without
  // adjustments, and two for the second claim's own adjustments.
  ASSERT_EQ(lines.size(), 6u);
  std::string header;
  for (const char* name : linesCsvHeader) header += std::string(header.empty() ? "" : ",") + name;
  EXPECT_EQ(lines[0], header);

  const std::string first =
      "r1.835,\"Acme, Health\",P123,TRN1,2026-03-20,123.45,PCN1,1,ICN1,\"SMITH, JOHN\",MEM1,"
      "200.00,140.00,20.00,";
  // There is one row per adjustment, and the line's amounts repeat on each, so adding up the
  // billed column would count this line twice. The figures agree: 150.00 billed less 40.00 for
  // CO-45 is 110.00 allowed, and less 20.00 for PR-1 is 90.00 paid. ZZ9 stays in the remark codes
  // but adds no text.
  EXPECT_EQ(lines[1], first + "2026-03-02,99213,25 59,99214,1,150.00,110.00,90.00,line,CO,45," +
                          title("45") + "," + category("45") + ",40.00,N130 ZZ9," + remark("N130") +
                          ",Suspected underpayment,\"Paid \"\"$90.00\"\" of $110.00\"");
  EXPECT_EQ(lines[2], first + "2026-03-02,99213,25 59,99214,1,150.00,110.00,90.00,line,PR,1," +
                          title("1") + "," + category("1") + ",20.00,N130 ZZ9," + remark("N130") +
                          ",Suspected underpayment,\"Paid \"\"$90.00\"\" of $110.00\"");
  // A line without adjustments: one row, the date from the claim, no allowed amount.
  EXPECT_EQ(lines[3],
            first + "2026-03-02,97110,,,1,50.00,,50.00,line,,,,,,MA01," + remark("MA01") + ",,");

  // Claim-level rows leave the line's columns empty, and the missing ICN is an empty cell too.
  const std::string second =
      "r1.835,\"Acme, Health\",P123,TRN1,2026-03-20,123.45,PCN2,1,,\"O'NEIL, ANN\",MEM2,"
      "7.00,0.00,0.00,,,,,,,,,claim,";
  EXPECT_EQ(lines[4], second + "CO,29," + title("29") + "," + category("29") + ",12.00,,,,");
  // An unlisted code keeps its code; a negative amount stays a number.
  EXPECT_EQ(lines[5], second + "OA,ZZZ,,,-5.00,,,,");
}

TEST(LinesCsv, MaskingUsesTheSharedTokens) {
  const readers::RemitFile file = fixtureRemit();
  const privacy::WorkspaceScope scope = wholeScope(file);
  privacy::Redactor on(true);
  on.seed(scope);
  const std::vector<std::string> lines = csvLines(buildLinesCsv(scope, fixtureAnalysis(), on));
  using privacy::TokenKind;
  // No token number is written down here, since the redactor that built the file also supplies the
  // expected cells. The payer's name stays readable while its id is masked.
  const std::string expected =
      "r1.835,\"Acme, Health\"," + on.token(TokenKind::payer, "P123") + "," +
      on.token(TokenKind::trace, "TRN1") + ",2026-03-20,123.45," +
      on.token(TokenKind::pcn, "PCN1") + ",1," + on.token(TokenKind::icn, "ICN1") + "," +
      on.displayName("SMITH", "JOHN") + "," + on.token(TokenKind::member, "MEM1") + ",";
  EXPECT_EQ(lines[1].substr(0, expected.size()), expected);
  // Backs up the comparison above: if token() handed back the plain value, both sides there would
  // still agree.
  EXPECT_EQ(on.token(TokenKind::pcn, "PCN1").rfind("PCN-", 0), 0u);
  EXPECT_EQ(lines[1].find("SMITH"), std::string::npos);
}

TEST(LinesCsv, NothingInScopeGivesTheHeaderAlone) {
  privacy::Redactor off;
  const std::string text = buildLinesCsv({}, {}, off);
  EXPECT_EQ(csvLines(text).size(), 1u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(LayoutCsv, PmPostingCompactColumnsAndRows) {
  const readers::RemitFile file = fixtureRemit();
  privacy::Redactor off;
  const engine::ExportLayout pm = engine::presetLayouts()[1];
  // The preset is taken by position, so this stops the test if the list is reordered.
  ASSERT_EQ(pm.id, "preset-pm-posting");
  const std::vector<std::string> lines =
      csvLines(buildLayoutCsv(pm, wholeScope(file), fixtureAnalysis(), off));
  // The claim with claim-level adjustments only has no row here.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(
      lines[0],
      "Payer,Trace (TRN02),Payment Date,PCN (CLP01),Patient,DOS,Paid CPT (SVC01),Billed (SVC02),"
      "Allowed (AMT*B6),Paid (SVC03),CAS Group,CARC,Adjustment Amt");
  EXPECT_EQ(
      lines[1],
      "\"Acme, Health\",TRN1,2026-03-20,PCN1,\"SMITH, JOHN\",2026-03-02,99213,150.00,110.00,90.00,"
      "CO,45,40.00");
  EXPECT_EQ(
      lines[3],
      "\"Acme, Health\",TRN1,2026-03-20,PCN1,\"SMITH, JOHN\",2026-03-02,97110,50.00,,50.00,,,");
}

TEST(LayoutCsv, ClaimsAndQueueTargets) {
  const readers::RemitFile file = fixtureRemit();
  const privacy::WorkspaceScope scope = wholeScope(file);
  privacy::Redactor off;
  // The layout holds more columns than the four named, which is why index 9 can be reached below.
  // Those not named are left out of the output.
  engine::ExportLayout claims =
      engine::makeLayout("c", "Claims", "claims",
                         std::vector<std::string>{"pcn", "billed", "patient_resp", "balanced"});
  claims.columns[9].header = "Billed, total";
  // A stored column the catalog does not have writes empty cells.
  claims.columns.push_back({"rank", "Gone", true});
  const std::vector<std::string> c =
      csvLines(buildLayoutCsv(claims, scope, fixtureAnalysis(), off));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "PCN (CLP01),\"Billed, total\",Patient Resp (CLP05),Balanced,Gone");
  EXPECT_EQ(c[1], "PCN1,200.00,20.00,Yes,");
  EXPECT_EQ(c[2], "PCN2,7.00,0.00,No,");

  const engine::ExportLayout queue = engine::presetLayouts()[2];
  privacy::Redactor on(true);
  on.seed(scope);
  const std::vector<std::string> q = csvLines(buildLayoutCsv(queue, scope, fixtureAnalysis(), on));
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(
      q[0],
      "Rank,Type,Payer,PCN,Patient,Procedure,DOS,Billed,Paid,Expected,Recoverable (est.),Deadline,"
      "Days Left,Codes,Reason");
  // This item shows a reference number where others show the claim number, so its PCN cell carries
  // an ICN token. The same token must replace the number inside the reason text.
  const std::string icn = on.token(privacy::TokenKind::icn, "FCN77");
  EXPECT_EQ(
      q[2],
      "2,PLB takeback,\"Acme, Health\"," + icn + "," + on.patientKeyDisplay("SMITH|J") +
          ",99213,2026-03-02,150.00,90.00,,20.00,2026-12-31,,CO-45 N130,PLB WO takeback (ref " +
          icn + ") not tied to a claim.");
  EXPECT_EQ(q[1].substr(0, 2), "1,");
  EXPECT_NE(q[1].find(",258,"), std::string::npos);
}

// Every target writes the patient as the redactor gives the name, however
// its parts are filled, masked or not.
TEST(LayoutCsv, PatientNamesAsTheRedactorGivesThem) {
  for (const bool masked : {false, true})
    for (const auto& [last, first] : testing::patientNames) {
      const readers::RemitFile file = testing::fixtureRemitNamed(last, first);
      // Two separate redactors, new for each name, so equal results come from equal requests and
      // not from shared state. The exporter's one serves both targets, so the second target must
      // get the same name again.
      privacy::Redactor red(masked), expected(masked);
      const std::string name = csvCell(expected.displayName(last, first));
      for (const char* target : {"lines", "claims"}) {
        const engine::ExportLayout layout =
            engine::makeLayout("p", "P", target, std::vector<std::string>{"patient"});
        const std::vector<std::string> rows =
            csvLines(buildLayoutCsv(layout, wholeScope(file), fixtureAnalysis(), red));
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[1], name) << target << " " << last << "|" << first << masked;
      }
    }
}

// Lines found by id whatever order they are asked in; with an id listed
// twice, the first listed answers.
TEST(AnalysedLinesById, AnyOrderMissingAndTwice) {
  engine::AnalysisResult analysis;
  for (const char* id : {"a", "b", "c", "d"})
    analysis.lines.push_back({}), analysis.lines.back().id = id;
  // find() answers with pointers into analysis.lines, so the vector is filled first and must not
  // grow while they are in use.
  const AnalysedLines lines(analysis);
  // Steps forward, back and in place, with an unknown id between, so that no answer may depend on
  // the one before. An index of -1 stands for not found, which is nullptr.
  const std::pair<const char*, int> asked[] = {{"a", 0},  {"b", 1}, {"d", 3}, {"c", 2}, {"d", 3},
                                               {"x", -1}, {"a", 0}, {"b", 1}, {"b", 1}};
  for (const auto& [id, at] : asked)
    EXPECT_EQ(lines.find(id), at < 0 ? nullptr : &analysis.lines[static_cast<std::size_t>(at)])
        << id;
  // The third line, c until now, takes the first line's id, and a new lookup is built after the
  // change.
  analysis.lines[2].id = "a";
  const AnalysedLines twice(analysis);
  for (const char* id : {"a", "b", "a", "d"}) EXPECT_EQ(twice.find(id)->id, id);
  EXPECT_EQ(twice.find("b"), &analysis.lines[1]);
  // Asked right after b, the next a in list order is at index 2, yet the answer must be index 0,
  // and the same on a repeat.
  EXPECT_EQ(twice.find("a"), &analysis.lines[0]);
  EXPECT_EQ(twice.find("a"), &analysis.lines[0]);
}

}  // namespace
}  // namespace quorvial::exports
