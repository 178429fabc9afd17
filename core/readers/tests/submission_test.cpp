/*
 * Feeds 837 claim texts to parse837 and checks the claims, service lines and issues that come
 * back, along with the shared text type and the JSON forms. Larger samples are fixtures loaded
 * through read; small ones are written in the test and joined by readSegments or passed to
 * parse837 directly. Expected charges are whole cents and issue positions count segments from
 * zero, so editing a sample can shift numbers in the assertions. A text without any 837 set ends
 * in a fatal error, while damage beside a readable 837 is reported in issues and the claims are
 * kept.
 */
#include "core/readers/submission.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/readers/json.hpp"
#include "core/readers/tests/support.hpp"

namespace quorvial::readers {
namespace {

std::string fixture(const std::string& name) {
  return testing_support::readerFixture("837", name);
}

// The fixture's name is also passed as the file's name, so name and sourceFile are expected to
// equal it. The id comes back as the prefix of claim ids, as in "s2:c0".
SubmissionFile read(const std::string& fixtureName, const std::string& fileId = "s2") {
  return parse837(fixture(fixtureName), fixtureName, {fileId});
}

// An 837 without an envelope, segments ending in "~".
SubmissionFile readSegments(const std::vector<std::string>& segments) {
  // {"ST*837*1", "CLM*A*1"} becomes "ST*837*1~CLM*A*1~". No ISA declares the separators, so the
  // parser has to manage without one.
  std::string text;
  for (const auto& s : segments) text += s + "~";
  return parse837(text, "inline.837", {"s1"});
}

// Keeps the file's claim order, so one comparison checks count, order and identity before a test
// indexes into claims.
std::vector<std::string> pcns(const SubmissionFile& file) {
  std::vector<std::string> out;
  for (const auto& c : file.claims) out.push_back(c.pcn);
  return out;
}

// Parts left out are empty strings and are compared too: name("DOE", "JANE") does not match if the
// subscriber's id lingers on a dependant.
PersonName name(std::string last, std::string first, std::string middle = "",
                std::string qualifier = "", std::string id = "") {
  return PersonName{std::move(last), std::move(first), std::move(middle), std::move(qualifier),
                    std::move(id)};
}

// Several holders pass one text around; after each copy, move or new assignment the others must
// still read what they held.
TEST(SharedText, CopiesAssignmentsAndMovesKeepEachHolderText) {
  SharedText a(std::string_view("A PAYER NAME LONGER THAN ANY INLINE TEXT"));
  SharedText b = a;
  SharedText c("OTHER");
  c = b;
  // Assignment onto itself must keep the text. The cast avoids the warning compilers can give for
  // a plain c = c.
  c = static_cast<const SharedText&>(c);
  EXPECT_EQ(c, a);
  EXPECT_EQ(c.view(), "A PAYER NAME LONGER THAN ANY INLINE TEXT");
  // The move empties b, while a and c go on reading the same text.
  SharedText d(std::move(b));
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b, "");
  // A new text in a must not reach c or d, which still hold the old one.
  a = SharedText("NEW");
  EXPECT_EQ(a, "NEW");
  EXPECT_EQ(d, c);
  // A move onto itself keeps the text as well; letting go of the target's text before taking the
  // source's would lose it.
  d = std::move(d);
  EXPECT_EQ(d.str(), "A PAYER NAME LONGER THAN ANY INLINE TEXT");
  EXPECT_TRUE(SharedText("").empty());
  EXPECT_EQ(SharedText("AB") <=> std::string_view("AC"), std::strong_ordering::less);
}

TEST(Parse837, ProfessionalClaimsWithTheirLines) {
  SubmissionFile file = read("professional.edi");
  EXPECT_EQ(file.id, "s2");
  EXPECT_EQ(file.name, "professional.edi");
  EXPECT_EQ(file.kind, "837P");
  // ASSERT ends the test on a wrong count, because the code below indexes claims 0 to 3 directly.
  ASSERT_EQ(pcns(file), (std::vector<std::string>{"PCN1", "PCN2", "PCN3", "PCN4"}));

  const SubmittedClaim& first = file.claims[0];
  EXPECT_EQ(first.id, "s2:c0");
  EXPECT_EQ(first.source, "837P");
  EXPECT_EQ(first.sourceFile, "professional.edi");
  EXPECT_EQ(first.charge, 125000);  // "1,250.00"
  EXPECT_EQ(first.submittedDate, "2024-03-10");
  // The other payer of the coordination-of-benefits loop is not the payer.
  EXPECT_EQ(first.payerName, "ACME HEALTH");
  EXPECT_EQ(first.payerId, "ACME1");
  EXPECT_EQ(first.patient, name("DOE", "JOHN", "Q", "MI", "W123"));
  EXPECT_EQ(first.billingNpi, "1234567893");
  EXPECT_EQ(first.billingTin, "111222333");
  // The bill type ends in the frequency: "111" goes with "1" here, "117" with "7" on the next
  // claim.
  EXPECT_EQ(first.billType, "111");
  EXPECT_EQ(first.frequency, "1");
  EXPECT_EQ(first.gsControl, "101");
  EXPECT_EQ(first.stControl, "0001");
  EXPECT_EQ(first.originalIcn, std::nullopt);
  // No claim-level date: the earliest line date, which the undated line takes.
  EXPECT_EQ(first.serviceDate, "2024-03-01");
  ASSERT_EQ(first.lines.size(), 3u);
  // The last three values are the line's control number, revenue code and tooth. The charge 10000
  // is 100.00 in cents.
  EXPECT_EQ(
      first.lines[0],
      (SubmittedLine{"99213", {"25", "59"}, 10000, "1", "2024-03-05", "LINE1", "", std::nullopt}));
  EXPECT_EQ(first.lines[1],
            (SubmittedLine{"85025", {}, 2500, "1", "2024-03-01", "", "", std::nullopt}));
  // An unreadable line charge is 0 and raises nothing.
  EXPECT_EQ(first.lines[2],
            (SubmittedLine{"36415", {}, 0, "1", "2024-03-01", "", "", std::nullopt}));

  const SubmittedClaim& second = file.claims[1];
  EXPECT_EQ(second.id, "s2:c1");
  // An unreadable CLM02 leaves the charge at 0 and keeps the claim; the BAD_AMOUNT issue checked
  // at the end of this test tells it from a true zero.
  EXPECT_EQ(second.charge, 0);
  EXPECT_EQ(second.billType, "117");
  EXPECT_EQ(second.frequency, "7");
  EXPECT_EQ(second.originalIcn, "ICN777");
  EXPECT_EQ(second.serviceDate, "2024-03-01");              // first date of the claim-level range
  EXPECT_EQ(second.lines.at(0).serviceDate, "2024-03-02");  // keeps its own
  // The other subscriber named inside the first claim does not become the
  // patient of the next claim under the same subscriber.
  EXPECT_EQ(second.patient, name("DOE", "JOHN", "Q", "MI", "W123"));
  EXPECT_EQ(second.payerName, "ACME HEALTH");
  EXPECT_EQ(second.billingTin, "111222333");

  EXPECT_EQ(file.claims[2].patient, name("DOE", "JANE"));  // the dependant after HL*23
  // The next subscriber level forgets the dependant.
  const SubmittedClaim& fourth = file.claims[3];
  EXPECT_EQ(fourth.patient, name("ROE", "RICHARD", "", "MI", "W456"));
  // A bill type with no value is absent, while the frequency is a plain string and stays empty.
  EXPECT_EQ(fourth.billType, std::nullopt);
  EXPECT_EQ(fourth.frequency, "");
  EXPECT_EQ(fourth.serviceDate, "");

  ASSERT_EQ(file.issues.size(), 1u);
  // 25 is a segment position in the fixture, so segments inserted before it change the number.
  EXPECT_EQ(file.issues[0],
            makeIssue(Severity::error, "BAD_AMOUNT", "CLM02 not numeric for PCN2", 25));
}

TEST(Parse837, InstitutionalClaim) {
  SubmissionFile file = read("institutional.edi");
  EXPECT_EQ(file.kind, "837I");
  ASSERT_EQ(file.claims.size(), 1u);
  const SubmittedClaim& claim = file.claims[0];
  EXPECT_EQ(claim.source, "837I");
  EXPECT_EQ(claim.billType, "131");
  EXPECT_EQ(claim.gsControl, "202");
  EXPECT_EQ(claim.billingTin, "999888777");
  // The statement period comes first and wins over the later DTP*472.
  EXPECT_EQ(claim.serviceDate, "2024-03-01");
  ASSERT_EQ(claim.lines.size(), 2u);
  // The revenue code keeps its own field beside the procedure. This line has its own date, while
  // the next one is expected with the claim's 2024-03-01.
  EXPECT_EQ(claim.lines[0],
            (SubmittedLine{"99284", {}, 50000, "1", "2024-03-02", "", "0450", std::nullopt}));
  // Without SV202 the revenue code stands in for the procedure.
  EXPECT_EQ(claim.lines[1],
            (SubmittedLine{"0250", {}, 2000, "1", "2024-03-01", "", "0250", std::nullopt}));
  EXPECT_TRUE(file.issues.empty());
}

TEST(Parse837, DentalClaimFromTheGroupVersion) {
  SubmissionFile file = read("dental.edi");
  EXPECT_EQ(file.kind, "837D");
  ASSERT_EQ(file.claims.size(), 1u);
  const SubmittedClaim& claim = file.claims[0];
  EXPECT_EQ(claim.source, "837D");
  ASSERT_EQ(claim.lines.size(), 2u);
  EXPECT_EQ(claim.lines[0], (SubmittedLine{"D2391", {}, 15000, "1", "2024-03-04", "", "", "14"}));
  // An empty TOO02 gives no tooth.
  EXPECT_EQ(claim.lines[1],
            (SubmittedLine{"D0120", {}, 4000, "1", "2024-03-04", "", "", std::nullopt}));
}

TEST(Parse837, TransactionsOtherSetsAndAMissingSe) {
  SubmissionFile file = read("mixed.edi", "s7");
  // The CLM inside the 999 is never read; the transaction without SE ends at
  // the next ST and that one is still read.
  ASSERT_EQ(pcns(file), (std::vector<std::string>{"M1", "M2", "M3", "M4"}));
  // One list per property, filled in claim order, so a mismatch shows the whole column and where a
  // value carried over from one transaction to the next.
  std::vector<std::string> ids, sources, st, patients, payers;
  for (const auto& c : file.claims) {
    ids.push_back(c.id);
    sources.push_back(c.source);
    // An absent control number becomes "-", which matches none of the expected numbers.
    st.push_back(c.stControl.value_or("-"));
    patients.push_back(c.patient.last);
    payers.push_back(c.payerName);
    // The group control stays the same across the transactions, unlike the patient and payer,
    // which start afresh at each ST.
    EXPECT_EQ(c.gsControl, "404");
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"s7:c0", "s7:c1", "s7:c2", "s7:c3"}));
  // Lines of another type override the version for the rest of the transaction.
  EXPECT_EQ(sources, (std::vector<std::string>{"837I", "837I", "837P", "837P"}));
  EXPECT_EQ(st, (std::vector<std::string>{"0001", "0001", "0003", "0004"}));
  // Everything a transaction collected starts again in the next one.
  EXPECT_EQ(patients, (std::vector<std::string>{"GREEN", "GREEN", "WHITE", ""}));
  EXPECT_EQ(payers, (std::vector<std::string>{"ACME HEALTH", "ACME HEALTH", "", ""}));
  EXPECT_EQ(file.kind, "837P");  // the variant set last
  // The transaction without its SE is kept, and said to be cut off.
  ASSERT_EQ(file.issues.size(), 1u);
  EXPECT_EQ(file.issues[0].code, "TRUNCATED");
}

