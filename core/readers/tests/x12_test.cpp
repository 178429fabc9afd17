#include "core/readers/x12.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace quorvial::readers {
namespace {

// An interchange header with the given element separator, ISA11 and ISA16;
// it is 106 characters long like a real one.
std::string isa(char element = '*', const std::string& isa11 = "^", char component = ':') {
  std::string e(1, element);
  std::string header = "ISA" + e + "00" + e + "          " + e + "00" + e + "          " + e +
                       "ZZ" + e + "SENDER         " + e + "ZZ" + e + "RECEIVER       " + e +
                       "240105" + e + "1200" + e + isa11 + e + "00501" + e + "000000001" + e + "0" +
                       e + "P" + e + component;
  return header;
}

std::vector<std::string> ids(const SplitResult& r) {
  std::vector<std::string> out;
  for (const auto& s : r.segments) out.emplace_back(s.id);
  return out;
}

// A segment at `index` with these elements, as the splitter would give it
// for a text holding them joined with "*" (kept alive for the test's run).
Segment segmentOf(int index, const std::vector<std::string>& elements) {
  static std::deque<std::string> texts;
  static std::deque<SegmentList> lists;
  std::string& text = texts.emplace_back();
  for (std::size_t i = 0; i < elements.size(); ++i) text += (i > 0 ? "*" : "") + elements[i];
  SegmentList& list = lists.emplace_back(std::string_view(text));
  for (int i = 0; i < index; ++i) list.add("ZZ", 0, 0, "*");
  list.add(elements[0], 0, text.size(), "*");
  return list[static_cast<std::size_t>(index)];
}

TEST(DetectDelimiters, Table) {
  struct Case {
    std::string name;
    std::string text;
    Delimiters expected;
    bool hasIsa;
  };
  const Case cases[] = {
      {"ISA with tilde and CR LF",
       isa() + "~\r\nGS*HP~\r\nST*835*0001~\r\n",
       {"*", ":", "~", "^"},
       true},
      {"ISA ending in CR LF", isa() + "\r\nGS*HP\r\nST*835*0001\r\n", {"*", ":", "\n", "^"}, true},
      {"ISA ending in LF", isa() + "\nST*835*0001\n", {"*", ":", "\n", "^"}, true},
      {"pipe separators, caret component",
       isa('|', "U", '^') + "~ST|835|1~",
       {"|", "^", "~", std::nullopt},
       true},
      {"ISA11 U gives none", isa('*', "U") + "~ST*835*1~", {"*", ":", "~", std::nullopt}, true},
      {"ISA11 blank gives none", isa('*', " ") + "~ST*835*1~", {"*", ":", "~", std::nullopt}, true},
      {"ISA11 digit gives none", isa('*', "5") + "~ST*835*1~", {"*", ":", "~", std::nullopt}, true},
      {"ISA11 two characters gives none",
       isa('*', "^^") + "~ST*835*1~",
       {"*", ":", "~", std::nullopt},
       true},
      {"ISA11 non-ASCII letter is taken",
       isa('*', "\xC3\xA9") + "~ST*835*1~",
       {"*", ":", "~", "\xC3\xA9"},
       true},
      {"byte-order mark", "\xEF\xBB\xBF" + isa() + "~ST*835*1~", {"*", ":", "~", "^"}, true},
      {"no envelope, tilde", "ST*835*0001~BPR*I~SE*2*0001~", {"*", ":", "~", std::nullopt}, false},
      {"no envelope, LF", "ST*835*0001\nBPR*I\nSE*2*0001\n", {"*", ":", "\n", std::nullopt}, false},
      {"no envelope, CR LF", "ST*835*0001\r\nBPR*I\r\n", {"*", ":", "\n", std::nullopt}, false},
      {"no envelope, lone CR", "ST*835*0001\rBPR*I\r", {"*", ":", "~", std::nullopt}, false},
      {"no envelope, apostrophe", "ST*835*0001'BPR*I'", {"*", ":", "'", std::nullopt}, false},
      {"no envelope, pipe elements", "ST|835|0001~BPR|I~", {"|", ":", "~", std::nullopt}, false},
      {"short ISA falls back to ST", "ISA*00*~ST*835*0001~", {"*", ":", "~", std::nullopt}, false},
      {"nothing at all", "hello", defaultDelimiters(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = detectDelimiters(c.text);
    EXPECT_EQ(got.delimiters, c.expected);
    EXPECT_EQ(got.hasIsa, c.hasIsa);
  }
}

TEST(DetectDelimiters, IsaInsideANameIsTakenAsTheHeader) {
  // Kept as the readers have always behaved: the first "ISA" anywhere counts
  // once sixteen separators follow it.
  std::string text = "ST*835*0001~NM1*QC*1*DOE*LISA*A***MI*1~" + std::string(14, '*') + "X~" +
                     std::string(100, 'Z');
  auto got = detectDelimiters(text);
  EXPECT_TRUE(got.hasIsa);
  EXPECT_EQ(got.delimiters.element, "*");
  EXPECT_EQ(got.delimiters.component, "*");
}

TEST(DetectDelimiters, LongSingleLineWithoutTerminatorStaysLinear) {
  std::string text = "ST*835*0001*";
  for (int i = 0; i < 200000; ++i) text += "STA123B";
  auto got = detectDelimiters(text);
  EXPECT_EQ(got.delimiters.segment, "~");
}

TEST(SplitSegments, CutsTrimsAndIndexes) {
  std::string text =
      isa() + "~\r\n  gs*HP*A~\r\nst*835*0001 ~This Is Prose*x~\x01~BPR*I*100*C**~SE*4*0001~";
  auto r = splitSegments(text);
  EXPECT_EQ(ids(r), (std::vector<std::string>{"ISA", "GS", "ST", "BPR", "SE"}));
  for (std::size_t i = 0; i < r.segments.size(); ++i) EXPECT_EQ(r.segments[i].index, int(i));
  const Segment& st = r.segments[2];
  EXPECT_EQ(elementTexts(st), (std::vector<std::string>{"ST", "835", "0001 "}));
  EXPECT_EQ(st.raw, "st*835*0001 ");
  EXPECT_EQ(r.segments[1].raw, "gs*HP*A");
  // Trailing empty elements are kept so the text can be rebuilt.
  EXPECT_EQ(elementTexts(r.segments[3]),
            (std::vector<std::string>{"BPR", "I", "100", "C", "", ""}));
}

TEST(SplitSegments, LineTerminatedFiles) {
  // The list holds ranges into the text: it lives as long as the list.
  const std::string text = isa() + "\r\nGS*HP\r\nST*835*0001\r\nSE*2*0001\r\n";
  auto r = splitSegments(text);
  EXPECT_EQ(ids(r), (std::vector<std::string>{"ISA", "GS", "ST", "SE"}));
  EXPECT_EQ(r.segments[3].raw, "SE*2*0001");
  auto bare = splitSegments("ST*835*0001\nBPR*I*5\n");
  EXPECT_EQ(elementTexts(bare.segments[1]), (std::vector<std::string>{"BPR", "I", "5"}));
  EXPECT_FALSE(bare.hasIsa);
}

// However many elements a segment has and however long it is, with a one-
// or a two-byte separator, its elements read back as written.
TEST(SplitSegments, EveryElementOfWideAndLongSegments) {
  std::vector<std::string> wide{"MIA"};
  for (int i = 1; i <= 40; ++i) wide.push_back(i % 7 ? std::to_string(i) : "");
  std::vector<std::string> atLimit{"REF"};  // as many elements as a view holds
  for (std::size_t i = 0; i < Elements::kHeld; ++i) atLimit.push_back("v" + std::to_string(i));
  const std::vector<std::string> longOne{"NTE", "A", std::string(70000, 'x'), "B", ""};
  for (const std::string separator : {"*", "\xC2\xA7"}) {
    for (const std::vector<std::string>* elements :
         std::initializer_list<const std::vector<std::string>*>{&wide, &atLimit, &longOne}) {
      SCOPED_TRACE(elements->front() + " " + separator);
      std::string text;
      for (char c : isa()) text += c == '*' ? separator : std::string(1, c);
      text += "~ST" + separator + "835" + separator + "0001~";
      for (std::size_t i = 0; i < elements->size(); ++i)
        text += (i > 0 ? separator : "") + (*elements)[i];
      text += "~SE" + separator + "3" + separator + "0001~";
      const SplitResult r = splitSegments(text);
      ASSERT_EQ(r.segments.size(), 4u);
      EXPECT_EQ(r.delimiters.element, separator);
      EXPECT_EQ(elementTexts(r.segments[2]), *elements);
      EXPECT_EQ(r.segments[2].elements.back(), elements->back());
      EXPECT_EQ(elementTexts(r.segments[3]), (std::vector<std::string>{"SE", "3", "0001"}));
    }
  }
}

// A segment's elements read back whole on either side of 64 bytes (one
// compare of the whole segment, or several), with a separator as its last
// byte, whether the text goes on past it or ends with it.
TEST(SplitSegments, ElementsOfSegmentsAroundSixtyFourBytes) {
  for (std::size_t length : {62u, 63u, 64u, 65u, 80u}) {
    for (bool last : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (last ? " last" : ""));
      const std::string body(length - 7, 'x');
      const std::string segment = "REF*A*" + body + "*";
      ASSERT_EQ(segment.size(), length);
      std::string text = isa() + "~ST*835*0001~" + segment;
      if (!last) text += "~SE*3*0001~GE*1*1~IEA*1*000000001~" + std::string(64, ' ');
      const SplitResult r = splitSegments(text);
      ASSERT_GE(r.segments.size(), 3u);
      EXPECT_EQ(r.segments[2].raw, segment);
      EXPECT_EQ(elementTexts(r.segments[2]), (std::vector<std::string>{"REF", "A", body, ""}));
    }
  }
}

// A piece between two terminators is kept with its id upper-cased and its
// blanks before and line ends after cut off, or dropped when its id is not
// two or three letters or digits; for "~" and line-feed files alike.
TEST(SplitSegments, PiecesOfEveryShape) {
  struct Case {
    const char* piece;
    const char* id;  // "" when the piece is dropped
    const char* raw;
  };
  const Case cases[] = {
      {"CLP*A*1", "CLP", "CLP*A*1"},
      {"LX", "LX", "LX"},
      {"N1*PR*X", "N1", "N1*PR*X"},
      {"12*3", "12", "12*3"},
      {"CLP*", "CLP", "CLP*"},
      {"clp*A", "CLP", "clp*A"},
      {"Clp*A", "CLP", "Clp*A"},
      {"CLP *A", "CLP", "CLP *A"},
      {"  CLP*A", "CLP", "CLP*A"},
      {"CLP*A\r", "CLP", "CLP*A"},
      {"CLP*A \r\r", "CLP", "CLP*A "},
      {"X*1", "", ""},
      {"ABCD*1", "", ""},
      {"C-P*1", "", ""},
      {"CL\xC3\x89*1", "", ""},
      {"\x01CLP*1", "", ""},
      {"IEA*1*000000001", "IEA", "IEA*1*000000001"},
  };
  for (const char* end : {"~", "\n"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.piece) + (end[0] == '~' ? " ~" : " LF"));
      const std::string text = isa() + end + "ST*835*1" + end + c.piece + end + "SE*2*1" + end;
      const SplitResult r = splitSegments(text);
      if (c.id[0] == '\0') {
        EXPECT_EQ(ids(r), (std::vector<std::string>{"ISA", "ST", "SE"}));
        continue;
      }
      ASSERT_EQ(r.segments.size(), 4u);
      EXPECT_EQ(r.segments[2].id, c.id);
      EXPECT_EQ(r.segments[2].raw, c.raw);
      EXPECT_EQ(r.segments[2].elements.size(),
                static_cast<std::size_t>(std::count(c.raw, c.raw + std::strlen(c.raw), '*')) + 1);
      EXPECT_EQ(r.segments[3].id, "SE");
    }
  }
}

