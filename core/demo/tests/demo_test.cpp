/*
 * Checks the sample files for one fixed day, from single amounts up to whole files read back by
 * the X12 readers. Most expected values are literals, so a change to the script, prices, seed or
 * order of random draws shows up here. Some tests search the raw text for exact segments, others
 * split or parse it and compare counts and totals. Each test builds its own files and shares no
 * state with the rest.
 */
#include "core/demo/demo.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::demo {
namespace {

using readers::Segment;
using readers::splitSegments;

// The literal dates below are all counted from this day, so changing it means working them out
// again.
constexpr const char* day = "2026-12-16";

// Returns a reference into the vector passed in, so the vector must outlive it; a temporary would
// leave it dangling. An unknown name throws, which fails the test at once.
const DemoFile& file(const std::vector<DemoFile>& files, const std::string& name) {
  for (const auto& f : files)
    if (f.name == name) return f;
  throw std::runtime_error("no " + name);
}

// Copies the matches in file order, which the tests rely on when they pair segments with groups.
std::vector<Segment> segmentsWithId(const readers::SegmentList& segments, const char* id) {
  std::vector<Segment> out;
  for (const Segment& s : segments)
    if (s.id == id) out.push_back(s);
  return out;
}

// Reads an element as cents, so 112.5 compares as 11250 and no floating point is involved.
Cents element(const Segment& s, std::size_t position) {
  return money::parseCents(readers::elementAt(&s, position));
}

// Covers both kinds of trimmed fraction, the zero that must stay in 12.05, and a negative amount
// below one unit, whose sign cannot come from the whole part.
TEST(Demo, AmountAndDateText) {
  EXPECT_EQ(x12Amount(11250), "112.5");
  EXPECT_EQ(x12Amount(3000), "30");
  EXPECT_EQ(x12Amount(1205), "12.05");
  EXPECT_EQ(x12Amount(-13000), "-130");
  EXPECT_EQ(x12Amount(0), "0");
  EXPECT_EQ(x12Amount(-5), "-0.05");
  EXPECT_EQ(compactDate("2026-12-16"), "20261216");
}

TEST(Demo, RandomSourceAndScriptedClaims) {
  DemoRandom random = demoRandom(1);
  // One step from seed 1: 1 * 1664525 + 1013904223 = 1015568748, divided by 2^32.
  EXPECT_DOUBLE_EQ(random(), 1015568748.0 / 4294967296.0);

  auto claims = demoClaims(day);
  // Claims come in script order without gaps, so claim n sits at index n - 1 in the checks below.
  ASSERT_EQ(claims.size(), 59u);
  EXPECT_EQ(claims[0].pcn, "DMO24001");
  EXPECT_EQ(claims[58].pcn, "DMO24059");
  EXPECT_EQ(claims[0].patient.id, "DEMO100037");
  EXPECT_EQ(claims[0].lines[0].dos, "2026-11-06");
  // Two days after the service date, which is the shortest delay and means the first draw was
  // below one third.
  EXPECT_EQ(claims[0].submitted, "2026-11-08");
  EXPECT_EQ(claims[0].icn, "NW8415296205");
  EXPECT_EQ(claims[1].icn, "NW3160999717");
  EXPECT_EQ(claims[35].icn, "MC6669081759");
  EXPECT_EQ(claims[47].lines.size(), 2u);
  EXPECT_EQ(claims[47].lines[1].ctrl, "L482");
  EXPECT_EQ(claims[27].lines[0].mods, "GP");
  // Two units at 6000 each.
  EXPECT_EQ(claims[27].lines[0].charge, 12000);
  EXPECT_EQ(claims[56].lines[0].dos, "2026-01-10");  // 340 days back
  std::set<std::string> icns;
  for (const auto& c : claims) icns.insert(c.icn);
  EXPECT_EQ(icns.size(), 59u);
  // This number is the reference of the provider adjustment and must not belong to a scripted
  // claim.
  EXPECT_EQ(icns.count("NW8812345670"), 0u);
  // The same day gives the same claims; another day moves only the dates.
  EXPECT_EQ(demoClaims("2027-03-01")[0].icn, "NW8415296205");
  // This date has the right shape and fails on its month. The next has ten characters too, but no
  // hyphens where they are expected.
  EXPECT_THROW(demoClaims("2026-13-01"), std::invalid_argument);
  EXPECT_THROW(demoClaims("16/12/2026"), std::invalid_argument);
}

struct RemitExpectation {
  const char* name;
  std::size_t claims;
  // Sum of the claim payments. It differs from bpr by the provider adjustments, which only the
  // first file has: 173920 - 166860 = 7060.
  Cents paidTotal;
  Cents bpr;
  // The count written in SE, as opposed to trueCount, which is counted from the segments.
  int seCount;
  int trueCount;
  const char* paymentDate;
};

TEST(Demo, RemittancesReadBackWithTheStatedTotals) {
  auto files = generateDemoFiles(day);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].name, "demo_837P_submitted_claims.837");
  const RemitExpectation expectations[] = {
      {"demo_northwind_era.835", 21, 173920, 166860, 220, 220, "20261128"},
      {"demo_medicare_era.835", 16, 80484, 80484, 174, 173, "20261125"},
      {"demo_blueharbor_era.835", 17, 155232, 155232, 185, 185, "20261130"},
  };
  for (const auto& e : expectations) {
    SCOPED_TRACE(e.name);
    auto split = splitSegments(file(files, e.name).text);
    const auto& segs = split.segments;
    EXPECT_EQ(split.delimiters.component, ":");
    auto clps = segmentsWithId(segs, "CLP");
    // The Medicare file has 16 for 15 claims, because the reversed claim is written twice.
    EXPECT_EQ(clps.size(), e.claims);
    Cents paid = 0;
    for (const Segment& clp : clps) paid += element(clp, 4);
    EXPECT_EQ(paid, e.paidTotal);
    const Segment bpr = segmentsWithId(segs, "BPR").front();
    EXPECT_EQ(element(bpr, 2), e.bpr);
    EXPECT_EQ(readers::elementAt(&bpr, 16), e.paymentDate);
    // SE counts ST to SE inclusive; the Medicare file is one too high.
    std::size_t st = 0, se = 0;
    // Keeps the last match of each, which is enough as a remittance holds one transaction.
    for (std::size_t i = 0; i < segs.size(); ++i) {
      if (segs[i].id == "ST") st = i;
      if (segs[i].id == "SE") se = i;
    }
    EXPECT_EQ(static_cast<int>(se - st + 1), e.trueCount);
    const Segment seSegment = segs[se], isa = segs[0];
    EXPECT_EQ(readers::elementAt(&seSegment, 1), std::to_string(e.seCount));
    // The envelope carries the chosen day itself, not the earlier payment date.
    EXPECT_EQ(readers::elementAt(&isa, 9), "261216");
  }

  auto nw = splitSegments(file(files, "demo_northwind_era.835").text).segments;
  auto plbs = segmentsWithId(nw, "PLB");
  ASSERT_EQ(plbs.size(), 1u);
  // These 50 characters are the entire segment, so both amounts and their order are checked.
  EXPECT_EQ(plbs[0].raw.substr(0, 50), "PLB*1999999984*20261231*WO:NW8812345670*45.6*FB*25");
}