TEST(Parse837, KindFollowsTheLastServiceSegment) {
  // X222A1 is the professional version, yet the SV2 makes the file institutional. The SV2 comes
  // after the CLM, so the source of a claim already begun has to change with it.
  SubmissionFile file =
      readSegments({"ST*837*1*005010X222A1", "CLM*A*1", "SV2*0300*HC:80053*1", "SE*3*1"});
  EXPECT_EQ(file.kind, "837I");
  EXPECT_EQ(file.claims.at(0).source, "837I");
  // A service segment outside a claim is ignored and changes nothing.
  file = readSegments({"ST*837*1*005010X223A2", "SV1*HC:99213*1", "CLM*A*1", "SE*3*1"});
  EXPECT_EQ(file.kind, "837I");
  // The SV1 ahead of the CLM is dropped, not saved for the claim that follows.
  EXPECT_TRUE(file.claims.at(0).lines.empty());
}

TEST(Parse837, ClaimLevelDetails) {
  struct Case {
    std::string name;
    std::vector<std::string> segments;
    std::string expectServiceDate;
    // One date per service line, in file order; empty when the claim has no lines.
    std::vector<std::string> expectLineDates;
  };
  // In the first row the claim-level 2024-03-10 stands although a line has its own date, and the
  // undated second line takes it. Without a claim-level date the earliest line date is used: of
  // 9999-12-31, 0100-01-05 and 1799-12-31 that is 0100-01-05, which the fourth line then inherits.
  // In the last row only the final DTP gives a date, once the spaces around 20240303 are ignored.
  const Case cases[] = {
      {"claim-level date kept, lines keep theirs",
       {"CLM*A*1", "DTP*472*D8*20240310", "SV1*HC:1*1", "DTP*472*D8*20240311", "SV1*HC:2*1"},
       "2024-03-10",
       {"2024-03-11", "2024-03-10"}},
      {"first claim-level date wins",
       {"CLM*A*1", "DTP*435*D8*20240309", "DTP*472*D8*20240310"},
       "2024-03-09",
       {}},
      {"range gives its first date",
       {"CLM*A*1", "DTP*472*RD8*20240301-20240305"},
       "2024-03-01",
       {}},
      {"six-digit range",
       {"CLM*A*1", "SV1*HC:1*1", "DTP*472*RD6*240301-240305"},
       "2024-03-01",
       {"2024-03-01"}},
      {"invalid first date leaves room for the next",
       {"CLM*A*1", "DTP*472*D8*20240230", "DTP*472*D8*20240302"},
       "2024-03-02",
       {}},
      {"line date after a claim-level 434 goes to the line",
       {"CLM*A*1", "SV2*0300**1", "DTP*434*RD8*20240301-20240302", "DTP*472*D8*20240305"},
       "2024-03-01",
       {"2024-03-05"}},
      {"a leap day, and the 29th of February of another year is no date",
       {"CLM*A*1", "SV1*HC:1*1", "DTP*472*D8*20230229", "SV1*HC:2*1", "DTP*472*D8*20240229"},
       "2024-02-29",
       {"2024-02-29", "2024-02-29"}},
      {"dates of years long past or far ahead are kept as read, and ordered so",
       {"CLM*A*1", "SV1*HC:1*1", "DTP*472*D8*99991231", "SV1*HC:2*1", "DTP*472*D8*01000105",
        "SV1*HC:3*1", "DTP*472*D8*17991231", "SV1*HC:4*1"},
       "0100-01-05",
       {"9999-12-31", "0100-01-05", "1799-12-31", "0100-01-05"}},
      {"years before 100, months and days out of range, and letters are no dates",
       {"CLM*A*1", "DTP*472*D8*00991231", "DTP*472*D8*20241301", "DTP*472*D8*20240100",
        "DTP*472*D8*20240132", "DTP*472*D8*2024031A", "DTP*472*D8* 20240303 "},
       "2024-03-03",
       {}},
  };
  for (const Case& c : cases) {
    // No SE closes the set, so the dates must also be settled when the text simply ends. Issues
    // are not checked here.
    std::vector<std::string> segments = {"ST*837*1"};
    segments.insert(segments.end(), c.segments.begin(), c.segments.end());
    SubmissionFile file = readSegments(segments);
    // A failure here ends the whole test, not just the row, since the lines below need claim 0.
    ASSERT_EQ(file.claims.size(), 1u) << c.name;
    EXPECT_EQ(file.claims[0].serviceDate, c.expectServiceDate) << c.name;
    std::vector<std::string> lineDates;
    for (const auto& line : file.claims[0].lines) lineDates.push_back(line.serviceDate);
    EXPECT_EQ(lineDates, c.expectLineDates) << c.name;
  }
}

