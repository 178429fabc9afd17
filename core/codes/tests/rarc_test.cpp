// The remark-code table checked against the published lists: its keys and
// order, the alert rows, the texts given for particular codes, and the N codes
// that the number bands fill.
#include "core/codes/rarc.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/codes/tests/code_lists.hpp"

namespace quorvial::codes {
namespace {

using testing::expandCodes;

// The M codes that have a row of their own, 117 in all. A gap such as M4 stays unknown, because
// the bands fill N codes only.
const char* const kMCodes =
    "M1 to M3, M10 to M32, M36 to M42, M44 to M47, M49 to M56, M59 to M62, M64 to M67, M69 to M71, "
    "M73 to M77, M79 to M87, M89 to M91, M93 to M97, M99, M100, M102 to M105, M107, M109, M111 to "
    "M117, M119, M121 to M127, M129 to M144";
// The 110 MA codes, with two digits up to MA99 and three from MA100. The range reader pads to
// match, so "MA07 to MA10" yields MA07 and not MA7.
const char* const kMaCodes =
    "MA01, MA02, MA04, MA07 to MA10, MA12 to MA28, MA30 to MA37, MA39 to MA48, MA50, MA53 to MA77, "
    "MA79 to MA81, MA83, MA84, MA88 to MA94, MA96, MA97, MA99, MA100, MA103, MA106 to MA118, MA120 "
    "to MA123, MA125, MA126, MA128, MA130 to MA134";
// The 651 N codes with a text of their own. Together with the 234 in kFilledCodes they make up N1
// to N885 without a gap, so a code that gains its own row moves from that list to this one.
const char* const kNCodes =
    "N1 to N16, N19 to N40, N42, N43, N45 to N59, N61 to N65, N67 to N72, N74 to N99, N102 to "
    "N144, N146 to N163, N167, N170 to N200, N202 to N360, N362 to N364, N366 to N482, N485 to "
    "N513, N516 to N552, N554 to N575, N583, N587, N590 to N592, N594, N597 to N606, N610, N611, "
    "N615 to N628, N630, N632, N635, N636, N638 to N662, N664, N667, N668, N670 to N672, N675, "
    "N678, N680, N685, N690, N695, N700 to N706, N710, N720, N725, N730, N740, N750, N760, N770, "
    "N780, N790, N800, N810, N820, N830, N840, N850, N860, N870, N880";
// The 103 rows that are notices. Adding one means setting the flag, beginning the text with
// "Alert:" and listing the code here.
const char* const kAlertCodes =
    "M16, M17, M27, M32, M70, MA01, MA02, MA07, MA08, MA09, MA10, MA13, MA14, MA15, MA18, MA19, "
    "MA26, MA28, MA45, MA59, MA62, MA68, MA72, MA74, MA77, MA91, MA118, N1, N7, N21, N23, N59, "
    "N88, N89, N116, N123, N132, N133, N134, N136, N137, N138, N139, N154, N155, N156, N177, N185, "
    "N187, N189, N196, N210, N211, N215, N220, N352, N353, N355, N358, N360, N363, N364, N367, "
    "N369, N371, N381, N400, N437, N444, N469, N492, N505, N506, N508, N509, N510, N511, N512, "
    "N513, N520, N539, N544, N548, N549, N550, N563, N566, N568, N571, N573, N583, N592, N620, "
    "N656, N662, N670, N672, N701, N704, N740, N800, N860, N880";
// The N codes up to N885 that must take the text of their band, in the order in which they follow
// the table rows.
const char* const kFilledCodes =
    "N17, N18, N41, N44, N60, N66, N73, N100, N101, N145, N164 to N166, N168, N169, N201, N361, "
    "N365, N483, N484, N514, N515, N553, N576 to N582, N584 to N586, N588, N589, N593, N595, N596, "
    "N607 to N609, N612 to N614, N629, N631, N633, N634, N637, N663, N665, N666, N669, N673, N674, "
    "N676, N677, N679, N681 to N684, N686 to N689, N691 to N694, N696 to N699, N707 to N709, N711 "
    "to N719, N721 to N724, N726 to N729, N731 to N739, N741 to N749, N751 to N759, N761 to N769, "
    "N771 to N779, N781 to N789, N791 to N799, N801 to N809, N811 to N819, N821 to N829, N831 to "
    "N839, N841 to N849, N851 to N859, N861 to N869, N871 to N879, N881 to N885";
struct GivenRow {
  const char* code;
  bool alert;
  const char* text;
};
// Exact texts for chosen codes, among them the first and last row of each family: M1 and M144,
// MA01 and MA134, N1 and N880.
const GivenRow kGivenTexts[] = {
    {"M1", false,
     "X-ray not taken within the past 12 months or near enough to the start of treatment."},
    {"M15", false,
     "Separately billed services/tests were bundled because they are components of the same "
     "procedure."},
    {"M76", false, "Diagnosis or condition missing, incomplete or invalid."},
    {"M144", false, "Pre-/post-operative care is included in the allowance for the surgery."},
    {"MA01", true,
     "Alert: if you disagree with this decision you may appeal; see the payer's appeal "
     "instructions and deadline."},
    {"MA130", false,
     "Claim is unprocessable due to incomplete/invalid information; no appeal rights — submit a "
     "new, corrected claim."},
    {"MA134", false,
     "Missing/incomplete/invalid provider number of the facility where the patient resides."},
    {"N1", true,
     "Alert: you may appeal this decision in writing within the required time limits following "
     "receipt of this notice."},
    {"N54", false, "Claim information is inconsistent with the pre-certified/authorized services."},
    {"N115", false, "Decision was based on a Local Coverage Determination (LCD)."},
    {"N290", false, "Rendering provider primary identifier missing, incomplete or invalid."},
    {"N640", false, "Exceeds the number/frequency allowed within the time period."},
    {"N700", false,
     "Payment adjusted per payer's E/M coding validation / downcoding program — submit full "
     "clinical note to request reconsideration."},
    {"N706", false, "Missing/incomplete/invalid surprise billing notice and consent form."},
    {"N710", false, "Payment adjusted per payer clinical validation / DRG downgrade review."},
    {"N725", false, "Payment adjusted based on site-of-care specialty drug policy."},
    {"N790", false, "Payment adjusted for assistant/PTA/OTA modifier (CQ/CO) 15% reduction."},
    {"N870", false, "Payment adjusted per commercial payer E/M level-of-care review policy."},
    {"N880", true,
     "Alert: verify timely-filing acceptance proof (999/277CA) before requesting reconsideration."},
};

// Upper bound of a band and the number of codes it fills. Two bands fill none, since N202 to N360
// all have rows. The last bound, 890, lies above the filling limit of 885. The counts add up to
// 234.
const std::vector<std::pair<int, std::size_t>> kBandFills = {
    {100, 8}, {200, 7}, {245, 1},  {300, 0},  {345, 0},
    {450, 2}, {515, 4}, {600, 16}, {700, 36}, {890, 160}};

// Drops the one-letter prefix, so it suits N codes only; the "A" left over from an MA code would
// make stoi throw.
int numberOf(const std::string& nCode) {
  return std::stoi(nCode.substr(1));
}

// Returns the first band whose bound is not below n, which works because the bounds rise. Bounds
// are inclusive: 100 falls in the first band, 101 in the second. A number above 890 throws.
const RarcBand& bandFor(int n) {
  for (const auto& band : rarcBands())
    if (n <= band.upTo) return band;
  throw std::out_of_range("no band");
}

// Compares the table with the three lists joined in the order M, MA, N: 117 + 110 + 651 = 878. The
// set drops repeats, so its size shows that no code occurs twice.
TEST(RarcTable, HoldsTheListedCodesInOrder) {
  auto m = expandCodes(kMCodes), ma = expandCodes(kMaCodes), n = expandCodes(kNCodes);
  EXPECT_EQ(m.size(), 117u);
  EXPECT_EQ(ma.size(), 110u);
  EXPECT_EQ(n.size(), 651u);
  std::vector<std::string> expected = m;
  expected.insert(expected.end(), ma.begin(), ma.end());
  expected.insert(expected.end(), n.begin(), n.end());
  std::vector<std::string> actual;
  for (const auto& row : rarcTable()) actual.push_back(row.code);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(std::set<std::string>(actual.begin(), actual.end()).size(), 878u);
}

// Three sources must agree on what a notice is: the flag, the opening of the text and the list
// above.
TEST(RarcTable, AlertMarkTextAndListAgree) {
  auto list = expandCodes(kAlertCodes);
  std::set<std::string> alerts(list.begin(), list.end());
  EXPECT_EQ(alerts.size(), 103u);
  std::size_t marked = 0;
  for (const auto& row : rarcTable()) {
    std::string text = row.text;
    bool listed = alerts.count(row.code) == 1;
    EXPECT_EQ(row.alert, listed) << row.code;
    // rfind with position 0 can match only at the very start, so this is a prefix test; "Alert:"
    // later in the text does not count.
    EXPECT_EQ(text.rfind("Alert:", 0) == 0, listed) << row.code << ": " << text;
    // Other rows must not open with a notice-like lead either.
    if (!listed) EXPECT_EQ(text.rfind("Alert", 0), std::string::npos) << row.code;
    marked += row.alert;
  }
  EXPECT_EQ(marked, 103u);
}

// Walks the table rows only, because entries filled from a band share one text and would break the
// rule that texts are unique. The given texts are then read through the lookup.
TEST(RarcTable, TextsAreWrittenOutForEveryRow) {
  std::map<std::string, int> uses;
  for (const auto& row : rarcTable()) {
    std::string text = row.text;
    EXPECT_GE(text.size(), 12u) << row.code;
    EXPECT_EQ(text.back(), '.') << row.code;
    EXPECT_EQ(text.find("TBD"), std::string::npos) << row.code;
    ++uses[text];
  }
  // Each code explains its own reason; no sentence stands in for several.
  for (const auto& [text, count] : uses) EXPECT_EQ(count, 1) << text;
  for (const auto& given : kGivenTexts) {
    const RarcEntry* e = rarcLookup(given.code);
    ASSERT_NE(e, nullptr) << given.code;
    EXPECT_EQ(e->text, given.text) << given.code;
    EXPECT_EQ(e->alert, given.alert) << given.code;
  }
}

// The entries must be the 878 table rows followed by 234 filled ones, 1112 in all. The filled part
// is checked for its codes, its texts and the number per band.
TEST(RarcEntries, BandsFillExactlyTheListedNCodes) {
  const auto& entries = rarcEntries();
  ASSERT_EQ(entries.size(), 1112u);
  for (std::size_t i = 0; i < rarcTable().size(); ++i)
    EXPECT_EQ(entries[i].code, rarcTable()[i].code);
  std::vector<std::string> filled;
  // Starts right after the table rows; from here on, an entry is never a notice and its text must
  // be that of its band.
  for (std::size_t i = rarcTable().size(); i < entries.size(); ++i) {
    filled.push_back(entries[i].code);
    EXPECT_FALSE(entries[i].alert) << entries[i].code;
    EXPECT_EQ(entries[i].text, bandFor(numberOf(entries[i].code)).text) << entries[i].code;
  }
  EXPECT_EQ(filled, expandCodes(kFilledCodes));
  std::map<int, std::size_t> perBand;
  for (const auto& code : filled) ++perBand[bandFor(numberOf(code)).upTo];
  ASSERT_EQ(rarcBands().size(), kBandFills.size());
  for (std::size_t i = 0; i < kBandFills.size(); ++i) {
    EXPECT_EQ(rarcBands()[i].upTo, kBandFills[i].first);
    // A band that filled nothing has no key in perBand, and operator[] then gives the 0 expected
    // for 300 and 345.
    EXPECT_EQ(perBand[kBandFills[i].first], kBandFills[i].second) << kBandFills[i].first;
  }
  // The first 200 entries are every M code and the MA codes up to MA99.
  EXPECT_EQ(entries[116].code, "M144");
  // The 117 M codes take the indices 0 to 116. MA99 is the 83rd MA code, hence 199. MA100 follows
  // it because the order goes by number and not by text.
  EXPECT_EQ(entries[117].code, "MA01");
  EXPECT_EQ(entries[199].code, "MA99");
  EXPECT_EQ(entries[200].code, "MA100");
}

// Each case names a key, the code it should find and, for a filled code, its band.
TEST(RarcLookup, FindsRowsAndBandFilledCodesOnly) {
  struct Case {
    const char* code;
    const char* found;  // null when nothing should be found
    int band;           // upper bound of the band whose text is expected, or 0
  };
  // The pairs sit on the borders: N710 has its own row while N711 is filled, and N885 is filled
  // while N886 is unknown although the last band reaches 890. MA1 and N017 show that digits are
  // neither padded nor stripped.
  const Case cases[] = {
      {"N17", "N17", 100},   {"N699", "N699", 700}, {"N881", "N881", 890}, {"N885", "N885", 890},
      {"N711", "N711", 890}, {"N710", "N710", 0},   {"ma130", "MA130", 0}, {"n290", "N290", 0},
      {"N886", nullptr, 0},  {"N1000", nullptr, 0}, {"M4", nullptr, 0},    {"MA03", nullptr, 0},
      {"MA1", nullptr, 0},   {" M1", nullptr, 0},   {"N0", nullptr, 0},    {"", nullptr, 0},
      {"N017", nullptr, 0},  {"CO-45", nullptr, 0},
  };
  for (const auto& c : cases) {
    const RarcEntry* e = rarcLookup(c.code);
    if (c.found == nullptr) {
      EXPECT_EQ(e, nullptr) << c.code;
      continue;
    }
    ASSERT_NE(e, nullptr) << c.code;
    EXPECT_EQ(e->code, c.found);
    if (c.band != 0) {
      // Passing a band's own bound to bandFor gives that band back, since bounds are inclusive.
      EXPECT_EQ(e->text, bandFor(c.band).text) << c.code;
    } else {
      // A code with its own row must not show the wording of a band.
      for (const auto& band : rarcBands()) EXPECT_NE(e->text, band.text) << c.code;
    }
  }
  EXPECT_TRUE(rarcLookup("MA01")->alert);
  EXPECT_FALSE(rarcLookup("M1")->alert);
}

TEST(RarcEntries, JsonCarriesTheAlertMarkOnlyWhenSet) {
  nlohmann::json alert = *rarcLookup("MA01");
  // Compares the whole object, so an additional field would fail as well.
  EXPECT_EQ(alert, (nlohmann::json{
                       {"code", "MA01"}, {"text", rarcLookup("MA01")->text}, {"alert", true}}));
  nlohmann::json plain = *rarcLookup("M1");
  EXPECT_FALSE(plain.contains("alert"));
  EXPECT_EQ(plain["code"], "M1");
}

}  // namespace
}  // namespace quorvial::codes