// The three worked line examples and the negated reversal, as written.
TEST(Demo, LineAndClaimSegmentsAsWritten) {
  auto files = generateDemoFiles(day);
  const std::string& nw = file(files, "demo_northwind_era.835").text;
  const std::string& mc = file(files, "demo_medicare_era.835").text;
  // Claim 1 with a copay: 200 - 142.5 = 57.5 is written off, and 142.5 - 30 = 112.5 is paid.
  EXPECT_NE(nw.find("SVC*HC:90837*200*112.5**1~\nDTM*472*20261106~\nCAS*CO*45*57.5~\n"
                    "CAS*PR*3*30~\nREF*6R*L11~\nAMT*B6*142.5~\n"),
            std::string::npos);
  // Claim 22 with 20% coinsurance: 23.28 of 116.39 falls to the patient, 2% of the remaining 93.11
  // is 1.86, and 91.25 is paid.
  EXPECT_NE(mc.find("SVC*HC:99214*180*91.25**1~\nDTM*472*20261027~\nCAS*CO*45*63.61**253*1.86~\n"
                    "CAS*PR*2*23.28~\nREF*6R*L221~\nAMT*B6*116.39~\n"),
            std::string::npos);
  // Claim 34, one of two units denied: the four adjustments and the payment add up to the charge
  // of 120. The empty element before 253 and 151 is the unused quantity.
  EXPECT_NE(mc.find("SVC*HC:97110:GP*120*23.39**2~\nDTM*472*20261026~\n"
                    "CAS*CO*45*30.16**253*0.48**151*60~\nCAS*PR*2*5.97~\nREF*6R*L341~\n"
                    "AMT*B6*29.84~\nLQ*HE*N640~\n"),
            std::string::npos);
  // The units and codes of a reversal keep their sign; only amounts are negated.
  EXPECT_NE(mc.find("CLP*DMO24036*22*-130*-70.52*-17.99*MB*MC6669081759*11*1~\n"),
            std::string::npos);
  EXPECT_NE(
      mc.find("SVC*HC:99213*-130*-70.52**1~\nDTM*472*20261022~\nCAS*CO*45*-40.05**253*-1.44~\n"
              "CAS*PR*2*-17.99~\nREF*6R*L361~\nAMT*B6*-89.95~\n"),
      std::string::npos);
  // The search stops before the digits of the control number, so it checks the denial alone: full
  // charge, nothing paid, no patient share.
  EXPECT_NE(mc.find("CLP*DMO24035*1*180*0*0*MB*MC"), std::string::npos);
  EXPECT_NE(mc.find("MOA***MA01~\n"), std::string::npos);
  // Downcodes: the billed code is reported on claim 19 and 53, not 52.
  EXPECT_NE(nw.find("SVC*HC:99213*180*62**1*HC:99214~"), std::string::npos);
  EXPECT_NE(nw.find("CAS*CO*45*88**186*0~"), std::string::npos);
  const std::string& bh = file(files, "demo_blueharbor_era.835").text;
  // The tilde right after the units proves that no billed code follows.
  EXPECT_NE(bh.find("SVC*HC:99214*240*108**1~"), std::string::npos);
  EXPECT_NE(bh.find("SVC*HC:90834*200*88.2**1*HC:90837~"), std::string::npos);
  // Bundle: second line zero pay with its remark only there.
  EXPECT_NE(bh.find("SVC*HC:99213*130*0**1~\nDTM*472*20261101~\nCAS*CO*97*130~\nREF*6R*L482~\n"
                    "LQ*HE*M15~\n"),
            std::string::npos);
  EXPECT_NE(bh.find("CLP*DMO24050*19*"), std::string::npos);
}