TEST(Parse837, ReferencesAndNamesInTheirPlaces) {
  // The same REF or NM1 means something different at the provider level, at the subscriber level,
  // inside a claim and after a service line. Claim B brings no details of its own, so its fields
  // show what carries over from the levels above claim A.
  SubmissionFile file = readSegments({
      "ST*837*1",
      "HL*1**20*1",
      "REF*EI*TIN1",
      "NM1*PR*2*PAYER A*****PI*PA",
      "HL*2*1*22*0",
      "REF*EI*NOT-A-TIN",  // only at the billing-provider level
      "NM1*IL*1*SUB*ONE",
      "CLM*A*1",
      "REF*F8*ICN1",
      "NM1*PR*2*PAYER B*****PI*PB",  // inside a claim: another payer's
      "NM1*QC*1*STRANGER*X",         // inside a claim: never the patient
      "REF*EI*INSIDE",
      "SV1*HC:99213*1",
      "REF*F8*LINE-LEVEL",  // after a line: not the claim's
      "REF*6R*CTRL1",
      "REF*6R*CTRL2",
      "CLM*B*1",
      "SE*16*1",
  });
  ASSERT_EQ(file.claims.size(), 2u);
  EXPECT_EQ(file.claims[0].billingTin, "TIN1");
  // REF*F8 is the claim's when it stands before the first service line; the later LINE-LEVEL value
  // must not replace ICN1.
  EXPECT_EQ(file.claims[0].originalIcn, "ICN1");
  // Of two REF*6R on the same line, the later one wins.
  EXPECT_EQ(file.claims[0].lines.at(0).controlNumber, "CTRL2");
  // PAYER B and STRANGER were named inside claim A, so claim B still has the payer and patient of
  // the levels above it.
  EXPECT_EQ(file.claims[1].payerName, "PAYER A");
  EXPECT_EQ(file.claims[1].payerId, "PA");
  EXPECT_EQ(file.claims[1].patient, name("SUB", "ONE"));
  EXPECT_EQ(file.claims[1].billingTin, "TIN1");
  // ICN1 belongs to claim A and is forgotten at the next CLM.
  EXPECT_EQ(file.claims[1].originalIcn, std::nullopt);
  // Without a GS the group control is absent; an empty ST02 too.
  EXPECT_EQ(file.claims[1].gsControl, std::nullopt);
  EXPECT_EQ(file.claims[1].stControl, "1");
  file = readSegments({"ST*837*", "CLM*A*", "SE*3*"});
  EXPECT_EQ(file.claims.at(0).stControl, std::nullopt);
  EXPECT_EQ(file.claims[0].charge, 0);  // an empty CLM02 is 0 without an issue
  EXPECT_TRUE(file.issues.empty());
}