TEST(SplitSegments, ScriptCaseMappingOfIds) {
  // "ﬅ" upper-cases to "ST" as the page's engine does it.
  const std::string text = isa() +
                           "~\xEF\xAC\x85*835*1~\xC3\x9F"
                           "A*1~SE*1~";
  auto r = splitSegments(text);
  EXPECT_EQ(ids(r), (std::vector<std::string>{"ISA", "ST", "SSA", "SE"}));
}

TEST(SplitSegments, FatalTexts) {
  EXPECT_THROW(
      {
        try {
          splitSegments(std::string(2100, 'x') + "~ST*835*0001~");
        } catch (const X12FatalError& e) {
          EXPECT_STREQ(e.what(),
                       "This file does not look like X12 EDI (no ISA/GS/ST header found).");
          throw;
        }
      },
      X12FatalError);
  EXPECT_THROW(
      {
        try {
          splitSegments(isa() + "~GS*HP~GE*1~IEA*1~");
        } catch (const X12FatalError& e) {
          EXPECT_STREQ(e.what(), "No ST transaction set found in file.");
          throw;
        }
      },
      X12FatalError);
  EXPECT_THROW(splitSegments("TEST*835"), X12FatalError);   // "ST" not at a segment start
  EXPECT_NO_THROW(splitSegments("\xE3\x80\x80ST*835*1~"));  // U+3000 counts as white space
  EXPECT_NO_THROW(splitSegments("junk~ST*835*1~"));
  EXPECT_NO_THROW(splitSegments(std::string(2100, 'x') + "ISA"
                                                         "~ST*835*1~"));
}

