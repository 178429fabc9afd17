/*
 * Checks how parseAck turns 277CA and 999 acknowledgements into claims, batches and issues. Input
 * comes either from fixture files through read, or from inline segments through readSegments,
 * which claimOf wraps to examine the statuses of a single claim. Expected values are mostly whole
 * records or tables of cases, so an unexpected extra field, message or issue fails as well as a
 * missing one. The later tests cover routing by the first ST, damaged input, the code tables and
 * the JSON form.
 */
#include "core/readers/ack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "core/readers/json.hpp"
#include "core/readers/tests/support.hpp"

namespace quorvial::readers {
namespace {

std::string fixture(const std::string& name) {
  return testing_support::readerFixture("ack", name);
}

// The file id becomes the prefix of the record ids, which is why fixtures read without an explicit
// id give "a3:k0" for claims and "a3:b0" for batches.
AckFile read(const std::string& fixtureName, const std::string& fileId = "a3") {
  return parseAck(fixture(fixtureName), fixtureName, {fileId});
}

// An acknowledgement without an envelope, segments ending in "~".
AckFile readSegments(const std::vector<std::string>& segments) {
  // With no ISA to declare separators, these texts rely on the reader's handling of bare ST input
  // with "*" between elements and ":" inside them.
  std::string text;
  for (const auto& s : segments) text += s + "~";
  return parseAck(text, "inline.ack", {"a1"});
}

// One claim acknowledgement of a 277CA made of these segments after its HL*PT.
ClaimAck claimOf(const std::vector<std::string>& afterPt) {
  // The levels run payer (20), receiver (21), provider (19), patient (PT). TRN02 is filled because
  // a claim without it is skipped, and then there would be no claim to look at.
  std::vector<std::string> segments = {"ST*277*1",    "HL*1**20*1", "HL*2*1*21*1",
                                       "HL*3*2*19*1", "HL*4*3*PT",  "TRN*2*PCN"};
  segments.insert(segments.end(), afterPt.begin(), afterPt.end());
  segments.push_back("SE*9*1");
  AckFile file = readSegments(segments);
  // ASSERT_EQ cannot be used in a function that returns a value, so the count is only expected
  // here and the next line guards the index. A wrong count then yields an empty record whose
  // comparisons fail, not a read past the end.
  EXPECT_EQ(file.claims.size(), 1u);
  return file.claims.empty() ? ClaimAck{} : file.claims[0];
}

TEST(Parse277ca, ClaimAcknowledgementsInFileOrder) {
  AckFile file = read("277ca_claims.edi");
  EXPECT_EQ(file.id, "a3");
  EXPECT_EQ(file.name, "277ca_claims.edi");
  EXPECT_EQ(file.kind, "277CA");
  ASSERT_EQ(file.claims.size(), 6u);

  // The first claim is compared as a whole record, so fields not set here, such as entity and
  // messages, must have kept their defaults. Charges are in cents: 10000 is 100.00.
  ClaimAck accepted;
  accepted.id = "a3:k0";
  accepted.fileName = "277ca_claims.edi";
  accepted.pcn = "PCN1";
  accepted.payerName = "ACME HEALTH";
  accepted.payerId = "ACME1";
  accepted.providerNpi = "1234567893";
  accepted.providerTin = "111222333";
  accepted.patient = {"DOE", "JOHN"};
  accepted.category = "A2";
  accepted.statusCode = "20";
  accepted.level = "accepted";
  accepted.statusDate = "2024-03-13";
  accepted.charge = 10000;
  accepted.payerClaimNumber = "PAYERCLM1";
  accepted.clearinghouseTrace = "CHTRACE1";
  accepted.serviceDate = "2024-03-05";
  accepted.segmentIndex = 21;
  EXPECT_EQ(file.claims[0], accepted);

  // The table initializes these members by position, so their order must match the rows. A charge
  // of nullopt means that no amount could be read, which differs from an amount of zero.
  struct Expect {
    std::string id, pcn, category, statusCode, entity, level, statusDate;
    std::optional<money::Cents> charge;
    std::vector<std::string> messages;
    int segmentIndex;
  };
  const Expect expected[] = {
      // A later rejection wins, with its date; the charge stays the first's.
      {"a3:k1", "PCN2", "A7", "562", "85", "rejected", "2024-03-14", 20000, {}, 28},
      // A rejection is not replaced by a later one.
      {"a3:k2", "PCN3", "A7", "33", "", "rejected", "2024-03-13", 5000, {}, 33},
      // A rejected STC10 turns an acceptance into a rejection.
      {"a3:k3",
       "PCN4",
       "A7",
       "33",
       "",
       "rejected",
       "2024-03-13",
       7500,
       {"Also A7:33", "Subscriber ID invalid"},
       38},
      // Statuses after the service line speak of the line, not the claim.
      {"a3:k4",
       "PCN5",
       "A2",
       "20",
       "",
       "accepted",
       "2024-03-13",
       8000,
       {"Line rejected (A7:33): Procedure code invalid", "Line rejected (A6)"},
       42},
      // The claim without TRN*2 takes no number; a non-numeric STC04 is none.
      {"a3:k5", "PCN6", "A4", "", "", "rejected", "2024-03-13", std::nullopt, {}, 55},
  };
  // Claim 0 was compared above, so row k belongs to claim k + 1: the five rows cover claims 1 to
  // 5.
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const ClaimAck& got = file.claims[k + 1];
    const Expect& e = expected[k];
    EXPECT_EQ(got.id, e.id);
    EXPECT_EQ(got.pcn, e.pcn) << e.id;
    EXPECT_EQ(got.category, e.category) << e.id;
    EXPECT_EQ(got.statusCode, e.statusCode) << e.id;
    EXPECT_EQ(got.entity, e.entity) << e.id;
    EXPECT_EQ(got.level, e.level) << e.id;
    EXPECT_EQ(got.statusDate, e.statusDate) << e.id;
    EXPECT_EQ(got.charge, e.charge) << e.id;
    EXPECT_EQ(got.messages, e.messages) << e.id;
    EXPECT_EQ(got.segmentIndex, e.segmentIndex) << e.id;
    EXPECT_EQ(got.payerName, "ACME HEALTH") << e.id;
  }
  // After SVC the claim's references and dates are the line's, not kept.
  EXPECT_EQ(file.claims[4].payerClaimNumber, "");
  // This is the claim with the two line rejections. Its empty date shows that a service line's
  // date does not stand in for the claim's.
  EXPECT_EQ(file.claims[4].serviceDate, "");

