// The reason-code table checked against the published lists it was built
// from: order, categories, scenarios, group codes, retired codes, actions.
#include "core/codes/carc.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/codes/tests/code_lists.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::codes {
namespace {

using testing::expandCodes;

// The codes with a letter, in the order in which the table must hold them after the numbers 1 to
// 305. They run by letter and then by number, so B9 stands before B10. There are 64 of them: 6 A,
// 18 B, 8 D and 32 P codes. A gap is deliberate in the expectation: A2 is not listed, so the table
// must not hold it.
const char* const kLetterCodes =
    "A0, A1, A5, A6, A7, A8, B1, B4, B5, B7, B8, B9, B10, B11, B12, B13, B14, B15, B16, B17, B18, "
    "B20, B22, B23, D16, D17, D18, D19, D20, D21, D22, D23, P1, P2, P3, P4, P5, P6, P7, P8, P9, "
    "P10, P11, P12, P13, P14, P15, P16, P17, P18, P19, P20, P21, P22, P23, P24, P25, P26, P27, "
    "P28, P29, P30, P31, P32";

// The expected category of each code, as pairs of category key and code list. The order of the
// pairs matters as much as their content, because the category test uses the position as an index
// into both label tables and as the enum value. Moving a code to another category means changing
// two lists here and the two counts in that test; the seven counts add up to 369.
const std::vector<std::pair<std::string, const char*>> kCategories = {
    {"patient",
     "1, 2, 3, 35, 36, 37, 49, 53, 66, 67, 72, 100, 119, 126, 127, 142, 149, 156, 187, 201, 202, "
     "204, 227, 241, 247, 248, 275, 303, 304, 305, P3"},
    {"contractual",
     "24, 25, 41, 42, 43, 44, 45, 59, 60, 61, 68, 73, 78, 86, 89, 90, 91, 102, 103, 104, 105, 116, "
     "118, 122, 128, 130, 131, 132, 134, 137, 139, 145, 169, 190, 194, 203, 205, 212, 217, 223, "
     "229, 232, 233, 235, 237, 245, 253, 256, 262, 263, 264, 265, 266, 271, 274, 278, 281, 295, "
     "B4, B10, P5, P12, P19, P23, P24, P25, P26, P29, P32"},
    {"rebill",
     "4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 52, 58, 65, 107, 110, 111, 125, 129, 135, "
     "140, 141, 146, 148, 163, 164, 173, 175, 176, 181, 182, 183, 184, 185, 189, 199, 206, 207, "
     "208, 226, 228, 230, 238, 239, 240, 250, 251, 252, 267, 268, 282, 283, 284, 288, 296, 299, "
     "A8, B7, B16, B18, B23, D16, D17, D18, D19, D20, D21, P9"},
    {"appeal",
     "29, 38, 39, 40, 46, 47, 48, 50, 51, 54, 55, 56, 57, 62, 95, 96, 97, 108, 112, 113, 114, 117, "
     "147, 150, 151, 152, 153, 154, 157, 158, 159, 160, 165, 167, 170, 171, 172, 174, 186, 188, "
     "197, 198, 210, 211, 213, 216, 219, 220, 222, 231, 234, 236, 242, 243, 249, 261, 269, 272, "
     "273, 279, 287, 289, 302, A1, A6, B1, B5, B8, B12, B14, B15, B17, B20, B22, P7, P13, P14, "
     "P15, P16, P17, P18, P20, P27, P28"},
    {"cob",
     "19, 20, 21, 22, 23, 71, 98, 99, 109, 120, 136, 166, 168, 191, 195, 196, 209, 214, 215, 254, "
     "270, 276, 280, 290, 291, 292, 297, 298, 300, 301, B9, D23, P2, P4, P21, P22, P30, P31"},
    {"eligibility",
     "26, 27, 28, 30, 31, 32, 33, 34, 106, 177, 178, 179, 180, 200, 218, 224, 258, P6"},
    {"info",
     "18, 63, 64, 69, 70, 74, 75, 76, 77, 79, 80, 81, 82, 83, 84, 85, 87, 88, 92, 93, 94, 101, "
     "115, 121, 123, 124, 133, 138, 143, 144, 155, 161, 162, 192, 193, 221, 225, 244, 246, 255, "
     "257, 259, 260, 277, 285, 286, 293, 294, A0, A5, A7, B11, B13, D22, P1, P8, P10, P11"},
};
// The expected scenario of a code, under the scenario ids. The lists share no code and cover 145
// codes in all; a code in none of them, such as 45, must have no scenario.
const std::vector<std::pair<std::string, const char*>> kScenarios = {
    {"S1",
     "13, 14, 16, 17, 107, 110, 125, 129, 135, 148, 163, 164, 173, 175, 176, 183, 184, 185, 206, "
     "207, 208, 226, 227, 228, 250, 251, 252, 267, 268, 299, B7, D18, D19, D20, D21"},
    {"S2",
     "1, 2, 3, 19, 20, 21, 22, 23, 24, 26, 27, 28, 31, 32, 33, 34, 35, 51, 96, 109, 119, 136, 140, "
     "149, 166, 177, 178, 179, 180, 200, 204, 224, 238, 239, 242, 254, 257, 270, 277, 280, 300, "
     "301, B9, D16"},
    {"S3", "15, 38, 39, 95, 165, 197, 198, 210, 243, 284, 287, 288, 296, 302"},
    {"S4",
     "4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 29, 40, 49, 50, 54, 55, 56, 58, 59, 60, 97, 108, 112, 114, "
     "146, 150, 151, 152, 153, 154, 167, 170, 171, 172, 181, 182, 186, 188, 189, 199, 222, 231, "
     "234, 236, 261, 272, 273, 282, B12, B14, B15, B16"},
};
// Codes whose groups are not simply CO, under the exact group list they must have. The order
// inside that list counts, because vectors compare element by element: 26 must give PR then CO,
// while 50 must give CO then PR. A code left out here is expected to hold CO alone.
const std::vector<std::pair<std::vector<std::string>, const char*>> kGroups = {
    {{"PR"},
     "1, 2, 3, 30, 33, 34, 35, 36, 37, 53, 66, 67, 72, 106, 126, 127, 142, 149, 156, 178, 179, "
     "180, 187, 200, 201, 202, 241, 247, 248, 303, 304, 305, P3"},
    {{"CO", "OA"}, "18, 22, 225"},
    {{"OA"}, "23, 133, 257, 277"},
    {{"PR", "CO"}, "26, 27, 28, 32, 49, 119, 177, 204, 227, 258"},
    {{"CO", "PI"}, "45"},
    {{"CO", "PR"}, "50, 51, 96, 167, 242, 279"},
    {{"PR", "OA"}, "100, 275"},
    {{"OA", "CO"}, "B13"},
};
// The 30 codes whose titles must carry a legacy mark. Retired codes stay in the table with a
// category like the rest, so they also appear in the lists above: 17 is under rebill and under S1.
const char* const kRetired =
    "17, 28, 30, 41, 42, 43, 46, 47, 48, 52, 57, 62, 65, 67, 71, 92, 93, 99, 120, 123, 124, 126, "
    "127, 141, 156, 165, 217, 218, B5, B18";
// An expected title and action for one code. Both are compared as whole strings, so even a changed
// dash or space in the table needs the same change here.
struct ActionRow {
  const char* code;
  const char* title;
  const char* action;
};
// The 44 codes that have an action of their own. The list is closed: a code without a row here
// must have no action in the table, so a new action there needs a new row here and a higher count
// in the test.
const ActionRow kActions[] = {
    {"1", "Deductible amount",
     "Bill the patient; confirm the deductible accumulator matches the payer portal."},
    {"2", "Coinsurance amount", "Bill the patient the coinsurance percentage shown."},
    {"3", "Copayment amount",
     "Collect the copay; check whether it was already collected at check-in."},
    {"4",
     "Procedure code is inconsistent with the modifier used, or a required modifier is missing",
     "Review modifier rules (e.g. 25, 59/X{EPSU}, GP/GN/GO, 95) and send a corrected claim."},
    {"5", "Procedure code or bill type is inconsistent with the place of service",
     "Verify POS (e.g. 02/10 telehealth, 11 office) and resubmit as a corrected claim."},
    {"8", "Procedure code is inconsistent with the provider type or specialty (taxonomy)",
     "Check the rendering taxonomy and payer enrollment for this provider."},
    {"11", "Diagnosis is inconsistent with the procedure",
     "Re-check ICD-10 linkage (pointer) and medical-necessity crosswalks; correct and resubmit or "
     "appeal with notes."},
    {"15",
     "Authorization number is missing, invalid, or does not apply to the billed services or "
     "provider",
     "Add the correct authorization number; if none was obtained, request a retro-authorization."},
    {"16", "Claim lacks information or has submission/billing errors",
     "Read the attached RARC (e.g. M76, N290, MA130) — it names the missing field. Correct it and "
     "resubmit; this is not an appeal."},
    {"18", "Exact duplicate claim or service",
     "Confirm the original was paid. If this is actually a different service, resubmit with "
     "frequency code 7 or modifier 76/77/59."},
    {"22", "May be covered by another payer per coordination of benefits",
     "Update COB with the patient, bill the primary first, then resubmit with the primary EOB."},
    {"23", "Impact of prior payer adjudication (payments and/or adjustments)",
     "Usually informational on secondary claims; verify the primary's allowed amount was applied "
     "correctly."},
    {"27", "Services incurred after coverage terminated",
     "Re-verify eligibility for the DOS; find the new plan and bill it, or bill the patient."},
    {"29", "Time limit for filing has expired",
     "Appeal only with proof of timely filing (999/277CA acceptance reports, clearinghouse logs). "
     "Otherwise write off — you usually cannot bill the patient."},
    {"31", "Patient cannot be identified as the payer's insured",
     "Check member ID, name spelling and DOB against the card; resubmit corrected."},
    {"45", "Charge exceeds the fee schedule, maximum allowable, or contracted amount",
     "Normally a contractual write-off — but audit it: compare the allowed amount to your contract "
     "or to this payer's usual allowed for the same CPT. A zero-pay CO-45 on the whole line is "
     "almost always worth a call."},
    {"50", "Non-covered: not deemed medically necessary by the payer",
     "Appeal with clinical notes and the applicable LCD/NCD or payer policy. Check whether an "
     "ABN/waiver was signed (PR vs CO)."},
    {"59", "Processed under multiple or concurrent procedure rules",
     "Check that the multiple-procedure reduction ranks the highest-RVU code first; mis-ranking is "
     "a common underpayment."},
    {"96", "Non-covered charge(s)",
     "Look at the RARC for the reason. If PR, bill the patient; if CO, appeal only if the benefit "
     "should apply."},
    {"97", "Payment is included in the allowance for another service already adjudicated (bundled)",
     "Check NCCI edits. If the service was distinct, resubmit with modifier 59/XS/XU or 25 and "
     "supporting notes."},
    {"109", "Not covered by this payer or contractor — send to the correct payer",
     "Find the correct payer/contractor (e.g. MA plan instead of traditional Medicare) and bill "
     "them."},
    {"119", "Benefit maximum for this time period or occurrence has been reached",
     "Verify visit counts (common for PT/OT/behavioral health). If the count is wrong, appeal with "
     "your visit log."},
    {"133", "Claim or service is pending further review",
     "No action yet. Track it; if no follow-up remittance arrives within 30–45 days, call."},
    {"146", "Diagnosis was invalid for the date of service",
     "Update to a valid ICD-10 code for the DOS (codes change every October 1) and resubmit."},
    {"147", "Provider's contracted rate has expired or is not on file",
     "Contact provider relations — the contract load is wrong, which can underpay every claim "
     "until fixed."},
    {"150", "Information submitted does not support this level of service",
     "Appeal with documentation supporting the billed level (e.g. MDM or time for E/M)."},
    {"151", "Information submitted does not support this many services or this frequency",
     "Appeal with notes showing necessity for the frequency/units billed."},
    {"185", "Rendering provider is not eligible to perform the service billed",
     "Check credentialing/enrollment effective dates for the rendering provider with this payer."},
    {"186", "Level of care change adjustment",
     "Often signals a payer downcode (e.g. 99214 paid as 99213). Compare SVC06 (billed code) to "
     "SVC01 (paid code) and appeal with documentation supporting the original level."},
    {"193", "Original payment decision is being maintained after review",
     "The payer upheld its decision. Consider the next appeal level or external review if the "
     "amount justifies it."},
    {"197", "Precertification/authorization/notification absent",
     "Request retro-authorization if the payer allows it, then appeal. Fix front-desk auth "
     "workflow."},
    {"198", "Precertification/authorization exceeded",
     "Request an authorization extension covering the extra visits/units and appeal."},
    {"208", "NPI not matched",
     "Confirm the NPI is enrolled with this payer and matches the name/taxonomy on file."},
    {"225", "Penalty or interest payment by payer",
     "Informational. Interest is revenue — make sure it is posted, not lost in an adjustment."},
    {"226", "Information requested from the provider was not provided, late, or incomplete",
     "Send the requested records; many payers reopen the claim without a formal appeal."},
    {"227", "Information requested from the patient was not provided or was incomplete",
     "Ask the patient to complete the payer's questionnaire (often COB or accident info), then "
     "request reprocessing."},
    {"234", "This procedure is not paid separately",
     "Check NCCI/payer bundling. Appeal or use an appropriate modifier only if the service was "
     "truly distinct."},
    {"236",
     "Procedure/modifier combination is not compatible with another procedure on the same day "
     "(NCCI)",
     "Review NCCI PTP edits; append 59/X-modifier only when documentation supports a separate "
     "service."},
    {"252", "An attachment or other documentation is required",
     "Submit the requested documentation (via the payer portal or PWK) referencing the original "
     "claim number."},
    {"253", "Sequestration — reduction in federal payment",
     "Medicare 2% sequestration. Expected; do not appeal. Exclude it when measuring "
     "underpayments."},
    {"A1", "Claim/service denied — see the remark code",
     "A1 never stands alone; the RARC carries the actual reason."},
    {"B7", "Provider was not certified/eligible to be paid for this service on this date",
     "Check enrollment effective dates; if enrollment was retroactive, request reprocessing."},
    {"B13", "Previously paid — payment may have been provided in a prior remittance",
     "Search earlier ERAs for the same PCN; if the prior payment cannot be found, call with the "
     "ICN."},
    {"B16", "'New patient' qualifications were not met",
     "Rebill with the established-patient code if the patient was seen by the same group/specialty "
     "within 3 years."},
};
// Further exact titles, with no action beside them. 17 and 42 show the two forms of the legacy
// mark, without and with a successor. 96 also has a row in kActions, so a new title for it has to
// be entered in both places.
const std::pair<const char*, const char*> kFurtherTitles[] = {
    {"17", "Requested information was not provided or was insufficient (legacy)"},
    {"24", "Charges covered under a capitation agreement or managed care plan"},
    {"42", "Charges exceed fee schedule or maximum allowable (legacy — see 45)"},
    {"94", "Processed in excess of charges"},
    {"96", "Non-covered charge(s)"},
    {"131", "Claim-specific negotiated discount"},
    {"144", "Incentive adjustment"},
    {"A0", "Patient refund amount"},
    {"D23", "Dual-eligible Medicare/Medicaid adjustment"},
    {"P1", "State-mandated requirement for Property and Casualty — see claim payment remarks"},
    {"P32", "Payment adjusted per Property & Casualty fee schedule or state rule"},
};

// Indexes the table by code. The values point at the table's own entries, so the table has to
// outlive the map. A repeated code would overwrite the earlier pointer and leave the map smaller
// than the table, which is why its size can reveal duplicates.
std::map<std::string, const CarcEntry*> byCode() {
  std::map<std::string, const CarcEntry*> map;
  for (const auto& e : carcTable()) map[e.code] = &e;
  return map;
}

// Accepts two endings and nothing else: the bare mark, or the mark with a successor that is not
// empty. The leading space belongs to both forms, so a mark glued to the word before it is
// refused, and so is one with more text after it.
bool hasLegacyMark(const std::string& title) {
  const std::string plain = " (legacy)";
  const std::string see = " (legacy — see ";
  // The length test has to come first because the subtraction is unsigned: for a title shorter
  // than the nine characters of the bare mark it would wrap round to a huge position, and compare
  // would throw.
  if (title.size() >= plain.size() &&
      title.compare(title.size() - plain.size(), plain.size(), plain) == 0)
    return true;
  auto at = title.find(see);
  // The first ")" after the mark must be the last character of the title, which rules out a second
  // bracket or trailing words. The final comparison asks for at least one character before that
  // ")": "(legacy — see 45)" has two and passes, "(legacy — see )" has none and fails.
  return at != std::string::npos && title.back() == ')' &&
         title.find(')', at) == title.size() - 1 && title.size() > at + see.size() + 1;
}

// Joins the numbers 1 to 305 with the 64 letter codes to the 369 expected ones and compares the
// whole sequence, so a missing, extra or misplaced code fails. The map size then confirms that the
// codes are distinct.
TEST(CarcTable, HoldsEveryCodeOnceInPublishedOrder) {
  std::vector<std::string> expected;
  for (int n = 1; n <= 305; ++n) expected.push_back(std::to_string(n));
  for (const auto& c : expandCodes(kLetterCodes)) expected.push_back(c);
  ASSERT_EQ(expected.size(), 369u);
  std::vector<std::string> actual;
  for (const auto& e : carcTable()) actual.push_back(e.code);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(byCode().size(), 369u);
}

// Turns the category lists round into a map from code to category, then walks the table against
// it. The count per list catches a slip in the lists themselves before the table is blamed for it.
TEST(CarcTable, EveryCodeIsInExactlyOneCategoryWithTheListedCounts) {
  const std::map<std::string, std::size_t> counts = {
      {"patient", 31}, {"contractual", 69}, {"rebill", 71}, {"appeal", 84},
      {"cob", 38},     {"eligibility", 18}, {"info", 58}};
  std::map<std::string, std::string> expected;
  for (const auto& [category, list] : kCategories) {
    auto codes = expandCodes(list);
    EXPECT_EQ(codes.size(), counts.at(category)) << category;
    // emplace leaves an existing key alone and reports false, so a code listed under two
    // categories fails here and is printed.
    for (const auto& c : codes) EXPECT_TRUE(expected.emplace(c, category).second) << c;
  }
  ASSERT_EQ(expected.size(), 369u);
  // For a table code that the lists lack, operator[] yields an empty string, which equals none of
  // the category keys, so the code fails instead of passing unnoticed.
  for (const auto& e : carcTable()) EXPECT_EQ(keyOf(e.category), expected[e.code]) << e.code;
  // Category keys are exactly the keys of both label tables and of the
  // enum's name table, in one order.
  ASSERT_EQ(categoryLabels().items().size(), 7u);
  // Position i has to mean the same category in the lists above, in both label tables, in the key
  // names and in the enum. A category inserted in the middle of one of them must go to the same
  // place in the others.
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(categoryLabels().items()[i].key, kCategories[i].first);
    EXPECT_EQ(categoryGuidance().items()[i].key, kCategories[i].first);
    EXPECT_EQ(carcCategoryKeys[i], kCategories[i].first);
    auto category = static_cast<CarcCategory>(i);
    // Addresses are compared, not texts: the accessor must return the i-th stored text itself, so
    // a copy with equal words would fail.
    EXPECT_EQ(&categoryLabel(category), &categoryLabels().items()[i].text);
    EXPECT_EQ(&categoryGuidance(category), &categoryGuidance().items()[i].text);
  }
}

