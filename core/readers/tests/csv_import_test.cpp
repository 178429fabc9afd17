/*
 * Checks the way from a CSV header row to finished claims: header texts are normalised, matched to
 * field keys by the phrase tables or by a stored template, and the resulting mapping tells
 * buildCsvClaims which column to read. A mapping holds zero-based column numbers, while a template
 * holds header texts, so it still fits when columns move. Times and id suffixes are passed in as
 * arguments, which lets the tests expect exact ids and dates. Unreadable input is expected to give
 * an empty result or an issue, not an exception.
 */
#include "core/readers/csv_import.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quorvial::readers {
namespace {

using Header = std::vector<std::string>;

// The totals are pinned, so a phrase lost or added in either table fails here; a deliberate change
// to the tables must update these numbers too.
TEST(CsvImport, TablesHoldEveryPhrase) {
  std::size_t generic = 0, system = 0;
  for (const auto& row : csvHeaderSynonyms) generic += row.phrases.size();
  for (const auto& row : pmSystemSynonyms) system += row.phrases.size();
  EXPECT_EQ(csvHeaderSynonyms.size(), 12u);
  EXPECT_EQ(generic, 86u);
  EXPECT_EQ(pmSystemSynonyms.size(), 31u);
  EXPECT_EQ(system, 100u);
  // Every phrase is already in normalised form, or it could never match.
  for (const auto& row : csvHeaderSynonyms)
    for (auto p : row.phrases) EXPECT_EQ(normalizeHeader(p), p);
  for (const auto& row : pmSystemSynonyms)
    for (auto p : row.phrases) EXPECT_EQ(normalizeHeader(p), p);
}

TEST(CsvImport, NormalizeHeader) {
  EXPECT_EQ(normalizeHeader("Service_Date"), "service date");
  EXPECT_EQ(normalizeHeader("PATIENT-FIRST-NAME"), "patient first name");
  // A run may mix underscores, hyphens and blanks: the three characters of " - " become one blank,
  // as the double underscore does.
  EXPECT_EQ(normalizeHeader("  Date__of - Service\t "), "date of service");
  EXPECT_EQ(normalizeHeader("Date_"), "date ");  // trimmed before the runs become blanks
  // The no-break space in front is trimmed and the ideographic space becomes a plain blank. The
  // literal is split because the C of "Claim" is a hex digit and would be read as part of the
  // escape before it.
  EXPECT_EQ(normalizeHeader("\xC2\xA0"
                            "Claim\xE3\x80\x80#"),
            "claim #");
  // Full case mapping: a template saved on one spelling finds the other.
  EXPECT_EQ(normalizeHeader("FECHA DE ATENCI\xC3\x93N"),
            normalizeHeader("Fecha de atenci\xC3\xB3n"));
}

// Each case compares the whole mapping, so a field mapped by mistake fails as surely as a missing
// one. A field without a column is left out of the mapping instead of getting a marker value.
TEST(CsvImport, AutoMapColumns) {
  struct Case {
    const char* name;
    Header header;
    std::string_view system;
    ColumnMapping want;
  };
  // An equal header has to win over one that merely contains the phrase: with "Submitted Date" in
  // column 0 and "Date" in column 1, dos must be 1, although "submitted date" contains "date" and
  // comes first.
  const Case cases[] = {
      {"generic exact",
       {"Claim ID", "Client", "Date of Service", "Billing Code", "Billed Amount"},
       "Auto-detect",
       {{"pcn", 0}, {"patientName", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}}},
      {"date and submitted date",
       {"Submitted Date", "Date"},
       "Auto-detect",
       {{"dos", 1}, {"submitted", 0}}},
      {"normalised headers",
       {"Service_Date", "PATIENT-FIRST-NAME"},
       "Generic",
       {{"dos", 0}, {"patientFirst", 1}}},
      {"last and first name columns",
       {"Last Name", "First Name"},
       "Auto-detect",
       {{"patientLast", 0}, {"patientFirst", 1}}},
      // The system's own phrase wins before the generic "claim id" is tried.
      {"Tebra encounter id first", {"Claim ID", "Encounter ID"}, "Tebra / Kareo", {{"pcn", 1}}},
      {"same file without a system", {"Claim ID", "Encounter ID"}, "Auto-detect", {{"pcn", 0}}},
      {"contains stage", {"Primary Insurance Plan"}, "Auto-detect", {{"payer", 0}}},
      {"one amount column goes to charge only", {"Amount"}, "Auto-detect", {{"charge", 0}}},
      {"Office Ally",
       {"Patient Last Name", "From DOS", "CPT/HCPCS", "Mod 1", "Charges", "Date Sent"},
       "Office Ally",
       {{"patientLast", 0},
        {"dos", 1},
        {"cpt", 2},
        {"modifiers", 3},
        {"charge", 4},
        {"submitted", 5}}},
      {"SimplePractice",
       {"Client", "Insurance Payer", "Appointment Date", "Service Code", "Fee", "Policy Number"},
       "SimplePractice",
       {{"patientName", 0}, {"payer", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}, {"memberId", 5}}},
      {"TherapyNotes",
       {"Insurer", "Submitted", "Date", "Service Code", "Billed"},
       "TherapyNotes",
       {{"payer", 0}, {"submitted", 1}, {"dos", 2}, {"cpt", 3}, {"charge", 4}}},
      // Without the system, no generic phrase equals or is contained in
      // "insurer" or "submitted".
      {"TherapyNotes headers, generic",
       {"Insurer", "Submitted", "Date"},
       "Auto-detect",
       {{"dos", 2}}},
      {"empty header", {}, "Auto-detect", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(autoMapColumns(c.header, c.system), c.want) << c.name;
}

TEST(CsvImport, TemplatesRoundTripAndPick) {
  const Header header{" Claim # ", "DOS", "CPT", "Charge", "Units", "Payer", "Member ID"};
  // The header has seven columns, 0 to 6, so the 9 for units points past its end.
  const ColumnMapping mapping{{"pcn", 0}, {"dos", 1}, {"cpt", 2}, {"charge", 3}, {"units", 9}};
  // The id is built from the time in milliseconds and the given suffix. The name is trimmed, and
  // an empty system is stored as "Generic".
  const auto tpl = makeCsvTemplate("  Mine ", "", header, mapping, 1704067200123, "a1b2");
  EXPECT_EQ(tpl.id, "csvtpl-1704067200123-a1b2");
  EXPECT_EQ(tpl.name, "Mine");
  EXPECT_EQ(tpl.pmSystem, "Generic");
  // The last three digits of 1704067200123 are the milliseconds, hence .123, and the time is
  // written in UTC.
  EXPECT_EQ(tpl.createdAt, "2024-01-01T00:00:00.123Z");
  const std::vector<std::pair<std::string, std::string>> stored{
      {"pcn", "Claim #"}, {"dos", "DOS"}, {"cpt", "CPT"}, {"charge", "Charge"}};
  // Header texts are stored trimmed but in their own case, so " Claim # " becomes "Claim #".
  EXPECT_EQ(tpl.headersByField, stored);  // a column past the header is not stored

  const Header other{"charge", "cpt", "claim #", "dos"};
  // Stored and actual headers are compared in normalised form: "Claim #" finds "claim #" in column
  // 2, whatever column it had when the template was made.
  EXPECT_EQ(applyCsvTemplate(other, tpl),
            (ColumnMapping{{"pcn", 2}, {"dos", 3}, {"cpt", 1}, {"charge", 0}}));

  // 5 against 7 mapped fields: the second; 7 against 7: the first.
  const auto five =
      makeCsvTemplate("five", "Generic", header,
                      {{"pcn", 0}, {"dos", 1}, {"cpt", 2}, {"charge", 3}, {"units", 4}}, 1, "0000");
  const ColumnMapping sevenMap{{"pcn", 0},   {"dos", 1},   {"cpt", 2},     {"charge", 3},
                               {"units", 4}, {"payer", 5}, {"memberId", 6}};
  const auto seven = makeCsvTemplate("seven", "Generic", header, sevenMap, 2, "0000");
  const auto sevenToo = makeCsvTemplate("seven too", "Generic", header, sevenMap, 3, "0000");
  // The result is an index into the list of templates. The one with more matching fields wins, and
  // on a tie the earlier one stays.
  EXPECT_EQ(pickCsvTemplate(header, {five, seven}), 1u);
  EXPECT_EQ(pickCsvTemplate(header, {seven, sevenToo}), 0u);
  // A template whose date-of-service header is missing is never picked.
  const Header noDos{"Claim #", "Date", "CPT", "Charge", "Units", "Payer", "Member ID"};
  // Six of the seven stored headers are still present here, but "Date" does not stand in for the
  // stored "DOS", so the high count does not help.
  EXPECT_EQ(pickCsvTemplate(noDos, {seven}), std::nullopt);
  EXPECT_EQ(pickCsvTemplate(noDos, {}), std::nullopt);

  // Written and read back unchanged, fields in their order.
  const std::string fileText = writeCsvTemplateFile({tpl, seven});
  EXPECT_EQ(fileText.substr(0, 41), "{\n  \"version\": 1,\n  \"templates\": [\n    {\n");
  // The key order is checked by position because a plain nlohmann::json object sorts its keys,
  // which would put createdAt first.
  EXPECT_LT(fileText.find("\"id\""), fileText.find("\"name\""));
  EXPECT_LT(fileText.find("\"pmSystem\""), fileText.find("\"headersByField\""));
  EXPECT_LT(fileText.find("\"headersByField\""), fileText.find("\"createdAt\""));
  // Both templates carry their own id and createdAt, so the import time 99 must not show up
  // anywhere in the result.
  EXPECT_EQ(importCsvTemplates(fileText, 99), (std::vector<CsvTemplate>{tpl, seven}));
  EXPECT_EQ(csvTemplateFileName(1704067200123), "quorvial_csv_templates_2024-01-01.json");
}

TEST(CsvImport, ImportTemplates) {
  struct Case {
    const char* name;
    std::string json;
    std::size_t count;
  };
  // Rejected input of any of these kinds yields zero templates and must not throw. In "only
  // unknown keys", foo is no known field and the dos header is blank, which leaves nothing to
  // store, so the whole candidate is dropped.
  const Case cases[] = {
      {"bare list", R"([{"name":"A","headersByField":{"dos":"DOS"}}])", 1},
      {"file form", R"({"version":1,"templates":[{"name":"A","headersByField":{"dos":"DOS"}}]})",
       1},
      {"object without templates", R"({"version":1})", 0},
      {"templates not a list", R"({"templates":{"name":"A"}})", 0},
      {"invalid JSON", "{not json", 0},
      {"only unknown keys", R"([{"name":"A","headersByField":{"foo":"DOS","dos":"  "}}])", 0},
      {"blank name", R"([{"name":"  ","headersByField":{"dos":"DOS"}}])", 0},
      {"name not text", R"([{"name":5,"headersByField":{"dos":"DOS"}}])", 0},
      {"headers not an object", R"([{"name":"A","headersByField":["DOS"]}])", 0},
      {"non-object candidates skipped",
       R"([null, 3, "x", {"name":"A","headersByField":{"cpt":"CPT"}}])", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(importCsvTemplates(c.json, 7).size(), c.count) << c.name;

  // Four candidates, three accepted: the first has only a number as its cpt header and so no
  // usable field. The others show which values are trimmed, which are filled in and which are
  // kept.
  const auto got = importCsvTemplates(
      R"([{"name":"x","headersByField":{"cpt":1}},
          {"name":" A ","pmSystem":" ","headersByField":{"dos":" DOS ","foo":"F"}},
          {"id":"  keep ","name":"B","pmSystem":" Office Ally ","createdAt":"yesterday",
           "headersByField":{"cpt":"CPT"}},
          {"name":"C","headersByField":{"charge":"Fee"}}])",
      1700000000000);
  ASSERT_EQ(got.size(), 3u);
  // The suffix counts accepted candidates, not list positions: A is second in the list and gets 0.
  // B keeps its own id but still counts, so C gets 2.
  EXPECT_EQ(got[0].id, "csvtpl-1700000000000-0");
  EXPECT_EQ(got[0].name, "A");
  EXPECT_EQ(got[0].pmSystem, "Generic");
  EXPECT_EQ(got[0].headersByField,
            (std::vector<std::pair<std::string, std::string>>{{"dos", "DOS"}}));
  // A missing createdAt is filled from the import time; 1700000000000 milliseconds is this UTC
  // instant.
  EXPECT_EQ(got[0].createdAt, "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(got[1].id, "keep");
  EXPECT_EQ(got[1].pmSystem, "Office Ally");
  // A createdAt that is present is kept as text, even when it is no date.
  EXPECT_EQ(got[1].createdAt, "yesterday");
  EXPECT_EQ(got[2].id, "csvtpl-1700000000000-2");  // the count accepted before it
}

TEST(CsvImport, NormalizeDate) {
  // Three shapes are read: year-month-day with hyphens, month/day/year with slashes, and eight
  // digits in a row. A time after the date is cut off, and a two-digit year such as 24 becomes
  // 2024. With slashes the month is always first, so 13/05/2024 is refused and not turned round to
  // 13 May.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-3-5", "2024-03-05"},
      {"3/5/24", "2024-03-05"},
      {"3/5/2024 10:30", "2024-03-05"},
      {"20240305", "2024-03-05"},
      {"5.3.2024", ""},
      {" 2024-03-05T10:00 ", "2024-03-05"},
      {"12/31/1999", "1999-12-31"},
      {"2024-123-5", ""},
      {"202403051", ""},
      {"", ""},
      {"3/5/2", ""},
      // Dates that are not on the calendar become the empty date.
      {"13/05/2024", ""},
      {"2/30/24", ""},
      {"2024-02-30", ""},
      {"20241301", ""},
      {"2/29/2024", "2024-02-29"},
      {"2/29/2023", ""},
      // A three-digit year is taken as written (the calendar check knows no
      // years before 100).
      {"3/5/024", ""},
      {"3/5/245", "245-03-05"},
      {"2/29/400", "400-02-29"},
      {"2/29/300", ""},
  };
  // The empty string is the only sign of failure; buildCsvClaims reports such rows as lacking a
  // readable date of service.
  for (const auto& [in, want] : cases) EXPECT_EQ(normalizeDate(in), want) << in;
}

TEST(CsvImport, BuildCsvClaims) {
  // Rows with a claim number are grouped by it; rows without one by patient and date of service.
  // The later rows each break one thing: a charge that is no number, a missing code, a month of
  // 13, and a row that ends after four cells.
  const CsvRows rows = {
      {"Claim", "Patient", "DOS", "CPT", "Mods", "Charge", "Units", "Payer", "Member", "Sent"},
      {"P1", "Doe, Jane, extra", "03/05/2024", "99213-25", "25, 59|gt", "$100.00", "", "Acme", "M1",
       ""},
      {"P1", "ignored", "2024-03-01", "j1100", "", "1,250.50", "2", "Other", "", "3/9/24"},
      {"", "Jane Q Doe", "3/7/24", "97110", "", "", "", "", "", ""},
      {"", "Bad Charge", "3/7/24", "97110", "", "abc", "", "", "", ""},
      {"", "JANE Q DOE", "3/7/24", "97112", "", "10", "", "", "", ""},
      {"", "Jane Q Doe", "3/8/24", "97110", "", "10", "", "", "", ""},
      {"", "No Code", "3/8/24", "", "", "10", "", "", "", ""},
      {"", "Bad Date", "13/08/24", "97110", "", "10", "", "", "", ""},
      {"", "Short Row", "3/9/24", "90837"},
  };
  const ColumnMapping mapping = {{"pcn", 0},       {"patientName", 1}, {"dos", 2},   {"cpt", 3},
                                 {"modifiers", 4}, {"charge", 5},      {"units", 6}, {"payer", 7},
                                 {"memberId", 8},  {"submitted", 9}};
  const SubmissionFile file = buildCsvClaims(rows, mapping, "claims.csv", "csv3");
  EXPECT_EQ(file.id, "csv3");
  EXPECT_EQ(file.kind, "CSV");
  ASSERT_EQ(file.issues.size(), 2u);
  EXPECT_EQ(file.issues[0].code, "CSV_BAD_CHARGE");
  EXPECT_EQ(file.issues[0].severity, Severity::warning);
  // Row numbers count the header as row 1, so rows[4] is reported as row 5.
  EXPECT_EQ(file.issues[0].message, "Row 5: charge \"abc\" is not a number; row skipped.");
  // Rows that cannot make a line are no longer dropped without a word.
  EXPECT_EQ(file.issues[1].code, "CSV_ROWS_SKIPPED");
  EXPECT_EQ(file.issues[1].severity, Severity::warning);
  EXPECT_EQ(file.issues[1].message,
            "2 rows skipped: 1 without a procedure code, 1 without a readable date of service.");
  // With one row skipped the wording is singular, and a reason that did not occur is left out.
  EXPECT_EQ(buildCsvClaims({rows[0], rows[7]}, mapping, "one.csv", "csv4").issues.at(0).message,
            "1 row skipped: 1 without a procedure code.");
  // Ten rows give four claims: the header and three bad rows drop out, and the six left include
  // two pairs, P1 and Jane Q Doe on 3/7.
  ASSERT_EQ(file.claims.size(), 4u);

  const auto& p1 = file.claims[0];
  EXPECT_EQ(p1.id, "csv3:c0");
  EXPECT_EQ(p1.source, "CSV");
  EXPECT_EQ(p1.sourceFile, "claims.csv");
  // Amounts are whole cents: "$100.00" is 10000 and "1,250.50" is 125050, so currency sign and
  // thousands comma are accepted.
  EXPECT_EQ(p1.charge, 10000 + 125050);
  EXPECT_EQ(p1.serviceDate, "2024-03-01");    // the earlier of the two rows
  // The first row's Sent cell is empty, so its own date of service is used; the 3/9/24 in the
  // second row does not replace it.
  EXPECT_EQ(p1.submittedDate, "2024-03-05");  // from the first row
  EXPECT_EQ(p1.payerName, "Acme");
  // Name and member id come from the first row of the claim. "Doe, Jane, extra" is split at its
  // commas, and what follows the second one is dropped.
  EXPECT_EQ(p1.patient, (PersonName{"Doe", "Jane", "", "MI", "M1"}));
  EXPECT_EQ(p1.frequency, "1");
  ASSERT_EQ(p1.lines.size(), 2u);
  EXPECT_EQ(p1.lines[0].procedure, "99213");
  // The 25 split off "99213-25" comes first, then the cell "25, 59|gt" is split at comma, blank
  // and bar. The repeated 25 is kept once and gt is upper-cased.
  EXPECT_EQ(p1.lines[0].modifiers, (std::vector<std::string>{"25", "59", "GT"}));
  EXPECT_EQ(p1.lines[0].units, "1");
  EXPECT_EQ(p1.lines[1].procedure, "J1100");  // upper-cased like the 835's codes
  EXPECT_EQ(p1.lines[1].units, "2");
  EXPECT_EQ(p1.lines[1].serviceDate, "2024-03-01");

  // Without a claim number: same patient and date (in any case) is one claim.
  const auto& doe = file.claims[1];
  EXPECT_EQ(doe.patient.last, "Doe");
  // Without a comma, the last word is the last name and everything before it the first name.
  EXPECT_EQ(doe.patient.first, "Jane Q");
  EXPECT_EQ(doe.payerName, "");  // the payer of the claim before is not carried on
  EXPECT_EQ(doe.sourceFile, "claims.csv");
  EXPECT_EQ(doe.charge, 1000);  // the empty charge is 0 cents
  ASSERT_EQ(doe.lines.size(), 2u);
  EXPECT_EQ(doe.lines[0].charge, 0);
  EXPECT_EQ(file.claims[2].serviceDate, "2024-03-08");
  // The short row has no cells for charge, units or payer; they are read as if empty, which gives
  // a charge of 0.
  EXPECT_EQ(file.claims[3].patient.last, "Row");
  EXPECT_EQ(file.claims[3].lines[0].charge, 0);

  // Fields that a CSV cannot fill are left out of the JSON altogether, not written as empty
  // strings.
  const auto json = nlohmann::json(p1);
  EXPECT_FALSE(json.contains("billType"));
  EXPECT_FALSE(json.contains("gsControl"));
  EXPECT_FALSE(json.contains("originalIcn"));

  const auto headerOnly = buildCsvClaims({rows[0]}, mapping, "h.csv", "csv1");
  EXPECT_TRUE(headerOnly.claims.empty());
  EXPECT_TRUE(headerOnly.issues.empty());
  EXPECT_TRUE(buildCsvClaims({}, mapping, "e.csv", "csv2").claims.empty());
}

TEST(CsvImport, ClaimChargeStopsAtTheBound) {
  // Each charge is the largest the money reader takes; 9,300 rows of one
  // claim pass int64, and the sum must not wrap round to a negative amount.
  CsvRows rows = {{"Claim", "DOS", "CPT", "Charge"}};
  // One charge is 999,999,999,999,999 cents, and int64 holds about 9,223 of them, so the bound is
  // reached before the last of the 9,300 rows.
  rows.insert(rows.end(), 9300, {"P1", "2024-03-05", "99213", "9999999999999.99"});
  rows.push_back({"P2", "2024-03-05", "99213", "-9999999999999.99"});
  rows.insert(rows.end(), 9300, {"P2", "2024-03-05", "99213", "-9999999999999.99"});
  const ColumnMapping mapping = {{"pcn", 0}, {"dos", 1}, {"cpt", 2}, {"charge", 3}};
  const SubmissionFile file = buildCsvClaims(rows, mapping, "big.csv", "csv0");
  ASSERT_EQ(file.claims.size(), 2u);
  // Only the sum stops at the bound; every line is still kept.
  EXPECT_EQ(file.claims[0].lines.size(), 9300u);
  EXPECT_EQ(file.claims[0].charge, std::numeric_limits<money::Cents>::max());
  EXPECT_EQ(file.claims[1].charge, std::numeric_limits<money::Cents>::min());
}

TEST(CsvImport, PendingImportPrefersAFittingTemplate) {
  const CsvRows rows = {{"DOS", "CPT", "Fee"}, {"3/5/24", "99213", "10"}};
  // With no templates to try, the mapping comes from the phrase tables.
  auto pending = makePendingCsvImport("a.csv", rows, {});
  EXPECT_EQ(pending.mapping, (ColumnMapping{{"dos", 0}, {"cpt", 1}, {"charge", 2}}));
  EXPECT_EQ(pending.matchedTemplateId, std::nullopt);
  // The template was made from a file with Fee in the first column, so it can only fit by header
  // text, not by column number.
  const auto tpl = makeCsvTemplate("t", "Generic", {"Fee", "DOS", "CPT"},
                                   {{"dos", 1}, {"cpt", 2}, {"charge", 0}}, 0, "zzzz");
  pending = makePendingCsvImport("a.csv", rows, {tpl});
  EXPECT_EQ(pending.matchedTemplateId, tpl.id);
  // Empty rows are accepted, and a missing match is written as an explicit null, so the key is
  // present in the JSON.
  EXPECT_EQ(nlohmann::json(makePendingCsvImport("e.csv", {}, {}))["matchedTemplateId"], nullptr);
}

}  // namespace
}  // namespace quorvial::readers