// A file whose interchange header is damaged is refused with a message that
// says so; an intact header over a file without transactions keeps its own.
TEST(SplitSegments, DamagedInterchangeHeader) {
  const std::string body =
      "~GS*HP*S*R*20240105*1200*1*X*005010X221A1~ST*835*0001~BPR*I*1~SE*3*0001~";
  std::string flipped = isa() + body;
  flipped[isa().size()] = 'Q';  // the terminator right after ISA16
  std::string extra = isa();
  extra.insert(40, "*EXTRA");  // seventeen elements
  std::string badControl = isa();
  badControl.replace(90, 9, "00000A001");
  const std::pair<std::string, std::string> cases[] = {
      {isa().substr(0, 60), kDamagedHeaderMessage},                   // cut short
      {isa().substr(0, 60) + "~GS*HP~GE*1~", kDamagedHeaderMessage},  // cut, then more
      {flipped, kDamagedHeaderMessage},
      {extra + "~GS*HP~GE*1~IEA*1~", kDamagedHeaderMessage},
      {badControl + "~GS*HP~GE*1~IEA*1~", kDamagedHeaderMessage},
      {isa() + "~GS*HP~GE*1~IEA*1~", kNoTransactionMessage},
      // Separators that coincide cannot be told apart: the header is damaged,
      // though the transaction would be "found".
      {isa('*', "^", '*') + body, kDamagedHeaderMessage},
      {isa('*', "^", '~') + body, kDamagedHeaderMessage},
  };
  for (const auto& [text, message] : cases) {
    try {
      splitSegments(text);
      ADD_FAILURE() << text;
    } catch (const X12FatalError& e) {
      EXPECT_EQ(e.what(), message) << text;
    }
  }
  // A damaged header does not matter when the transactions still read.
  EXPECT_NO_THROW(splitSegments(badControl + body));
}

