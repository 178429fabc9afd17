/*
 * Pins the engine's small value helpers with tables of inputs and expected results: day
 * arithmetic, the patient matching key, rounding, category keys and the reading of a work item
 * from JSON. The date tests lean on one another, since addDays is checked against daysBetween and
 * deadlineAfter against both. The label tests walk each enum beside its table, so enum order and
 * table order have to stay the same.
 */
#include "core/engine/calendar.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/engine/records.hpp"

namespace quorvial::engine {
namespace {

TEST(Calendar, DaysBetweenAcrossMonthsYearsAndLeapDays) {
  struct Case {
    const char* first;
    const char* second;
    int days;
  };
  // The result is signed, second minus first: from 2026-01-31, 28 days reach February 28 and one
  // more reaches March 1, giving 29, and swapping the dates gives -29. The century rows hold the
  // Gregorian rule that 2000 has a February 29 and 1900 has none.
  const Case cases[] = {
      {"2026-01-31", "2026-03-01", 29},
      {"2026-03-01", "2026-01-31", -29},
      {"2024-01-10", "2025-03-01", 416},
      {"2024-02-28", "2024-03-01", 2},
      {"2023-02-28", "2023-03-01", 1},
      {"2000-02-28", "2000-03-01", 2},
      {"1900-02-28", "1900-03-01", 1},
      {"2026-12-31", "2027-01-01", 1},
      {"1969-12-31", "1970-01-01", 1},
      {"2026-05-05", "2026-05-05", 0},
      // Only the first ten characters count (timestamps pass through).
      {"2026-05-05T23:59:59.999Z", "2026-05-06T00:00:00.000Z", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(daysBetween(c.first, c.second), c.days) << c.first;
}

TEST(Calendar, AddDaysRollsOverMonthsYearsAndLeapDays) {
  struct Case {
    const char* date;
    long long days;
    const char* result;
  };
  // Negative counts walk backwards: 2026-12-16 is day 350 of its year, so 340 days earlier is day
  // 10, January 10.
  const Case cases[] = {
      {"2026-12-30", 5, "2027-01-04"},   {"2024-02-28", 1, "2024-02-29"},
      {"2023-02-28", 1, "2023-03-01"},   {"2024-03-01", -1, "2024-02-29"},
      {"2027-01-04", -5, "2026-12-30"},  {"2026-12-16", -340, "2026-01-10"},
      {"2000-02-29", 365, "2001-02-28"}, {"1970-01-01", -1, "1969-12-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(addDays(c.date, c.days), c.result) << c.date;
  // Round trip over four years, one day at a time, agrees with daysBetween.
  std::string day = "2023-12-25";
  for (int i = 1; i <= 1500; ++i) {
    std::string next = addDays(day, 1);
    // ASSERT stops at the first bad step, because each later day is built on this one.
    ASSERT_EQ(daysBetween(day, next), 1) << day;
    day = next;
  }
  EXPECT_EQ(day, addDays("2023-12-25", 1500));
}

// The days left are counted without reading the deadline back, except
// where its text would not read back as the same day (years past 9999 or
// before 0): both ways must agree with addDays and daysBetween.
TEST(Calendar, DeadlineAfterAgreesWithItsText) {
  struct Case {
    const char* base;
    long long days;
    const char* today;
  };
  // The year-bound rows come in pairs: 9999-12-01 plus 30 is still 9999-12-31 while 31 leaves
  // four-digit years, and 0000-01-10 minus 9 is January 1 while minus 10 falls before year 0.
  // Unreadable base or today texts must agree too.
  const Case cases[] = {
      {"2026-03-01", 120, "2026-12-16"},
      {"2024-02-29", 365, "2024-01-01"},
      {"9999-12-01", 30, "2026-12-16"},
      {"9999-12-01", 31, "2026-12-16"},
      {"0000-01-10", -9, "2026-12-16"},
      {"0000-01-10", -10, "2026-12-16"},
      {"", 90, "2026-12-16"},
      {"2026-1-5", 90, "2026-12-16T10:00:00Z"},
      {"2026-12-16", 0, "not a date"},
      {"1969-12-31", 1, "1970-01-01"},
  };
  for (const Case& c : cases) {
    const Deadline d = deadlineAfter(c.base, c.days, c.today);
    EXPECT_EQ(d.date, addDays(c.base, c.days)) << c.base << " + " << c.days;
    EXPECT_EQ(d.daysLeft, daysBetween(c.today, d.date)) << c.base << " + " << c.days;
  }
}

TEST(PatientKey, TrimsUpperCasesAndTakesOneWholeCharacter) {
  EXPECT_EQ(patientKey("o'neil", ""), "O'NEIL|");
  EXPECT_EQ(patientKey("Smith ", "john"), "SMITH|J");
  // The literals are split because a hex escape takes in every hex digit after it, so the "d" of
  // "doe" would join \xA0. The no-break space and the byte order mark are trimmed like blanks.
  EXPECT_EQ(patientKey("\xC2\xA0"
                       "doe\xEF\xBB\xBF",
                       "  \xC3\xA9mile"),
            "DOE|\xC3\x89");
  // Upper-casing can lengthen text: one sharp s becomes "SS", so the first-name part may hold two
  // letters though one character was taken.
  EXPECT_EQ(patientKey("stra\xC3\x9F"
                       "e",
                       "\xC3\x9F"),
            "STRASSE|SS");
  EXPECT_EQ(patientKey("", "   "), "|");
  EXPECT_EQ(patientKey(" jos\xC3\xA9", "a  "), "JOS\xC3\x89|A");
  // Control characters are not blanks, so they stay in the key.
  EXPECT_EQ(patientKey("x\x01", "\x01y"), "X\x01|\x01");
  EXPECT_EQ(patientKey("Doe", "\xC3\xA9mile"), "DOE|\xC3\x89");
}

TEST(RoundHalfUp, MatchesTheScriptRounding) {
  // Adding 0.5 to this value gives exactly 1.0 in a double, so a plain floor(x + 0.5) would return
  // 1.
  EXPECT_EQ(roundHalfUp(0.49999999999999994), 0);
  EXPECT_EQ(roundHalfUp(2.5), 3);
  // Ties go towards positive infinity, not away from zero.
  EXPECT_EQ(roundHalfUp(-2.5), -2);
  // The double product lies just below 3587.5, so it rounds down.
  EXPECT_EQ(roundHalfUp(5125 * 0.7), 3587);
}

TEST(Labels, TablesKeepTheirOrder) {
  auto labels = labelsJson();
  ASSERT_EQ(labels["lineClassLabels"].size(), 8u);
  EXPECT_EQ(labels["lineClassLabels"][0]["key"], "reversal");
  EXPECT_EQ(labels["lineClassLabels"][7]["label"], "Paid");
  EXPECT_EQ(labels["itemTypeLabels"].size(), 9u);
  EXPECT_EQ(labels["evidenceTierLabels"][3]["label"], "ERA adjustment / code");
  EXPECT_EQ(labels["workStatusLabels"][4]["key"], "written_off");
  EXPECT_EQ(labelOf(ItemType::front_end_reject), "Rejected before adjudication (277CA/999)");
}

// Inside the engine a category is an enum; wherever it is written into JSON
// it must be its key (never its number), and a key read back must name it.
TEST(Labels, CategoriesCrossAsTheirKeys) {
  for (std::size_t i = 0; i < std::size(itemTypeLabels); ++i) {
    // The cast holds only while enumerators count from 0 in table order; inserting one without its
    // row shifts the keys after it.
    auto type = static_cast<ItemType>(i);
    EXPECT_EQ(nlohmann::json(type), itemTypeLabels[i].key);
    EXPECT_EQ(itemTypeFromKey(keyOf(type)), type);
  }
  for (std::size_t i = 0; i < std::size(lineClassLabels); ++i) {
    auto cls = static_cast<LineClass>(i);
    EXPECT_EQ(nlohmann::json(cls), lineClassLabels[i].key);
    EXPECT_EQ(lineClassFromKey(keyOf(cls)), cls);
  }
  for (std::size_t i = 0; i < std::size(evidenceTierLabels); ++i) {
    auto tier = static_cast<EvidenceTier>(i);
    EXPECT_EQ(nlohmann::json(tier), evidenceTierLabels[i].key);
    EXPECT_EQ(evidenceTierFromKey(keyOf(tier)), tier);
  }
  EXPECT_EQ(nlohmann::json(MatchStatus::low_confidence_patient_dos), "low_confidence_patient_dos");
  // Keys match case exactly, and an unknown or empty key gives no value rather than a default
  // category.
  EXPECT_FALSE(itemTypeFromKey("Denial"));
  EXPECT_FALSE(lineClassFromKey(""));
}

TEST(WorkItemFromJson, RefusesAnUnknownTypeAndDefaultsAnUnknownTier) {
  WorkItem item = workItemFromJson({{"type", "plb"}, {"evidenceTier", "guess"}, {"pcn", "X1"}});
  EXPECT_EQ(item.type, ItemType::plb);
  EXPECT_EQ(item.evidenceTier, EvidenceTier::era_code);
  EXPECT_EQ(item.pcn, "X1");
  // The three refusals are an unknown type, an object with no type and a value that is not an
  // object.
  for (const nlohmann::json& bad :
       {nlohmann::json{{"type", "zero_pay"}}, nlohmann::json{{"pcn", "X1"}}, nlohmann::json(3)})
    EXPECT_THROW(workItemFromJson(bad), std::invalid_argument) << bad.dump();
}

}  // namespace
}  // namespace quorvial::engine