// Works like the category test, except that a scenario is optional: codes outside the lists are
// counted and must have none, so an extra scenario in the table fails as surely as a missing one.
TEST(CarcTable, ScenariosAreExactlyTheListedOnes) {
  const std::map<std::string, std::size_t> counts = {
      {"S1", 35}, {"S2", 44}, {"S3", 14}, {"S4", 52}};
  std::map<std::string, std::string> expected;
  for (const auto& [id, list] : kScenarios) {
    auto codes = expandCodes(list);
    EXPECT_EQ(codes.size(), counts.at(id)) << id;
    // A code may belong to one scenario only; a second insertion returns false and names the code.
    for (const auto& c : codes) EXPECT_TRUE(expected.emplace(c, id).second) << c;
  }
  EXPECT_EQ(expected.size(), 145u);
  std::size_t without = 0;
  for (const auto& e : carcTable()) {
    auto found = expected.find(e.code);
    if (found == expected.end()) {
      EXPECT_FALSE(e.coreScenario.has_value()) << e.code;
      ++without;
    } else {
      // value_or turns an absent scenario into "none", which is no scenario id, so a missing one
      // shows up as a mismatch and an empty optional is never read.
      EXPECT_EQ(e.coreScenario.value_or("none"), found->second) << e.code;
      // The id must also lead to a scenario record, or the entry would refer to nothing.
      EXPECT_NE(coreScenario(found->second), nullptr);
    }
  }
  // The rest of the table: 369 codes less the 145 listed ones.
  EXPECT_EQ(without, 224u);
}