// A later interchange brings its separators whether or not the one before
// it ended with its IEA; the missing IEA is said.
TEST(SplitSegments, LaterInterchangesAndTheirSeparators) {
  const std::string first = isa() + "~GS*HP~ST*835*1~SE*2*1~GE*1*1~";
  const std::string piped = isa('|', "^", '>') + "~GS|HP~ST|835|2~SE|2|2~GE|1|1~IEA|1|1~";
  const std::string both = first + piped;
  const SplitResult r = splitSegments(both);
  EXPECT_EQ(ids(r), (std::vector<std::string>{"ISA", "GS", "ST", "SE", "GE", "ISA", "GS", "ST",
                                              "SE", "GE", "IEA"}));
  ASSERT_EQ(r.changes.size(), 1u);
  EXPECT_EQ(r.changes[0].segmentStart, 5);
  EXPECT_EQ(r.changes[0].delimiters.element, "|");
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].code, "MISSING_IEA");
  EXPECT_EQ(r.issues[0].segmentIndex, 5);
  // With its IEA, nothing to say.
  EXPECT_TRUE(splitSegments(first + "IEA*1*1~" + piped).issues.empty());

  // The separators of each segment, among many changes.
  std::vector<DelimiterChange> changes;
  for (int i = 0; i < 100; ++i)
    changes.push_back({10 * (i + 1), Delimiters{i % 2 ? "*" : "|", ":", "~", std::nullopt}});
  const Delimiters base = defaultDelimiters();
  EXPECT_EQ(&delimitersAt(base, changes, 0), &base);
  EXPECT_EQ(&delimitersAt(base, changes, 9), &base);
  EXPECT_EQ(&delimitersAt(base, changes, 10), &changes[0].delimiters);
  EXPECT_EQ(&delimitersAt(base, changes, 555), &changes[54].delimiters);
  EXPECT_EQ(&delimitersAt(base, changes, 5000), &changes[99].delimiters);
  EXPECT_EQ(&delimitersAt(base, {}, 5), &base);
}