  // With claims taken, only rejected batches remain; numbering counts all.
  ASSERT_EQ(file.batches.size(), 1u);
  // The only batch left sits at index 0 but is named b1, because the one before it was numbered
  // and then dropped.
  BatchAck batch = file.batches[0];
  // For a 277CA the gsControl place holds the batch trace and the stControl place the category and
  // status. The message joins category text, entity, claim count and amount with a middle dot.
  EXPECT_EQ(batch, (BatchAck{"a3:b1",
                             "277ca_claims.edi",
                             "BATCH",
                             "A3:21",
                             "277CA",
                             "A3",
                             true,
                             "2024-03-12",
                             {"A3:21 \u2014 Returned as unprocessable \u00B7 Entity: CLINIC \u00B7 "
                              "1 claim(s) \u00B7 $310"}}));

  // The skipped claim is reported at segment 52, between k4 at 42 and k5 at 55. Since those two
  // ids are consecutive, it used up no number.
  ASSERT_EQ(file.issues.size(), 1u);
  EXPECT_EQ(
      file.issues[0],
      makeIssue(Severity::warning, "ACK_NO_TRN",
                "Claim acknowledgment without TRN02 (patient control number) was skipped.", 52));
}

// With no claims in the file, accepted batches are kept beside rejected ones, so the ids here run
// from b0 to b3 without a gap.
TEST(Parse277ca, BatchLevelOnly) {
  AckFile file = read("277ca_batches.edi", "a9");
  EXPECT_TRUE(file.claims.empty());
  // The rejected status that gives no date keeps the earlier one, and says so.
  ASSERT_EQ(file.issues.size(), 1u);
  // The message quotes the date as the file spells it. Only one issue is expected, so the other
  // batches' dates must all read without complaint.
  EXPECT_EQ(file.issues[0].message,
            "STC02 (status date \"2024XXXX\") is not a valid calendar date.");
  const std::string dot = " \u00B7 ";
  const std::string dash = " \u2014 ";
  // Each row gives id, file name, trace, status, transaction set, category, rejected, date and
  // messages. Parts that a batch does not have are left out of its message together with their
  // separator, as the third row shows with its category text alone.
  std::vector<BatchAck> expected = {
      // The first status stands until a rejection follows; the amount is the
      // first STC04 seen.
      {"a9:b0",
       "277ca_batches.edi",
       "BATCH",
       "A3:21",
       "277CA",
       "A3",
       true,
       "2024-03-13",
       {"A3:21" + dash + "Returned as unprocessable" + dot + "Entity: ACME" + dot + "2 claim(s)" +
        dot + "$1500.00"}},
      // The receiver's batch closed without a status: its trace and count
      // pass to the provider's batch below it.
      {"a9:b1",
       "277ca_batches.edi",
       "TRACE2",
       "A2:20",
       "277CA",
       "A2",
       false,
       "2024-03-15",
       {"A2:20" + dash + "Accepted into adjudication" + dot + "Entity: PROVIDER X" + dot +
        "5 claim(s)" + dot + "Batch note"}},
      // A rejection without a valid date keeps the earlier one.
      {"a9:b2",
       "277ca_batches.edi",
       "BATCH",
       "A8:1",
       "277CA",
       "A8",
       true,
       "2024-03-16",
       {"A8:1" + dash + "Rejected for relational field error"}},
      // A category the table lacks stands for its own text.
      {"a9:b3",
       "277ca_batches.edi",
       "BATCH",
       "Q9",
       "277CA",
       "Q9",
       false,
       "2024-03-17",
       {"Q9" + dash + "Q9"}},
  };
  EXPECT_EQ(file.batches, expected);
}

TEST(Parse277ca, ClaimStatusPrecedence) {
  // The segments are those that follow TRN in claimOf; the other members are what the claim must
  // then hold.
  struct Case {
    std::string name;
    std::vector<std::string> segments;
    std::string category, statusCode, level, statusDate;
    std::optional<money::Cents> charge;
    std::vector<std::string> messages;
  };
  // A rejection replaces an earlier status that is not one, but never an earlier rejection, and
  // the charge stays with the first STC. In "received then rejected", A1 with 10 and then A7 with
  // 20 gives A7, the second date and 1000 cents. STC10 and STC11 follow the same rule: after
  // A1:19, an A2:20 changes nothing and an A8:1 takes over, while both are noted as "Also". After
  // SVC only a rejected status leaves a message, so the closing A1:19 adds none.
  const Case cases[] = {
      {"accepted", {"STC*A2:20*20240301**12"}, "A2", "20", "accepted", "2024-03-01", 1200, {}},
      {"received then rejected",
       {"STC*A1:19*20240301**10", "STC*A7:562*20240302**20"},
       "A7",
       "562",
       "rejected",
       "2024-03-02",
       1000,
       {}},
      {"rejected then rejected keeps the first",
       {"STC*A7:33*20240301**10", "STC*A3:21*20240302**20"},
       "A7",
       "33",
       "rejected",
       "2024-03-01",
       1000,
       {}},
      {"later rejection without valid date keeps the date",
       {"STC*A1:19*20240301**10", "STC*A6:21*2024"},
       "A6",
       "21",
       "rejected",
       "2024-03-01",
       1000,
       {}},
      {"no status: other, no charge", {}, "", "", "other", "", std::nullopt, {}},
      {"empty STC04 is zero", {"STC*A2:20*20240301"}, "A2", "20", "accepted", "2024-03-01", 0, {}},
      {"STC10 and STC11 both noted",
       {"STC*A1:19*20240301**10******A2:20*A8:1*Free text"},
       "A8",
       "1",
       "rejected",
       "2024-03-01",
       1000,
       {"Also A2:20", "Also A8:1", "Free text"}},
      {"STC11 rejection after STC10 rejection keeps STC10",
       {"STC*A2:20*20240301**10******A7:33*A8:1"},
       "A7",
       "33",
       "rejected",
       "2024-03-01",
       1000,
       {"Also A7:33", "Also A8:1"}},
      {"line rejection only after SVC",
       {"STC*A2:20*20240301**10", "SVC*HC:99213*10", "STC*A7:33", "STC*A1:19"},
       "A2",
       "20",
       "accepted",
       "2024-03-01",
       1000,
       {"Line rejected (A7:33)"}},
      {"lower-case category still rejects",
       {"STC*a7:33*20240301"},
       "a7",
       "33",
       "rejected",
       "2024-03-01",
       0,
       {}},
  };
  // EXPECT lets the remaining cases run after a failure, and the name tells which row failed.
  for (const Case& c : cases) {
    ClaimAck claim = claimOf(c.segments);
    EXPECT_EQ(claim.category, c.category) << c.name;
    EXPECT_EQ(claim.statusCode, c.statusCode) << c.name;
    EXPECT_EQ(claim.level, c.level) << c.name;
    EXPECT_EQ(claim.statusDate, c.statusDate) << c.name;
    EXPECT_EQ(claim.charge, c.charge) << c.name;
    EXPECT_EQ(claim.messages, c.messages) << c.name;
  }
}

TEST(Parse277ca, LevelsOwnTheirValues) {
  // The values of a level must reach the claims below it and end when a new level of the same kind
  // opens. The unusual spellings are deliberate: each marks the place its value came from.
  AckFile file = readSegments({
      "ST*277*1",
      "HL*1**20*1",
      "NM1*PR*2*PAYER ONE*****PI*P1",
      "HL*2*1*21*1",
      "NM1*PR*2*NOT A PAYER*****PI*X",  // only at the information-source level
      "HL*3*2*19*1",
      "NM1*85*2*CLINIC*****FI*TIN-FROM-NM1",
      "HL*4*3*PT",
      "TRN*2*FIRST",
      "HL*5*1*19*1",  // a new provider level forgets the provider
      "NM1*85*2*OTHER CLINIC*****XX*NPI2",
      "HL*6*5*PT",
      "TRN*2*SECOND",
      "HL*7**20*1",  // a new payer level forgets the payer
      "HL*8*7*PT",
      "TRN*2*THIRD",
      "ST*999*2",  // another transaction set ends the 277's levels
      "TRN*2*NOT-A-TRACE",
      "STC*A3:21",
      "SE*3*2",
  });
  // The TRN inside the 999 would be a fourth claim if the levels of the 277 were still open.
  ASSERT_EQ(file.claims.size(), 3u);
  EXPECT_EQ(file.claims[0].payerName, "PAYER ONE");
  // The qualifier in NM108 decides where the provider's number goes: FI fills the TIN and XX the
  // NPI. The first provider has only the one and the second only the other, so a value left over
  // from the first would show.
  EXPECT_EQ(file.claims[0].providerTin, "TIN-FROM-NM1");
  EXPECT_EQ(file.claims[0].providerNpi, "");
  // A new provider level leaves the payer above it alone.
  EXPECT_EQ(file.claims[1].payerId, "P1");
  EXPECT_EQ(file.claims[1].providerTin, "");
  EXPECT_EQ(file.claims[1].providerNpi, "NPI2");
  EXPECT_EQ(file.claims[2].payerName, "");
  // The new payer level clears the payer only. No provider level follows it, so the third claim
  // still has the second provider's NPI.
  EXPECT_EQ(file.claims[2].providerNpi, "NPI2");
  // A3 is a rejection, and rejected batches are kept even beside claims, so an STC wrongly counted
  // for the 277 would show up here.
  EXPECT_TRUE(file.batches.empty());
}

TEST(Parse277ca, EmptyAndRealWorldSpellings) {
  // All the upper levels are there but none has a status or a patient level, so nothing can be
  // reported. That is a warning in the result, not a fatal error.
  AckFile empty = readSegments({"ST*277*1", "HL*1**20*1", "HL*2*1*21*1", "HL*3*2*19*1", "SE*4*1"});
  EXPECT_TRUE(empty.claims.empty());
  EXPECT_TRUE(empty.batches.empty());
  ASSERT_EQ(empty.issues.size(), 1u);
  EXPECT_EQ(empty.issues[0],
            makeIssue(Severity::warning, "ACK_EMPTY",
                      "No claim-level (HL*PT) or batch-level acknowledgments found in this 277 "
                      "file."));

  // This fixture also checks that an amount with a fraction becomes whole cents, 12.50 giving
  // 1250.
  AckFile pipes = read("277ca_pipe_lf.edi");
  ASSERT_EQ(pipes.claims.size(), 1u);
  EXPECT_EQ(pipes.claims[0].pcn, "P1");
  EXPECT_EQ(pipes.claims[0].category, "A7");
  EXPECT_EQ(pipes.claims[0].statusCode, "33");
  EXPECT_EQ(pipes.claims[0].entity, "IL");
  EXPECT_EQ(pipes.claims[0].charge, 1250);
  EXPECT_EQ(pipes.claims[0].providerNpi, "1234567893");
  EXPECT_EQ(pipes.claims[0].patient, (AckPatient{"DOE", "JOHN"}));

  // Claim numbering runs on across interchanges and does not restart at k0, which keeps ids unique
  // within the file.
  AckFile two = read("277ca_two_interchanges.edi");
  ASSERT_EQ(two.claims.size(), 2u);
  EXPECT_EQ(two.claims[0].id, "a3:k0");
  EXPECT_EQ(two.claims[0].level, "rejected");
  EXPECT_EQ(two.claims[1].id, "a3:k1");
  EXPECT_EQ(two.claims[1].pcn, "P2");
  EXPECT_EQ(two.claims[1].level, "accepted");
}

TEST(Parse999, BatchResultsWithTheirErrors) {
  AckFile file = read("999_results.edi", "a5");
  EXPECT_EQ(file.kind, "999");
  EXPECT_TRUE(file.claims.empty());
  EXPECT_TRUE(file.issues.empty());
  const std::string dash = " \u2014 ";
  // One batch stands for one AK2 response. The ids run on through both groups, although the
  // transaction number 0001 occurs in 101 and again in 202.
  std::vector<BatchAck> expected = {
      {"a5:b0", "999_results.edi", "101", "0001", "837", "A", false, "2024-03-11", {}},
      {"a5:b1",
       "999_results.edi",
       "101",
       "0002",
       "837",
       "R",
       true,
       "2024-03-11",
       {
           "Segment has data element errors: NM1 (segment 12, loop 2010BA" + dash +
               "Subscriber Name/ID)",
           "Invalid code value in NM109 (NPI / Provider or Member ID) (value \"XYZ\")",
           "Invalid code value in NM109 (NPI / Provider or Member ID)",
           "Segment has data element errors: CLM (segment 20, loop 9999)",
           "Implementation pattern match failure in CLM02 (Total Claim Charge) (value \"12a\")",
           "Invalid character in data element in CLM10",
           "Implementation dependent 'not used' segment present: REF (segment 30)",
           "Segment error 99: ZZZ (segment 40, loop 2300" + dash + "Claim)",
           "Element error 99 in ZZZ03",
       }},
      {"a5:b2", "999_results.edi", "101", "0003", "837", "M", true, "2024-03-11", {}},
      // The segment context carries over into the next transaction response.
      {"a5:b3",
       "999_results.edi",
       "202",
       "0001",
       "837",
       "",
       false,
       "2024-03-11",
       {"Data element too long in ZZZ05"}},
  };
  EXPECT_EQ(file.batches, expected);
}

// A result counts as rejected by its exact letter, so "r" does not, unlike the category of a
// 277CA, where "a7" rejects.
TEST(Parse999, ResultsContextsAndEmptyFiles) {
  struct Case {
    std::string result;
    bool rejected;
  };
  for (const Case& c : {Case{"A", false}, Case{"E", false}, Case{"R", true}, Case{"M", true},
                        Case{"W", true}, Case{"X", true}, Case{"r", false}}) {
    AckFile file = readSegments({"ST*999*1", "AK1*HC*1", "AK2*837*1", "IK5*" + c.result, "SE*5*1"});
    ASSERT_EQ(file.batches.size(), 1u);
    EXPECT_EQ(file.batches[0].rejected, c.rejected) << c.result;
  }

  // No AK1 comes first, so the group number stays empty. IK4*9**8 gives position 9, padded to
  // "09", and code 8, an invalid date; IK4***1 has no position, so no number follows the name. The
  // last IK3 comes after AK9 and must add no fourth error.
  AckFile early = readSegments({"ST*999*1", "AK2*837*7", "IK4*9**8", "IK4***1", "IK3*NM1*3",
                                "AK9*R", "IK3*CLM*4**8", "SE*7*1"});
  ASSERT_EQ(early.batches.size(), 1u);
  // Before any IK3 the element is named after "segment"; an IK3 without loop
  // has no loop part; nothing after AK9 belongs to a batch.
  EXPECT_EQ(early.batches[0].gsControl, "");
  EXPECT_EQ(early.batches[0].errors,
            (std::vector<std::string>{"Invalid date in segment09",
                                      "Required data element missing in segment",
                                      "Segment error : NM1 (segment 3)"}));

  // AK1 and AK9 describe the group only; without an AK2 between them there is no batch, even
  // though the group was accepted.
  AckFile none = readSegments({"ST*999*1", "AK1*HC*1", "AK9*A*0*0*0", "SE*4*1"});
  EXPECT_TRUE(none.batches.empty());
  ASSERT_EQ(none.issues.size(), 1u);
  EXPECT_EQ(none.issues[0], makeIssue(Severity::warning, "ACK_EMPTY",
                                      "No AK2 transaction responses found in this 999 file."));

  // The dates differ between the first and third batch, so a date must not be carried over from
  // the first interchange, while the batch numbers do run on to b2.
  AckFile two = read("999_two_interchanges.edi");
  ASSERT_EQ(two.batches.size(), 3u);
  EXPECT_EQ(two.batches[0].ackDate, "2024-03-11");
  EXPECT_EQ(two.batches[1].gsControl, "303");
  EXPECT_EQ(two.batches[2].ackDate, "2024-03-12");
  EXPECT_EQ(two.batches[2].result, "E");
  EXPECT_EQ(two.batches[2].id, "a3:b2");
}

TEST(ParseAck, Routing) {
  struct Case {
    std::string text;
    std::string message;
  };
  // ST01 must match exactly: "277 " with a trailing blank is refused, as is an empty one. Text
  // without any header gets a message of its own, so the user can tell a wrong transaction from a
  // file that is not EDI.
  const Case cases[] = {
      {"ST*277 *1~HL*1**20*1~SE*3*1~",
       "Not a 277CA or 999 acknowledgment (ST01 must be 277 or 999)."},
      {"ST*837*1~CLM*A*1~SE*3*1~", "Not a 277CA or 999 acknowledgment (ST01 must be 277 or 999)."},
      {"ST*~SE*1*1~", "Not a 277CA or 999 acknowledgment (ST01 must be 277 or 999)."},
      {"plain text", "This file does not look like X12 EDI (no ISA/GS/ST header found)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing_support::fatalMessage([&] { parseAck(c.text, "x", {"a1"}); }), c.message)
        << c.text;
  }
  // Only the first ST decides.
  EXPECT_EQ(readSegments({"ST*999*1", "AK2*837*1", "SE*3*1", "ST*277*2", "SE*2*2"}).kind, "999");
}

// Damaged and hostile acknowledgements: each case says what the reader must
// make of it; the good transaction beside the bad one reads unchanged.
TEST(ParseAck, HostileInput) {
  // Here codes is the full list of issue codes in order, and check looks at what is particular to
  // the case.
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> codes;
    std::function<void(const AckFile&)> check;
  };
  // An ISA segment has a fixed width, so the padding blanks are part of the format and must stay
  // when this text is edited.
  const std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240311*1200*^*00501*"
      "000000001*0*P*:~";
  // This transaction has to come out as claim G1, rejected with A7 and 4000 cents, wherever a case
  // places it.
  const std::string good277 =
      "GS*HN*S*R*20240311*1200*1*X*005010X214~ST*277*0009~HL*1**20*1~NM1*PR*2*ACME*****PI*A1~"
      "HL*2*1*21*1~HL*3*2*19*1~HL*4*3*PT~TRN*2*G1~STC*A7:562*20240311**40~SE*9*0009~";
  const std::string good999 =
      "GS*FA*S*R*20240311*1200*1*X*005010X231A1~ST*999*0009~AK1*HC*101~"
      "AK2*837*0009~IK5*A~AK9*A*1*1*1~SE*6*0009~";
  const Case cases[] = {
      {"a 277CA cut off inside a claim",
       isa + good277 + "ST*277*0002~HL*1**20*1~HL*2*1*21*1~HL*3*2*19*1~HL*4*3*PT~TRN*2*T1~STC*A",
       {"TRUNCATED"},
       [](const AckFile& f) {
         const Issue& issue = f.issues.at(0);
         EXPECT_EQ(issue.severity, Severity::error);
         EXPECT_EQ(issue.message,
                   "Transaction ST*277*0002 has no matching SE segment. The file appears "
                   "truncated.");
         // Segment indexes count from 0. ISA is 0, GS is 1, the complete transaction from ST to SE
         // takes 2 to 10, and the unclosed ST is therefore 11.
         EXPECT_EQ(issue.segmentIndex, 11);
         EXPECT_TRUE(issue.hint.has_value());
       }},
      {"a 999 cut off before its result",
       isa + good999 + "ST*999*0002~AK1*HC*102~AK2*837*0001~IK3*NM1*12",
       {"TRUNCATED"},
       [](const AckFile& f) {
         EXPECT_EQ(f.issues.at(0).message,
                   "Transaction ST*999*0002 has no matching SE segment. The file appears "
                   "truncated.");
         // The response that was cut off before its IK5 still counts as a batch, and the complete
         // one ahead of it keeps its result.
         ASSERT_EQ(f.batches.size(), 2u);
         EXPECT_EQ(f.batches[0].stControl, "0009");
         EXPECT_EQ(f.batches[0].result, "A");
       }},
      {"a status date that is no calendar date",
       isa +
           "GS*HN*S*R*20240311*1200*1*X*005010X214~ST*277*0001~HL*1**20*1~HL*2*1*21*1~"
           "HL*3*2*19*1~HL*4*3*PT~TRN*2*D1~STC*A2:20*20241399**10~SE*8*0001~" +
           good277,
       {"BAD_DATE"},
       [](const AckFile& f) {
         EXPECT_EQ(f.issues[0].message,
                   "STC02 (status date \"20241399\") is not a valid calendar date.");
         // Month 13 is no date and no earlier status supplies one, so the date stays empty while
         // the claim itself is kept.
         EXPECT_EQ(f.claims.at(0).statusDate, "");
       }},
      {"a second interchange with separators of its own",
       isa +
           "GS*HN*S*R*20240311*1200*1*X*005010X214~ST*277*0001~HL*1**20*1~HL*2*1*21*1~"
           "HL*3*2*19*1~HL*4*3*PT~TRN*2*S1~STC*A2:20*20240311**10~SE*8*0001~GE*1*1~IEA*1*1~\n" +
           [&] {
             // Builds the second interchange by swapping separators throughout, header included,
             // so that its ISA declares what its segments use: STC*A7:562 becomes STC|A7>562. This
             // works only because the source text uses those characters for nothing else.
             std::string text = isa + good277 + "GE*1*1~IEA*1*1~";
             for (char& ch : text) ch = ch == '*' ? '|' : ch == ':' ? '>' : ch == '~' ? '\n' : ch;
             return text;
           }(),
       {},
       [](const AckFile& f) {
         // Reading "562" from the second claim requires its component separator; with the first
         // interchange's ":" the code could not be split from A7.
         ASSERT_EQ(f.claims.size(), 2u);
         EXPECT_EQ(f.claims[0].category, "A2");
         EXPECT_EQ(f.claims[1].statusCode, "562");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AckFile file = parseAck(c.text, "hostile.ack", {"a1"});
    std::vector<std::string> found;
    for (const Issue& i : file.issues) found.push_back(i.code);
    EXPECT_EQ(found, c.codes);
    if (file.kind == "277CA") {
      // The claim is looked up by its number because its place varies: first in the cut-off file,
      // second behind the other transactions. The check against end must stop the test before the
      // iterator is used.
      auto good = std::find_if(file.claims.begin(), file.claims.end(),
                               [](const ClaimAck& claim) { return claim.pcn == "G1"; });
      ASSERT_NE(good, file.claims.end());
      EXPECT_EQ(good->category, "A7");
      EXPECT_EQ(good->level, "rejected");
      EXPECT_EQ(good->charge, 4000);
      EXPECT_EQ(good->payerName, "ACME");
    }
    if (c.check) c.check(file);
  }
}

TEST(AckTables, LevelsAndTexts) {
  struct Case {
    std::string category;
    std::string level;
  };
  const Case cases[] = {{"A2", "accepted"}, {"a5", "accepted"}, {"A0", "received"},
                        {"A1", "received"}, {"A3", "rejected"}, {"A4", "rejected"},
                        {"A6", "rejected"}, {"A7", "rejected"}, {"a8", "rejected"},
                        {"A9", "other"},    {"", "other"},      {" A2", "other"}};
  // Levels ignore letter case but not blanks, so "a5" is accepted and " A2" is other. An unknown
  // or empty category is other too, not a rejection.
  for (const Case& c : cases) EXPECT_EQ(ackLevel(c.category), c.level) << c.category;

  // The fixed sizes make an entry lost or added by accident visible; a deliberate change to a
  // table has to change its number here.
  EXPECT_EQ(std::size(ackCategoryTexts), 9u);
  EXPECT_EQ(std::size(segmentErrorTexts), 13u);
  EXPECT_EQ(std::size(elementErrorTexts), 18u);
  EXPECT_EQ(std::size(loopNames), 11u);
  EXPECT_EQ(std::size(elementNames), 6u);
  // A code the table lacks gives nullopt, so the caller can choose its own wording, as in "Element
  // error 99".
  EXPECT_EQ(codeText(elementErrorTexts, "11"), std::nullopt);
  EXPECT_EQ(codeText(elementErrorTexts, "I13"),
            "Implementation dependent 'not used' data element present");
  EXPECT_EQ(codeText(segmentErrorTexts, "I9"),
            "Implementation dependent 'not used' segment present");
  EXPECT_EQ(codeText(ackCategoryTexts, "a2"), std::nullopt);  // exact spelling only
  std::set<std::string> seen;
  // insert reports false for a code already seen. A repeated code would leave one of its two texts
  // out of reach.
  for (const CodeText& entry : elementErrorTexts) EXPECT_TRUE(seen.insert(entry.code).second);
}

TEST(AckJson, NullChargeAndFieldNames) {
  AckFile file = read("277ca_claims.edi");
  nlohmann::json j = file;
  EXPECT_EQ(j["kind"], "277CA");
  EXPECT_EQ(j["claims"][0]["charge"], 10000);
  // The comparison above would also hold for 10000.0, so the type is checked separately: cents
  // must leave as an integer.
  EXPECT_TRUE(j["claims"][0]["charge"].is_number_integer());
  // This is the claim whose amount was not numeric; null keeps it apart from a charge of zero.
  EXPECT_TRUE(j["claims"][5]["charge"].is_null());
  EXPECT_EQ(j["claims"][0]["patient"], (nlohmann::json{{"last", "DOE"}, {"first", "JOHN"}}));
  EXPECT_EQ(j["claims"][0]["segmentIndex"], 21);
  const nlohmann::json& batch = j["batches"][0];
  for (const char* key : {"id", "fileName", "gsControl", "stControl", "transactionSet", "result",
                          "rejected", "ackDate", "errors"})
    EXPECT_TRUE(batch.contains(key)) << key;
  EXPECT_EQ(batch["rejected"], true);
  EXPECT_EQ(j["issues"][0]["segmentIndex"], 52);
  // Both forms must carry the same values. Comparing parsed objects says nothing about key order,
  // which is why the text itself is examined next.
  EXPECT_EQ(nlohmann::json::parse(ackFileJson(file)), j);
  // rfind from position 0 can match only at the start, so a result of 0 means that the text begins
  // with exactly these keys in this order.
  std::string text = ackFileJson(file);
  // Fields in the order the records list them.
  EXPECT_EQ(
      text.rfind("{\"id\":\"a3\",\"name\":\"277ca_claims.edi\",\"kind\":\"277CA\",\"claims\":[", 0),
      0u);
}

}  // namespace
}  // namespace quorvial::readers