// Checks the exceptions against their lists and holds the remaining codes to the default. Both
// totals are fixed, 60 exceptions and 309 defaults, so a code that moves from one side to the
// other has to be changed in kGroups and in both numbers.
TEST(CarcTable, GroupCodesFollowTheirListsAndDefaultToCo) {
  std::map<std::string, std::vector<std::string>> expected;
  for (const auto& [groups, list] : kGroups)
    for (const auto& c : expandCodes(list)) EXPECT_TRUE(expected.emplace(c, groups).second) << c;
  EXPECT_EQ(expected.size(), 60u);
  std::size_t coOnly = 0;
  for (const auto& e : carcTable()) {
    auto found = expected.find(e.code);
    if (found == expected.end()) {
      // The whole vector must be the single element CO; an empty group list or an additional group
      // fails.
      EXPECT_EQ(e.groups, std::vector<std::string>{"CO"}) << e.code;
      ++coOnly;
    } else {
      EXPECT_EQ(e.groups, found->second) << e.code;
    }
    // A group without a text could not be explained to a reader, so the groups of each entry must
    // be keys of groupCodeTexts.
    for (const auto& g : e.groups) EXPECT_NE(groupCodeTexts().find(g), nullptr) << e.code;
  }
  EXPECT_EQ(coOnly, 309u);
}