TEST(Elements, AtAndComposites) {
  Segment s = segmentOf(0, {"SVC", " HC:99213 ", "",
                            "\xC2\xA0"
                            "12\xC2\xA0"});
  EXPECT_EQ(elementAt(&s, 1), "HC:99213");
  EXPECT_EQ(elementAt(&s, 3), "12");
  EXPECT_EQ(elementAt(&s, 9), "");
  EXPECT_EQ(elementAt(nullptr, 1), "");
  Delimiters d = defaultDelimiters();
  EXPECT_EQ(splitComposite(" HC : 99213 :25", d), (std::vector<std::string>{"HC", "99213", "25"}));
  EXPECT_EQ(splitComposite("", d), (std::vector<std::string>{""}));
}

TEST(Elements, LenientComposites) {
  struct Case {
    std::string text;
    Delimiters delimiters;
    std::vector<std::string> parts;
    std::optional<std::string> mismatch;
  };
  Delimiters colon = defaultDelimiters();
  Delimiters pipe{"|", ":", "~", std::nullopt};
  Delimiters caretComponent{"*", "^", "~", std::nullopt};
  const Case cases[] = {
      {"HC>99213>25", colon, {"HC", "99213", "25"}, ">"},
      {"HC:99213", colon, {"HC", "99213"}, std::nullopt},
      {"99213", colon, {"99213"}, std::nullopt},
      {"", colon, {""}, std::nullopt},
      {"HC|99213", pipe, {"HC|99213"}, std::nullopt},
      {"HC>99213", pipe, {"HC", "99213"}, ">"},
      {"HC:99213", caretComponent, {"HC", "99213"}, ":"},
      {"HC^99213", Delimiters{"*", ":", "~", "^"}, {"HC", "99213"}, "^"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = splitCompositeLenient(c.text, c.delimiters);
    EXPECT_EQ(got.parts, c.parts);
    EXPECT_EQ(got.mismatch, c.mismatch);
  }
}

TEST(Dates, NormalizeX12Date) {
  const std::pair<const char*, const char*> cases[] = {
      {"20240131", "2024-01-31"}, {"20240230", ""},         {"240101", "2024-01-01"},
      {"710101", "1971-01-01"},   {"700101", "2070-01-01"}, {"20240101-20240131", "2024-01-01"},
      {"2024-01-31", ""},         {"00500101", ""},         {" 20240229 ", "2024-02-29"},
      {"20230229", ""},           {"19000229", ""},         {"20000229", "2000-02-29"},
      {"20241301", ""},           {"2024013", ""},          {"", ""},
      {"20240132-20240101", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeX12Date(in), out) << in;
  EXPECT_FALSE(isCalendarDate(99, 1, 1));
  EXPECT_TRUE(isCalendarDate(100, 1, 1));
}

// The date read straight into a DateText matches the text reading, issues
// included, for dates the process shares (1800 to 2299) and the others.
TEST(Dates, ReadDateTextAgreesWithReadDate) {
  for (const char* value :
       {"20240131", "18000101",   "17991231",          "22991231",   "23000101", "01000101",
        "00991231", "99991231",   "20240230",          "20000229",   "19000229", "20241301",
        "240101",   " 20240229 ", "20240101-20240131", "2024-01-31", "2024013",  "",
        "2024013:", "/0240131",   "2024O131",          "20240100",   "20240001", "20230228",
        "20230229", "20240431",   "20241231",          "20240132"}) {
    std::vector<Issue> fromText, fromDate;
    const Segment dtm = segmentOf(4, {"DTM", "472", value});
    const std::string text = readDate(dtm, 2, "service date", fromText);
    const DateText date = readDateText(dtm, 2, "service date", fromDate);
    EXPECT_EQ(date, text) << value;
    EXPECT_EQ(date.size(), text.size()) << value;
    EXPECT_EQ(fromDate, fromText) << value;
  }
}

TEST(Names, ReadName) {
  Segment nm1 = segmentOf(3, {"NM1", "QC", "1", " DOE ", "JANE", "Q", "", "", "MI", "W123"});
  EXPECT_EQ(readName(nm1), (PersonName{"DOE", "JANE", "Q", "MI", "W123"}));
  Segment shortNm1 = segmentOf(0, {"NM1", "PR", "2", "ACME"});
  EXPECT_EQ(readName(shortNm1), (PersonName{"ACME", "", "", "", ""}));
  EXPECT_EQ(emptyName(), PersonName{});
}

TEST(Amounts, ReadAmount) {
  std::vector<Issue> issues;
  Segment clp = segmentOf(7, {"CLP", "PCN", "1", "12.3.4", "100.5", ""});
  EXPECT_EQ(readAmount(clp, 4, issues), 10050);
  EXPECT_EQ(readAmount(clp, 5, issues), 0);
  EXPECT_EQ(readAmount(clp, 9, issues), 0);
  EXPECT_TRUE(issues.empty());
  EXPECT_EQ(readAmount(clp, 3, issues), 0);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0], makeIssue(Severity::error, "BAD_AMOUNT",
                                 "CLP03 has a non-numeric amount \"12.3.4\"", 7));
  Segment svc = segmentOf(2, {"SVC", "HC:99213", "12a"});
  readAmount(svc, 2, issues);
  EXPECT_EQ(issues[1].message, "SVC02 has a non-numeric amount \"12a\"");
}