TEST(Parse837, NoClaimsWarning) {
  SubmissionFile file = read("no_claims.edi");
  EXPECT_TRUE(file.claims.empty());
  ASSERT_EQ(file.issues.size(), 1u);
  // Built without a segment position, since the warning concerns the file as a whole.
  EXPECT_EQ(file.issues[0],
            makeIssue(Severity::warning, "NO_CLAIMS", "No CLM segments found in 837 file."));
}

TEST(Parse837, FatalTexts) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The first two rows have transaction sets but no 837: neither the 837 named in AK2 nor a CLM
  // inside an 835 counts as one. The third row has no X12 header at all, and the fourth has a
  // group without an ST.
  const Case cases[] = {
      {"ST*999*0001~AK1*HC*1~AK2*837*0001~IK5*A~AK9*A*1*1*1~SE*6*0001~",
       "Not an 837 file (ST01 must be 837)."},
      {"ST*835*1~CLM*A*1~SE*3*1~", "Not an 837 file (ST01 must be 837)."},
      {"hello, world", "This file does not look like X12 EDI (no ISA/GS/ST header found)."},
      {"GS*HC*1~GE*1*1~", "No ST transaction set found in file."},
  };
  for (const Case& c : cases) {
    // Compares the wording of the error, so a text rejected for the wrong reason fails too.
    EXPECT_EQ(testing_support::fatalMessage([&] { parse837(c.text, "bad.txt", {"s1"}); }),
              c.message)
        << c.text;
  }
}