// Checks the mark in both directions: a retired code without it fails, and so does a current code
// that has it. Where the mark names successors, these are looked up in the table as well.
TEST(CarcTable, OnlyRetiredCodesCarryALegacyMark) {
  auto retiredList = expandCodes(kRetired);
  std::set<std::string> retired(retiredList.begin(), retiredList.end());
  EXPECT_EQ(retired.size(), 30u);
  auto map = byCode();
  for (const auto& e : carcTable()) {
    EXPECT_EQ(hasLegacyMark(e.title), retired.count(e.code) == 1) << e.code << ": " << e.title;
    // Looks for the bare word anywhere in the title. A current code that mentions it in passing,
    // without a proper mark, gets past the line above but fails here.
    EXPECT_EQ(e.title.find("legacy") != std::string::npos, retired.count(e.code) == 1) << e.code;
    // A successor named in the mark must itself be a code of the table.
    auto see = e.title.find("(legacy — see ");
    // Titles without a mark and titles with the bare mark name no successor, so there is nothing
    // to look up.
    if (see == std::string::npos) continue;
    // Offsets are in bytes, and the dash takes three in UTF-8, so the searched text is 16 bytes
    // long. Starting at 15 keeps its last space, which expandCodes trims, and the length stops
    // short of the closing bracket: "(legacy — see 45)" has 19 bytes and gives " 45". A list or a
    // range of successors is expanded too.
    auto names = expandCodes(e.title.substr(see + 15, e.title.size() - see - 16));
    EXPECT_FALSE(names.empty()) << e.code;
    for (const auto& n : names) EXPECT_EQ(map.count(n), 1u) << e.code << " names " << n;
  }
}