TEST(Demo, SubmissionsGroupedByHalfMonth) {
  auto files = generateDemoFiles(day);
  auto split = splitSegments(files[0].text);
  const auto& segs = split.segments;
  auto isas = segmentsWithId(segs, "ISA");
  auto bhts = segmentsWithId(segs, "BHT");
  // Each half-month with submissions has its own interchange, all joined into one text.
  ASSERT_EQ(isas.size(), 6u);
  ASSERT_EQ(bhts.size(), 6u);
  for (const Segment& isa : isas) EXPECT_EQ(readers::elementAt(&isa, 13), "000000900");
  for (const Segment& gs : segmentsWithId(segs, "GS"))
    EXPECT_EQ(readers::elementAt(&gs, 6), "000000900");

  // Each BHT04 is the latest submission date of its group, groups in order.
  auto claims = demoClaims(day);
  std::map<std::string, std::string> latest;
  for (const auto& c : claims) {
    // Two-digit days sort as text just as they do as numbers, so this gives the same groups as the
    // generator.
    std::string key = c.submitted.substr(0, 8) + (c.submitted.substr(8) < "15" ? "01" : "15");
    latest[key] = std::max(latest[key], c.submitted);
  }
  std::vector<std::string> keys;
  for (const auto& [key, date] : latest) keys.push_back(key);
  // The first two groups come from claims 57 and 49, served 340 and 120 days back. Half-months
  // without submissions produce no entry.
  EXPECT_EQ(keys, (std::vector<std::string>{"2026-01-01", "2026-08-15", "2026-10-01", "2026-10-15",
                                            "2026-11-01", "2026-12-01"}));
  std::size_t g = 0;
  // Works because the map and the file are both ordered by key, so g moves through matching pairs.
  for (const auto& [key, date] : latest)
    EXPECT_EQ(readers::elementAt(&bhts[g++], 4), compactDate(date)) << key;

  auto clms = segmentsWithId(segs, "CLM");
  EXPECT_EQ(clms.size(), 59u);
  // One more than the claims, because claim 48 has two lines.
  EXPECT_EQ(segmentsWithId(segs, "SV1").size(), 60u);
  // Ghost and recent claims are submitted but never remitted.
  for (const char* pcn : {"DMO24054", "DMO24055", "DMO24056", "DMO24057", "DMO24058", "DMO24059"}) {
    EXPECT_NE(files[0].text.find(std::string("CLM*") + pcn + "*"), std::string::npos);
    // Starts at 1 to skip the submission file, where these claims must appear.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(files[i].text.find(pcn), std::string::npos);
  }
  // The run of stars is made of empty elements that put the filing code in ninth place.
  EXPECT_NE(files[0].text.find("SBR*P*18*******MB~\nNM1*IL*1*"), std::string::npos);
  EXPECT_NE(files[0].text.find("SV1*HC:97110:GP*120*UN*2***1~"), std::string::npos);
  EXPECT_NE(files[0].text.find("ST*837*0001*005010X222A1~"), std::string::npos);
}

}  // namespace
}  // namespace quorvial::demo