TEST(Parse837, RealWorldSpellingsKeepEveryClaim) {
  struct Case {
    std::string fixtureName;
    std::string firstProcedure;
    std::vector<std::string> firstModifiers;
  };
  const Case cases[] = {
      {"variant_lf.edi", "99213", {"25"}},
      {"variant_crlf.edi", "99213", {"25"}},
      {"variant_pipe.edi", "99213", {"25"}},
      {"variant_caret.edi", "99213", {"25"}},
      // Composites are cut strictly at the declared separator; the claims and
      // their amounts survive a file whose composites use another one.
      {"variant_component_mismatch.edi", "", {}},
  };
  // Each row must give the same amounts, dates and counts, so a new fixture has to carry claims V1
  // and V2 with these values and differ only in spelling.
  for (const Case& c : cases) {
    SubmissionFile file = read(c.fixtureName);
    ASSERT_EQ(pcns(file), (std::vector<std::string>{"V1", "V2"})) << c.fixtureName;
    EXPECT_EQ(file.claims[0].charge, 10000) << c.fixtureName;
    EXPECT_EQ(file.claims[0].patient.last, "DOE") << c.fixtureName;
    EXPECT_EQ(file.claims[0].billType, "111") << c.fixtureName;
    ASSERT_EQ(file.claims[0].lines.size(), 2u) << c.fixtureName;
    // Empty for the mismatch fixture, whose composites are not cut, while the charge, an element
    // of its own, still reads 6000.
    EXPECT_EQ(file.claims[0].lines[0].procedure, c.firstProcedure) << c.fixtureName;
    EXPECT_EQ(file.claims[0].lines[0].modifiers, c.firstModifiers) << c.fixtureName;
    EXPECT_EQ(file.claims[0].lines[0].charge, 6000) << c.fixtureName;
    EXPECT_EQ(file.claims[0].lines[0].serviceDate, "2024-03-05") << c.fixtureName;
    EXPECT_EQ(file.claims[1].charge, 500) << c.fixtureName;
    EXPECT_EQ(file.claims[1].lines.size(), 1u) << c.fixtureName;
    EXPECT_TRUE(file.issues.empty()) << c.fixtureName;
  }
}