// Compares titles and actions with the rows above and collects the codes seen, so that the
// remaining entries can then be checked for having no action.
TEST(CarcTable, ActionsAndGivenTitlesAreVerbatim) {
  auto map = byCode();
  std::set<std::string> withAction;
  for (const auto& row : kActions) {
    // at() throws for a code the table lacks, which ends the test before a null pointer could be
    // used.
    const CarcEntry* e = map.at(row.code);
    EXPECT_EQ(e->title, row.title) << row.code;
    EXPECT_EQ(e->action.value_or("none"), row.action) << row.code;
    withAction.insert(row.code);
  }
  // The set drops repeats, so 44 also means that no code has two rows in kActions.
  EXPECT_EQ(withAction.size(), 44u);
  for (const auto& e : carcTable())
    if (!withAction.count(e.code)) EXPECT_FALSE(e.action.has_value()) << e.code;
  for (const auto& [code, title] : kFurtherTitles) EXPECT_EQ(map.at(code)->title, title) << code;
}

// Form rules for a title: at least five bytes, no placeholder, no space in front and no full stop
// at the end. The remark texts follow the opposite rule and must end in a full stop.
TEST(CarcTable, TitlesAreWrittenOutForEveryCode) {
  std::map<std::string, int> uses;
  for (const auto& e : carcTable()) {
    EXPECT_GE(e.title.size(), 5u) << e.code;
    EXPECT_EQ(e.title.find("TBD"), std::string::npos) << e.code;
    EXPECT_NE(e.title.back(), '.') << e.code;
    EXPECT_NE(e.title.front(), ' ') << e.code;
    // Counts equal titles across the table; two codes with the same wording would reach 2 and fail
    // below.
    ++uses[e.title];
  }
  // Each code names its own reason; no title stands in for several codes.
  for (const auto& [title, count] : uses) EXPECT_EQ(count, 1) << title;
}