namespace quorvial::demo {
namespace {

// Repeats the totals through the full parsers, so the files must also make sense to the code that
// reads them, not just match expected text.
TEST(Demo, ReadersAcceptTheSampleFiles) {
  auto files = generateDemoFiles(day);
  struct Expect {
    const char* name;
    std::size_t claims;
    Cents sumPaid;
    Cents amount;
    std::vector<std::string> issues;
  };
  const Expect expectations[] = {
      // The forwarding-balance adjustment carries no reference by design.
      {"demo_northwind_era.835", 21, 173920, 166860, {"PLB_NO_REFERENCE"}},
      {"demo_medicare_era.835", 16, 80484, 80484, {"SE01_COUNT"}},
      {"demo_blueharbor_era.835", 17, 155232, 155232, {}},
  };
  for (const auto& e : expectations) {
    SCOPED_TRACE(e.name);
    const std::string& text = file(files, e.name).text;
    auto remit = readers::parse835(text, e.name, {"r", static_cast<std::int64_t>(text.size())});
    ASSERT_EQ(remit.payments.size(), 1u);
    const auto& payment = remit.payments[0];
    EXPECT_EQ(payment.claims.size(), e.claims);
    EXPECT_EQ(payment.totals.sumClaimPaid, e.sumPaid);
    EXPECT_EQ(payment.amount, e.amount);
    // Holds for the first file only if the reader takes the provider adjustments into account,
    // since its claims alone sum to more than the payment.
    EXPECT_TRUE(payment.totals.balanced);
    EXPECT_EQ(payment.payee.tin, "990000001");
    std::vector<std::string> codes;
    for (const auto& issue : payment.issues) codes.push_back(issue.code);
    for (const auto& issue : remit.issues) codes.push_back(issue.code);
    // Compares the whole list, so an additional issue fails the test just as a missing one does.
    EXPECT_EQ(codes, e.issues);
    // Covers denied, partly paid and reversed claims alike, whose adjustments must explain the gap
    // between charge and payment.
    for (const auto& claim : payment.claims) EXPECT_TRUE(claim.balanced()) << claim.pcn;
  }
  auto nw = readers::parse835(files[1].text, files[1].name, {"r", 0});
  ASSERT_EQ(nw.payments[0].plbs.size(), 1u);
  const auto& plb = nw.payments[0].plbs[0];
  ASSERT_EQ(plb.adjustments.size(), 2u);
  EXPECT_EQ(plb.adjustments[0].reason, "WO");
  EXPECT_EQ(plb.adjustments[0].reference, "NW8812345670");
  EXPECT_EQ(plb.adjustments[0].amount, 4560);
  EXPECT_EQ(plb.adjustments[1].amount, 2500);
  const auto& line = nw.payments[0].claims[0].serviceLines[0];
  // Allowed and paid come from different segments, AMT and SVC, and differ by the copay of 3000.
  EXPECT_EQ(line.allowed, 14250);
  EXPECT_EQ(line.paid, 11250);

  auto subs = readers::parse837(files[0].text, files[0].name, {"s"});
  ASSERT_EQ(subs.claims.size(), 59u);
  EXPECT_TRUE(subs.issues.empty());
  EXPECT_EQ(subs.claims[0].pcn, "DMO24057");  // the earliest half-month comes first
  EXPECT_EQ(subs.claims[0].billingTin, "990000001");
}

}  // namespace
}  // namespace quorvial::demo
