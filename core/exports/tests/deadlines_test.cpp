/*
 * Checks the calendar file built from work items with deadlines, and the file names of the
 * exports. Items pass a filter on deadline, days left and saved state, and each one kept becomes
 * an all-day event with an alarm. Its UID comes from the item key, so it survives a reload of the
 * same claims. Text is escaped before lines are folded, and the tests compare bytes because line
 * ends and fold positions are part of the format.
 */
#include "core/exports/deadlines.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/exports/names.hpp"
#include "core/exports/tests/export_fixtures.hpp"

namespace quorvial::exports {
namespace {

using testing::fixtureAnalysis;
using testing::fixtureItem;

// Passed in place of the clock, so the stamp can be compared exactly; the milliseconds are dropped
// from it.
constexpr const char* kNow = "2026-03-01T14:05:09.123Z";

TEST(DeadlinesIcs, EventBytes) {
  privacy::Redactor off;
  const std::vector<engine::WorkItem> items{
      fixtureItem("r1:t0:c0:l0|under/x", "underpayment", "PCN1", "2026-08-31", 258)};
  // DTEND is exclusive in this format, so a one-day event on August 31 ends on September 1. The
  // DESCRIPTION line is cut after exactly 75 octets, the space behind 180 included; the space
  // opening the next line marks the fold and is not part of the text.
  EXPECT_EQ(
      buildDeadlinesIcs(items, {}, off, kNow),
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvial//Deadlines//"
      "EN\r\nCALSCALE:GREGORIAN\r\n"
      "BEGIN:VEVENT\r\n"
      // FNV-1a of "underpayment|Acme, Health|PCN1|99213|2026-03-02".
      "UID:ece6567f37836332@deadlines.quorvial.app\r\n"
      "DTSTAMP:20260301T140509Z\r\n"
      "DTSTART;VALUE=DATE:20260831\r\n"
      "DTEND;VALUE=DATE:20260901\r\n"
      "SUMMARY:Deadline: Acme\\, Health PCN1 99213 ($20.00)\r\n"
      "DESCRIPTION:Paid below contract\\; see N130.\\nRule: Commercial default (180 \r\n"
      " days)\r\n"
      "BEGIN:VALARM\r\nTRIGGER:-P7D\r\nACTION:DISPLAY\r\nDESCRIPTION:Appeal deadline in 7 days\r\n"
      "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

TEST(DeadlinesIcs, WhichItemsAndTheirEnd) {
  privacy::Redactor off;
  // One item has no deadline and the other has -1 days left. Neither gives an event, but the
  // calendar's opening and closing lines are still written.
  const std::vector<engine::WorkItem> none{fixtureItem("a", "denial", "P", "", 10),
                                           fixtureItem("b", "denial", "P", "2026-01-01", -1)};
  EXPECT_EQ(buildDeadlinesIcs(none, {}, off, kNow),
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorvial//Deadlines//"
            "EN\r\nCALSCALE:GREGORIAN\r\n"
            "END:VCALENDAR\r\n");

  // The end is the next calendar day, across a year end and both kinds of February. A date without
  // two-digit month and day is not moved on; it just loses its dashes, 2026-1-5 becoming 202615.
  const std::pair<std::string, std::string> ends[] = {{"2026-12-31", "20270101"},
                                                      {"2024-02-28", "20240229"},
                                                      {"2026-02-28", "20260301"},
                                                      {"2026-1-5", "202615"}};
  for (const auto& [deadline, end] : ends) {
    // No days left counts as 0 and is included; the expired flag is not read.
    engine::WorkItem item = fixtureItem("x", "denial", "P", deadline, std::nullopt);
    item.expired = true;
    const std::string text = buildDeadlinesIcs({item}, {}, off, kNow);
    EXPECT_NE(text.find("\r\nDTEND;VALUE=DATE:" + end + "\r\n"), std::string::npos) << deadline;
  }
}

// Matching the CRLF before UID: finds the property at the start of a line and not the same letters
// inside a text. The match is six characters long, so the value starts at at + 6, and the search
// for its end skips the CRLF already matched.
std::vector<std::string> uidsOf(const std::string& ics) {
  std::vector<std::string> uids;
  for (std::size_t at = ics.find("\r\nUID:"); at != std::string::npos;
       at = ics.find("\r\nUID:", at + 1))
    uids.push_back(ics.substr(at + 6, ics.find("\r\n", at + 2) - at - 6));
  return uids;
}

TEST(DeadlinesIcs, UidsFollowTheItemKeyAndSettledItemsGetNone) {
  privacy::Redactor off;
  // The same claims loaded again get other file ids, so other item ids.
  auto load = [](const std::string& file) {
    // The first two items differ in their ids alone, so they share one key.
    std::vector<engine::WorkItem> items = {
        fixtureItem(file + ":t0:c0:l0|under", "underpayment", "PCN1", "2026-08-31", 258),
        fixtureItem(file + ":t0:c0:l1|under", "underpayment", "PCN1", "2026-08-31", 258),
        fixtureItem(file + ":t0:c1:l0|deny", "denial", "PCN2", "2026-09-30", 288),
        fixtureItem(file + ":t0:c2:l0|deny", "denial", "PCN3", "2026-09-30", 288),
        fixtureItem(file + ":t0:c3:l0|deny", "denial", "PCN4", "2026-09-30", 288)};
    return items;
  };
  const std::vector<std::string> first = uidsOf(buildDeadlinesIcs(load("r1"), {}, off, kNow));
  ASSERT_EQ(first.size(), 5u);
  // A calendar recognises an event by its UID, so importing the reloaded claims must not give new
  // ones.
  EXPECT_EQ(uidsOf(buildDeadlinesIcs(load("r7"), {}, off, kNow)), first);
  // Two lines of one key stay two events.
  EXPECT_EQ(first[1], first[0].substr(0, 16) + "-2@deadlines.quorvial.app");
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 5u);
  // The UID shows nothing of the claim.
  for (const std::string& uid : first) EXPECT_EQ(uid.find("PCN"), std::string::npos) << uid;

  const std::vector<engine::WorkItem> items = load("r1");
  std::map<std::string, engine::WorkItemState> states;
  // States are found by item key, not by id. written_off and recovered drop the event, while
  // appealed keeps it, as having no state does.
  states[engine::workItemKey(items[2])].status = "written_off";
  states[engine::workItemKey(items[3])].status = "recovered";
  states[engine::workItemKey(items[4])].status = "appealed";
  const std::string kept = buildDeadlinesIcs(items, states, off, kNow);
  EXPECT_EQ(uidsOf(kept), (std::vector<std::string>{first[0], first[1], first[4]}));
  EXPECT_EQ(kept.find("PCN2"), std::string::npos);
  EXPECT_EQ(kept.find("PCN3"), std::string::npos);
}

TEST(DeadlinesIcs, EscapingAndFolding) {
  // CR, LF and CRLF each become one escaped line break, and a colon is left alone.
  const std::pair<std::string, std::string> escapes[] = {
      {"a\\b,c;d", "a\\\\b\\,c\\;d"}, {"one\ntwo", "one\\ntwo"},      {"one\r\ntwo", "one\\ntwo"},
      {"one\rtwo", "one\\ntwo"},      {"plain: text", "plain: text"},
  };
  for (const auto& [in, out] : escapes) EXPECT_EQ(icsEscape(in), out) << in;

  // A crafted payer name cannot start a property of its own.
  engine::WorkItem item = fixtureItem("x", "denial", "P", "2026-05-01", 3);
  item.payer = "Evil\rATTACH:http://x";
  privacy::Redactor off;
  EXPECT_EQ(buildDeadlinesIcs({item}, {}, off, kNow).find("\rATTACH"), std::string::npos);

  std::string folded;
  // The prefix is 12 + 62 = 74 octets, which puts the two octets of the accented letter at 75 and
  // 76. The run of b forces more folds, where the opening space counts towards the 75.
  const std::string line = "DESCRIPTION:" + std::string(62, 'a') + "é" + std::string(150, 'b');
  appendIcsLine(folded, line);
  std::string unfolded;
  std::size_t from = 0;
  for (std::size_t at; (at = folded.find("\r\n", from)) != std::string::npos; from = at + 2) {
    std::string part = folded.substr(from, at - from);
    EXPECT_LE(part.size(), 75u);
    // Unfolds as a calendar reader does, removing the CRLF and one space. Text after the last CRLF
    // is never collected, so the final comparison also proves that the line is ended.
    if (from > 0) {
      ASSERT_EQ(part[0], ' ');
      part.erase(0, 1);
    }
    unfolded += part;
  }
  EXPECT_EQ(unfolded, line);
  // The two octets of "é" would straddle the 75th: the line breaks before it.
  EXPECT_EQ(folded.substr(0, 79), "DESCRIPTION:" + std::string(62, 'a') + "\r\n é");
  EXPECT_EQ(icsStamp("2026-03-01T14:05:09Z"), "20260301T140509Z");
}

TEST(DeadlinesIcs, MaskedProviderLevelItemUsesItsIcnToken) {
  const readers::RemitFile file = testing::fixtureRemit();
  privacy::Redactor on(true);
  on.seed(testing::wholeScope(file));
  const engine::AnalysisResult analysis = fixtureAnalysis();
  const std::string text = buildDeadlinesIcs(analysis.items, {}, on, kNow);
  const std::string icn = on.token(privacy::TokenKind::icn, "FCN77");
  EXPECT_NE(text.find("SUMMARY:Deadline: Acme\\, Health " + icn + " 99213 ($20.00)\r\n"),
            std::string::npos);
  // With a one-digit token number this text is 66 octets long, short enough that no fold cuts it;
  // a longer reason could break the search without the masking being at fault.
  EXPECT_NE(text.find("DESCRIPTION:PLB WO takeback (ref " + icn + ") not tied to a claim.\\nRule"),
            std::string::npos);
  EXPECT_NE(text.find("SUMMARY:Deadline: Acme\\, Health " +
                      on.token(privacy::TokenKind::pcn, "PCN1") + " "),
            std::string::npos);
  // Neither plain number may remain, whether in a summary or inside the reason text.
  EXPECT_EQ(text.find("FCN77"), std::string::npos);
  EXPECT_EQ(text.find("PCN1"), std::string::npos);
}

TEST(ExportNames, WithAndWithoutMasking) {
  EXPECT_EQ(workbookFileName(false, "2026-03-01"), "quorvial_2026-03-01.xlsx");
  EXPECT_EQ(workbookFileName(true, "2026-03-01"), "quorvial_2026-03-01_redacted.xlsx");
  EXPECT_EQ(linesCsvFileName(false, "2026-03-01"), "quorvial_lines_2026-03-01.csv");
  EXPECT_EQ(linesCsvFileName(true, "2026-03-01"), "quorvial_lines_2026-03-01_redacted.csv");
  // This name takes no masking flag, so it is the same for masked and plain exports.
  EXPECT_EQ(deadlinesFileName("2026-03-01"), "quorvial_deadlines_2026-03-01.ics");
  EXPECT_EQ(layoutCsvFileName("PM Posting Compact", true, "2026-03-01"),
            "quorvial_pm_posting_compact_2026-03-01_redacted.csv");
  EXPECT_EQ(layoutCsvFileName("!!!", false, "2026-03-01"), "quorvial_export_2026-03-01.csv");
  // Letters become lower case, and a run of other characters becomes one underscore, dropped at
  // either end. In Café 2 the accented letter and the space form one run, giving caf_2. A name
  // with nothing left becomes export.
  const std::pair<std::string, std::string> slugs[] = {{"  Q1: PT/OT  ", "q1_pt_ot"},
                                                       {"!!!", "export"},
                                                       {"", "export"},
                                                       {"Café 2", "caf_2"},
                                                       {"A__B", "a_b"}};
  for (const auto& [name, slug] : slugs) EXPECT_EQ(layoutSlug(name), slug) << name;
}

}  // namespace
}  // namespace quorvial::exports