// A key must equal a code after upper-casing and in no other way. The hits cover a numeric code
// and two letter codes given in lower case.
TEST(CarcLookup, UpperCasesButNeitherTrimsNorPads) {
  // 45 suits several checks at once: it has an action and a group list other than the default, but
  // no scenario.
  const CarcEntry* e = carcLookup("45");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->category, CarcCategory::contractual);
  EXPECT_EQ(e->groups, (std::vector<std::string>{"CO", "PI"}));
  EXPECT_FALSE(e->coreScenario.has_value());
  EXPECT_TRUE(e->action.has_value());

  ASSERT_NE(carcLookup("a1"), nullptr);
  EXPECT_EQ(carcLookup("a1")->code, "A1");
  ASSERT_NE(carcLookup("b13"), nullptr);
  EXPECT_EQ(carcLookup("b13")->groups, (std::vector<std::string>{"OA", "CO"}));
  // The near misses are spaces on either side, a leading zero, a group prefix, a group code alone,
  // an empty key, the numbers just past the ends (306 and P33) and a gap inside the letter codes
  // (A2).
  for (const char* miss : {" 45", "45 ", "045", "CO-45", "co", "", "306", "A2", "P33"})
    EXPECT_EQ(carcLookup(miss), nullptr) << '"' << miss << '"';
  // Explicit lengths keep the NUL bytes inside the keys, so a lookup that treated the key as a C
  // string would wrongly find 45 in the first one. The second literal is written in two pieces
  // because "\045" would be read as one octal escape, the character "%". The last two keys begin
  // with a real code and run on for 7 and 9 characters.
  for (std::string_view miss : {std::string_view("45\0", 3),
                                std::string_view("\0"
                                                 "45",
                                                 3),
                                std::string_view("B13B13B"), std::string_view("B13B13B13")})
    EXPECT_EQ(carcLookup(miss), nullptr) << miss.size();
}