TEST(Parse837, InterchangesBackToBack) {
  SubmissionFile file = read("variant_two_interchanges.edi");
  ASSERT_EQ(pcns(file), (std::vector<std::string>{"V1", "V2", "W1", "W2"}));
  EXPECT_EQ(file.claims[1].gsControl, "101");
  EXPECT_EQ(file.claims[2].gsControl, "102");
  // Claim numbers run on across interchanges instead of starting again at c0, which keeps ids
  // distinct within the file.
  EXPECT_EQ(file.claims[3].id, "s2:c3");
}

// Damaged and hostile claim files: each case says what the reader must make
// of it; the good claim beside the bad one always reads unchanged.
TEST(Parse837, HostileInput) {
  struct Case {
    std::string name;
    std::string text;
    // Compared whole and in order, so an extra issue fails the case just as a missing one does.
    std::vector<std::string> codes;
    // Holds what is particular to the case; the loop calls it after its own checks on claim G1 and
    // skips it when empty.
    std::function<void(const SubmissionFile&)> check;
  };
  const std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240310*1200*^*00501*"
      "000000001*0*P*:~GS*HC*S*R*20240310*1200*101*X*005010X222A1~";
  // Six segments. The BHT with its "~" is exactly 32 characters long, and the bad-date case cuts
  // it off with head.substr(32) to put in its own. A change to the BHT's length must be carried
  // over there.
  const std::string head =
      "BHT*0019*00*B1*20240310*1200*CH~HL*1**20*1~NM1*85*2*CLINIC*****XX*1~"
      "HL*2*1*22*0~NM1*IL*1*DOE*JOHN****MI*W1~NM1*PR*2*ACME*****PI*A1~";
  // Each case must contain this transaction, because the loop looks for G1. Straight after isa,
  // whose ISA and GS are segments 0 and 1, the ST is 2, head fills 3 to 8, the CLM is 9 and the SE
  // 12. What follows begins at 13, the position two of the cases expect.
  const std::string good =
      "ST*837*0009*005010X222A1~" + head +
      "CLM*G1*40***11:B:1~SV1*HC:99213*40*UN*1~DTP*472*D8*20240305~SE*10*0009~";
  const Case cases[] = {
      {"a drug line's description is not a modifier",
       isa + "ST*837*0001*005010X222A1~" + head +
           "CLM*D1*10***11:B:1~SV1*HC:J3490:JW:::::Sod Chl 0.9%see NDC#*10*UN*1~"
           "SV2*0250*HC:J3490:::::Desc*5*UN*1~SE*10*0001~" +
           good + "GE*2*101~IEA*1*000000001~",
       {},
       [](const SubmissionFile& f) {
         // Modifiers end before the seventh component. In the SV1, JW is the third and the
         // description the eighth; in the SV2, "Desc" is the seventh, after four empty places.
         const SubmittedClaim& c = f.claims.at(0);
         EXPECT_EQ(c.lines.at(0).procedure, "J3490");
         EXPECT_EQ(c.lines.at(0).modifiers, (std::vector<std::string>{"JW"}));
         EXPECT_TRUE(c.lines.at(1).modifiers.empty());
       }},
      {"a transaction cut off inside a claim",
       isa + good + "ST*837*0002*005010X222A1~" + head + "CLM*T1*30***11:B:1~SV1*HC:992",
       {"TRUNCATED"},
       [](const SubmissionFile& f) {
         const Issue& issue = f.issues.at(0);
         EXPECT_EQ(issue.severity, Severity::error);
         EXPECT_EQ(issue.message,
                   "Transaction ST*837*0002 has no matching SE segment. The file appears "
                   "truncated.");
         EXPECT_EQ(issue.segmentIndex, 13);  // the second ST
         EXPECT_TRUE(issue.hint.has_value());
         // The claim begun before the cut is kept, although its SV1 breaks off without a
         // terminator.
         EXPECT_EQ(f.claims.back().pcn, "T1");
       }},
      {"a service line before any claim",
       isa + "ST*837*0001*005010X222A1~" + head + "SV1*HC:99213*10*UN*1~SV1*HC:99214*10*UN*1~" +
           "CLM*O1*10***11:B:1~SV1*HC:99212*10*UN*1~SE*10*0001~" + good,
       {"OUTSIDE_CLAIM"},
       [](const SubmissionFile& f) {
         // Two SV1 segments stand before the CLM, at 9 and 10, but a single issue is raised, at
         // the first. Neither line is handed to claim O1.
         EXPECT_EQ(
             f.issues[0].message,
             "SV1 segment outside any claim (no CLM before it) was ignored, with its charge.");
         EXPECT_EQ(f.issues[0].segmentIndex, 9);
         EXPECT_EQ(f.claims.at(0).lines.size(), 1u);
       }},
      {"dates that are no calendar dates",
       isa + "ST*837*0001*005010X222A1~BHT*0019*00*B1*20241399*1200*CH~" + head.substr(32) +
           "CLM*D1*10***11:B:1~SV1*HC:99213*10*UN*1~DTP*472*D8*20240230~SE*10*0001~" + good,
       {"BAD_DATE", "BAD_DATE"},
       [](const SubmissionFile& f) {
         // Issues come in file order and quote the date as written. The claim stays, with both
         // dates left empty.
         EXPECT_EQ(f.issues[0].message,
                   "BHT04 (creation date \"20241399\") is not a valid calendar date.");
         EXPECT_EQ(f.issues[1].message,
                   "DTP03 (service date \"20240230\") is not a valid calendar date.");
         EXPECT_EQ(f.claims.at(0).serviceDate, "");
         EXPECT_EQ(f.claims.at(0).submittedDate, "");
       }},
      {"a 999 without SE before the 837: the 837 is still read",
       isa + "ST*999*0001~AK1*HC*101~AK2*837*0001~" + good + "GE*2*101~IEA*1*000000001~",
       {"NO_SE"},
       [](const SubmissionFile& f) {
         // With no SE to mark its end, the 999 is left at the next ST. An 837 follows, so this is
         // an issue and not the fatal error for a file that has none.
         EXPECT_EQ(f.issues[0].message,
                   "Skipped transaction set 999 (not an 837), which has no SE segment; reading "
                   "went on after it.");
         EXPECT_EQ(f.claims.size(), 1u);
       }},
      {"a claim after SE, outside any transaction set",
       isa + good + "CLM*X1*10***11:B:1~SV1*HC:99213*10*UN*1~GE*1*101~IEA*1*000000001~",
       {"OUTSIDE_TRANSACTION"},
       [](const SubmissionFile& f) {
         // The stray CLM at 13 and the SV1 after it raise one issue between them, and X1 does not
         // become a claim.
         EXPECT_EQ(f.issues[0].segmentIndex, 13);
         EXPECT_EQ(f.claims.size(), 1u);
       }},
      {"a second interchange after a missing IEA, with separators of its own",
       isa + good + "GE*1*101~" +
           [&] {
             std::string text = isa + "ST*837*0002*005010X222A1~" + head +
                                "CLM*S2*10***11:B:1~SV1*HC:99212*10*UN*1~SE*10*0002~GE*1*101~"
                                "IEA*1*000000001~";
             // Rewrites the ISA along with the rest, so the header itself shows "|". The parser
             // must take up the new separator here although no IEA closed the interchange before.
             for (char& ch : text) ch = ch == '*' ? '|' : ch;
             return text;
           }(),
       {"MISSING_IEA"},
       [](const SubmissionFile& f) {
         ASSERT_EQ(f.claims.size(), 2u);
         EXPECT_EQ(f.claims[1].pcn, "S2");
       }},
      {"a second interchange with separators of its own",
       isa + "ST*837*0001*005010X222A1~" + head +
           "CLM*S1*10***11:B:1~SV1*HC:99212:25*10*UN*1~SE*10*0001~GE*1*101~IEA*1*000000001~\n" +
           [&] {
             std::string text = isa + good + "GE*1*101~IEA*1*000000001~";
             // All three separators change at once, and the segment terminator becomes a line
             // feed.
             for (char& ch : text) ch = ch == '*' ? '|' : ch == ':' ? '>' : ch == '~' ? '\n' : ch;
             return text;
           }(),
       {},
       [](const SubmissionFile& f) {
         ASSERT_EQ(f.claims.size(), 2u);
         EXPECT_EQ(f.claims[0].lines.at(0).modifiers, (std::vector<std::string>{"25"}));
         // "11>B>1" gives "111", its first and third parts joined, only if ">" was taken up from
         // the second ISA.
         EXPECT_EQ(f.claims[1].billType, "111");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubmissionFile file = parse837(c.text, "hostile.837", {"s1"});
    std::vector<std::string> found;
    for (const Issue& i : file.issues) found.push_back(i.code);
    // EXPECT, so claim G1 is still examined when the issue list differs.
    EXPECT_EQ(found, c.codes);
    // The good claim reads in full wherever it stands.
    auto good = std::find_if(file.claims.begin(), file.claims.end(),
                             [](const SubmittedClaim& claim) { return claim.pcn == "G1"; });
    ASSERT_NE(good, file.claims.end());
    // This is claim G1, whatever its place in the list.
    const SubmittedClaim& last = *good;
    EXPECT_EQ(last.charge, 4000);
    ASSERT_EQ(last.lines.size(), 1u);
    EXPECT_EQ(last.lines[0].procedure, "99213");
    EXPECT_EQ(last.serviceDate, "2024-03-05");
    if (c.check) c.check(file);
  }
}

TEST(Parse837, JsonForm) {
  SubmissionFile file = read("dental.edi", "s4");
  nlohmann::json j = file;
  EXPECT_EQ(j["id"], "s4");
  EXPECT_EQ(j["kind"], "837D");
  // On a const json, operator[] must not be given a missing key, so fields that may be absent are
  // tested with contains.
  const nlohmann::json& claim = j["claims"][0];
  EXPECT_EQ(claim["charge"], 15000);
  // The JSON library treats 15000 and 15000.0 as equal, so the number's type needs a check of its
  // own.
  EXPECT_TRUE(claim["charge"].is_number_integer());
  EXPECT_EQ(claim["billType"], "111");
  EXPECT_FALSE(claim.contains("originalIcn"));
  EXPECT_EQ(claim["patient"]["last"], "BROWN");
  EXPECT_EQ(claim["lines"][0]["tooth"], "14");
  EXPECT_FALSE(claim["lines"][1].contains("tooth"));
  EXPECT_EQ(claim["lines"][1]["modifiers"], nlohmann::json::array());

  // The page's text carries the same values; quotes, control characters and
  // bytes that are not UTF-8 come out escaped or replaced, never as bad JSON.
  EXPECT_EQ(nlohmann::json::parse(submissionFileJson(file)), j);
  // The claim number holds a quote, a backslash, byte 0x01 and byte 0xFF. The parse on the next
  // line throws on a raw control character or invalid UTF-8, so getting past it is part of the
  // check.
  SubmissionFile odd = parse837("ST*837*1~CLM*A\"\\\x01\xFF*1~", "odd\"name", {"s1"});
  nlohmann::json oddJson = nlohmann::json::parse(submissionFileJson(odd));
  EXPECT_EQ(oddJson["name"], "odd\"name");
  // The 0xFF comes back as U+FFFD, bytes EF BF BD; the other characters return unchanged.
  EXPECT_EQ(oddJson["claims"][0]["pcn"], "A\"\\\x01\xEF\xBF\xBD");

  nlohmann::json bare = readSegments({"ST*837*", "CLM*A*"}).claims[0];
  // Optional fields without a value leave out their key instead of writing null, while the plain
  // strings below keep theirs with an empty value.
  for (const char* absent : {"billType", "gsControl", "stControl", "originalIcn"})
    EXPECT_FALSE(bare.contains(absent)) << absent;
  EXPECT_EQ(bare["frequency"], "");
  EXPECT_EQ(bare["serviceDate"], "");
}

}  // namespace
}  // namespace quorvial::readers