// Every shape of amount reads as the money reader reads it, whether it
// takes the short road (plain digits, a minus, two decimals) or not.
TEST(Amounts, ReadAmountAgreesWithTheMoneyReader) {
  const std::vector<std::string> values = {"0",
                                           "-0",
                                           "7",
                                           "100.5",
                                           "100.50",
                                           "-100.05",
                                           ".5",
                                           "5.",
                                           "-.07",
                                           "0012.30",
                                           "1.234",
                                           "1.235",
                                           "-1.999",
                                           "1234567890123",
                                           "12345678901234",
                                           "00000000000000012.5",
                                           "",
                                           " 12.5 ",
                                           "+12",
                                           "$1,200.00",
                                           "1,200",
                                           "12a",
                                           ".",
                                           "-",
                                           "--1",
                                           "1..2",
                                           "1.2.3",
                                           "1 2",
                                           "\u00A012",  // a no-break space, then 12
                                           "9999999999999.99",
                                           "99999999999999.99",
                                           "-12.34",
                                           "1a3.45",
                                           "12.3a",
                                           "1.2.45",
                                           "12.34 ",
                                           "-99999999999999999999999.5",
                                           "12345678.90",
                                           "-98765432.10",
                                           "123456789.01",
                                           "00000000.00",
                                           "1/.34",
                                           "1:.34",
                                           "12.3/",
                                           "12.:4"};
  for (const std::string& value : values) {
    EXPECT_EQ(tryReadAmount(value), money::tryParseCents(value)) << value;
    // The same amount deep in a segment and at its very start (no bytes of
    // the segment before it to read with it).
    for (const Segment& segment :
         {segmentOf(1, {"AMT", "B6", value}), segmentOf(1, {"LQ", value})}) {
      const std::size_t position = segment.elements.size() - 1;
      std::vector<Issue> issues;
      const money::Cents read = readAmount(segment, position, issues);
      try {
        EXPECT_EQ(read, money::parseCents(value)) << value;
        EXPECT_TRUE(issues.empty()) << value;
      } catch (const money::InvalidAmountError&) {
        EXPECT_EQ(read, 0) << value;
        EXPECT_EQ(issues.size(), 1u) << value;
      }
    }
  }
}

}  // namespace
}  // namespace quorvial::readers