// The address must match, so the lookup has to return the table's entry itself and not a copy or
// another entry. The lower-cased key matters for the letter codes, since digits have no case.
TEST(CarcLookup, FindsEveryCodeOfTheTable) {
  for (const CarcEntry& entry : carcTable()) {
    EXPECT_EQ(carcLookup(entry.code), &entry) << entry.code;
    EXPECT_EQ(carcLookup(text::toLower(entry.code)), &entry) << entry.code;
  }
}

// Shows the two sources of a next step. 16 has its own action; 17 has none, and its category,
// rebill, leads to the guidance sentence that takes the action's place.
TEST(CarcLookup, NextStepFallsBackToTheCategoryGuidance) {
  ASSERT_TRUE(carcLookup("16")->action.has_value());
  const CarcEntry* retired = carcLookup("17");
  EXPECT_FALSE(retired->action.has_value());
  EXPECT_EQ(
      categoryGuidance(retired->category),
      "Correct the data on the claim and submit a corrected/replacement claim (frequency code 7). "
      "This normally does not require a formal appeal.");
}

// An unknown key gives a null pointer from the finders, not an exception or an empty text. The
// known keys beside them pin the order and a few of the texts.
TEST(CarcRecords, UnknownKeysYieldNothing) {
  EXPECT_EQ(groupCodeTexts().find("XX"), nullptr);
  EXPECT_EQ(*groupCodeTexts().find("PR"), "Patient Responsibility — may bill the patient");
  EXPECT_EQ(categoryLabels().find("denial"), nullptr);
  EXPECT_EQ(coreScenario("S5"), nullptr);
  // Has to stop the test when the size is wrong, because the next line indexes the list.
  ASSERT_EQ(coreScenarios().size(), 4u);
  EXPECT_EQ(coreScenarios()[2].label, "CORE Scenario 3: Prior Auth / Referral");
  std::vector<std::string> groups;
  for (const auto& g : groupCodeTexts().items()) groups.push_back(g.key);
  // The order is that of the table, not the alphabet. CR has a text although none of the expected
  // group lists uses it.
  EXPECT_EQ(groups, (std::vector<std::string>{"CO", "PR", "OA", "PI", "CR"}));
}

// Uses two entries that complement each other: 45 has an action but no scenario, 17 a scenario but
// no action. A field without a value must be left out altogether, since contains would also be
// true for a null.
TEST(CarcRecords, JsonUsesTheRecordFieldNamesAndOmitsAbsentOnes) {
  nlohmann::json j = *carcLookup("45");
  EXPECT_EQ(j["code"], "45");
  EXPECT_EQ(j["groups"], nlohmann::json({"CO", "PI"}));
  EXPECT_TRUE(j.contains("action"));
  EXPECT_FALSE(j.contains("coreScenario"));
  nlohmann::json retired = *carcLookup("17");
  EXPECT_FALSE(retired.contains("action"));
  EXPECT_EQ(retired["coreScenario"], "S1");
  // The ordered type is needed to see the table's order. Plain json sorts its keys, and begin()
  // would then give "appeal".
  nlohmann::ordered_json labels = categoryLabels();
  EXPECT_EQ(labels.begin().key(), "patient");
  EXPECT_EQ(labels.size(), 7u);
}

}  // namespace
}  // namespace quorvial::codes
