/*
 * Checks masking from single tokens up to whole raw exports. Numbers follow the order in which
 * values are first asked for, so within a test the expected tokens depend on the calls before
 * them, and adding or moving a call shifts later numbers. Most file tests parse the two-payee
 * fixture, build a scope or a segment range from it, and compare the text written with masking off
 * and on. The last test runs the sample data through the resident store and compares the export
 * with a stored golden file.
 */
#include "core/privacy/redactor.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quorvial::privacy {
namespace {

using readers::RemitFile;
using readers::SubmissionFile;
using Elements = std::vector<std::string>;

// Read in binary mode so that line endings reach the parser and the byte-for-byte comparisons
// unchanged. A file that cannot be opened gives an empty string.
std::string fixtureText(const std::string& name) {
  std::ifstream in(std::string(QUORVIAL_SOURCE_DIR) + "/core/privacy/tests/fixtures/" + name,
                   std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The text can be replaced so that tests may parse the fixture with other separators; the file id
// is "r1" either way.
RemitFile twoPayees(const std::string& text = fixtureText("two_payees.835")) {
  return readers::parse835(text, "two_payees.835", {"r1", static_cast<std::int64_t>(text.size())});
}

// The empty TIN takes the keep-everything path of filterByWorkspace. The scope points at the file
// passed in, so that file has to outlive it.
WorkspaceScope wholeScope(const RemitFile& file,
                          const std::vector<const SubmissionFile*>& subs = {}) {
  return filterByWorkspace({&file}, subs, "");
}

TEST(Redactor, TokenNumbering) {
  Redactor off;
  EXPECT_EQ(off.token(TokenKind::pcn, " abc123 "), " abc123 ");
  EXPECT_EQ(off.displayName("Doe", "John"), "Doe, John");
  EXPECT_EQ(off.displayName("", "John"), "John");

  Redactor on(true);
  // Blank values come back as they are and use up no number: after these two calls the first real
  // value is still PCN-1.
  EXPECT_EQ(on.token(TokenKind::pcn, "   "), "   ");
  EXPECT_EQ(on.token(TokenKind::pcn, ""), "");
  EXPECT_EQ(on.token(TokenKind::pcn, " abc123 "), "PCN-1");
  EXPECT_EQ(on.token(TokenKind::pcn, "ABC123"), "PCN-1");
  EXPECT_EQ(on.token(TokenKind::pcn, "ABC 123"), "PCN-2");  // inner blanks count
  // Each kind counts for itself, so the text already known as PCN-1 starts again at 1 as a member.
  EXPECT_EQ(on.token(TokenKind::member, "ABC123"), "MEM-1");
  EXPECT_EQ(on.token(TokenKind::name, "x"), "Name-1");
  // displayName draws on the same numbers as the name kind: "x" took Name-1, so this person is
  // Name-2.
  EXPECT_EQ(on.displayName("Doe", "John"), "Name-2");
  EXPECT_EQ(on.displayName("DOE", "JOHN"), "Name-2");
  EXPECT_EQ(on.name("", "").last, "");
  // A new Redactor for each kind makes every first token end in -1, which ties each key in the
  // table to its prefix.
  for (const TokenKindInfo& info : tokenPrefixes)
    EXPECT_EQ(Redactor(true).token(tokenKindFromName(info.key), "v"),
              std::string(info.prefix) + "-1");
  EXPECT_THROW(tokenKindFromName("ssn"), std::invalid_argument);

  // Values that differ only in case share a token, by the full case mapping
  // beyond ASCII; a longer value and a shorter one after it keep their own.
  Redactor cases(true);
  // The order matters because the upper-cased key is built in a buffer that is reused: "z" follows
  // the longest value, so leftovers of that value would show up in its key. "ß" becomes "SS", so a
  // key can have more characters than its value.
  const std::pair<const char*, const char*> same[] = {
      {"abc-123x", "ABC-123X"},
      {"straße", "STRASSE"},
      {"émile", "ÉMILE"},
      {"a-much-longer-claim-number-42", "A-MUCH-LONGER-CLAIM-NUMBER-42"},
      {"z", "Z"}};
  for (const auto& [lower, upper] : same) {
    const std::string token = cases.token(TokenKind::icn, lower);
    EXPECT_EQ(cases.token(TokenKind::icn, upper), token) << lower;
    // Surrounding blanks are not part of the key, so the padded form finds the same token.
    EXPECT_EQ(cases.token(TokenKind::icn, std::string(" ") + lower + " "), token) << lower;
  }
  // The five pairs took ICN-1 to ICN-5, "Z" being the last. "strasse1" begins with a known key but
  // is a different value, so it gets 6.
  EXPECT_EQ(cases.token(TokenKind::icn, "Z"), "ICN-5");
  EXPECT_EQ(cases.token(TokenKind::icn, "strasse1"), "ICN-6");
}

TEST(Redactor, SeedVisitsRemittancesThenSubmissions) {
  RemitFile file = twoPayees();
  ASSERT_EQ(file.payments.size(), 2u);
  // The claim mixes known and new values: its control number and billing NPI also occur in the
  // remittance and keep the tokens given there, while TIN "555", the patient and the member id
  // take the next free numbers of their kinds.
  SubmissionFile subs{"s1", "claims.837", "837P", {}, {}};
  readers::SubmittedClaim claim;
  claim.pcn = "PCN1";
  claim.patient.last = "SMITH";
  claim.patient.first = "ANN";
  claim.patient.id = "MEM7";
  claim.billingNpi = "1111111111";
  claim.billingTin = "555";
  subs.claims.push_back(claim);

  Redactor r(true);
  r.seed(wholeScope(file, {&subs}));
  struct Case {
    TokenKind kind;
    const char* value;
    const char* token;
  };
  // Within each kind the rows are in the order seeding meets the values: the first payee's NPI and
  // TIN are PAYEE-1 and PAYEE-2, the second's are 3 and 4, and the submission's "555" comes last.
  // A name is looked up by its "LAST\|FIRST" key. "new" is in neither file, so it takes the number
  // after the one seeded CTRL value.
  const Case cases[] = {
      {TokenKind::trace, "TRACE1", "TRN-1"},       {TokenKind::trace, "TRACE2", "TRN-2"},
      {TokenKind::payer, "PAYER1", "PAYERID-1"},   {TokenKind::org, "CLINIC ONE", "ORG-1"},
      {TokenKind::org, "CLINIC TWO", "ORG-2"},     {TokenKind::payee, "1111111111", "PAYEE-1"},
      {TokenKind::payee, "12-3456789", "PAYEE-2"}, {TokenKind::payee, "2222222222", "PAYEE-3"},
      {TokenKind::payee, "987654321", "PAYEE-4"},  {TokenKind::payee, "555", "PAYEE-5"},
      {TokenKind::pcn, "PCN1", "PCN-1"},           {TokenKind::pcn, "OTHERPCN", "PCN-2"},
      {TokenKind::name, "DOE|JOHN", "Name-1"},     {TokenKind::name, "DOE|JANE", "Name-2"},
      {TokenKind::name, "ROE|RICHARD", "Name-3"},  {TokenKind::name, "SMITH|ANN", "Name-4"},
      {TokenKind::member, "MEM1", "MEM-1"},        {TokenKind::member, "MEM2", "MEM-2"},
      {TokenKind::member, "MEM9", "MEM-3"},        {TokenKind::member, "MEM7", "MEM-4"},
      {TokenKind::icn, "ICN1", "ICN-1"},           {TokenKind::icn, "ICN2", "ICN-2"},
      {TokenKind::ctrl, "CTRL1", "CTRL-1"},        {TokenKind::ctrl, "new", "CTRL-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.token(c.kind, c.value), c.token) << c.value;

  // Seeding the same scope again gives the same numbers.
  Redactor again(true);
  again.seed(wholeScope(file, {&subs}));
  EXPECT_EQ(again.token(TokenKind::name, "SMITH|ANN"), "Name-4");
  Redactor off;
  // With masking off, seeding must leave lookups handing the value back.
  off.seed(wholeScope(file));
  EXPECT_EQ(off.token(TokenKind::pcn, "PCN1"), "PCN1");
}

TEST(Redactor, PatientKeyDisplay) {
  Redactor off;
  EXPECT_EQ(off.patientKeyDisplay("DOE|J"), "DOE, J.");
  EXPECT_EQ(off.patientKeyDisplay("DOE|"), "DOE");
  EXPECT_EQ(off.patientKeyDisplay(""), "");

  Redactor on(true);
  // The order of these four calls fixes Name-1 to Name-4 for the lookups below.
  on.name("Doe", "Jane");  // Name-1
  on.name("Doe", "John");  // Name-2
  on.name("Roe", "");      // Name-3
  // The first literal is split because a hex escape takes in every hex digit after it: written
  // together, the "e" would become part of \x9F. Upper-casing turns the leading "ß" of the first
  // name into two letters, so this person's initial is "SS", not "S".
  on.name(
      "Stra\xC3\x9F"
      "e",
      "\xC3\x9F"
      "ven");  // Name-4, key STRASSE|SSVEN
  EXPECT_EQ(on.patientKeyDisplay(""), "");
  // Jane and John share the initial J, so the key fits both.
  EXPECT_EQ(on.patientKeyDisplay("DOE|J"), "Name-1");  // the first met
  // Without an initial the last name alone decides.
  EXPECT_EQ(on.patientKeyDisplay("DOE|"), "Name-1");
  EXPECT_EQ(on.patientKeyDisplay("ROE|"), "Name-3");
  // Roe was stored with no first name, so no initial can match. The key then becomes a value of
  // its own, and asking again finds the token just made.
  EXPECT_EQ(on.patientKeyDisplay("ROE|R"), "Name-5");  // no match: a token of its own
  EXPECT_EQ(on.patientKeyDisplay("ROE|R"), "Name-5");
  EXPECT_EQ(on.patientKeyDisplay("STRASSE|SS"), "Name-4");
  // A known last name is not enough when an initial is given: X fits neither Jane nor John, so the
  // key does not fall back to Name-1.
  EXPECT_EQ(on.patientKeyDisplay("DOE|X"), "Name-6");
}

TEST(Redactor, SegmentRules) {
  struct Case {
    Elements in;
    Elements out;
  };
  // A person's name becomes one token in the last-name element; first and middle names are
  // emptied, not removed, so later elements keep their positions. A segment too short to have that
  // element is extended, as in the QD case. Names and ids under 82 share one count, giving PROV-1
  // and PROV-2. In PLB only the text after the first component separator is masked: "FB:A:B" keeps
  // "FB" and treats "A:B" as one reference, while "L6" has none and stays. BPR turns account
  // "12345690" into "XXXX90" and "7" into "XXXX7".
  const Case cases[] = {
      {{"CLP", "abc", "1", "10", "5", "", "12", "ICNX"},
       {"CLP", "PCN-1", "1", "10", "5", "", "12", "ICN-1"}},
      {{"NM1", "QC", "1", "DOE", "JOHN", "Q", "", "", "MI", "M1"},
       {"NM1", "QC", "1", "Name-1", "", "", "", "", "MI", "MEM-1"}},
      {{"NM1", "IL", "1", "DOE"}, {"NM1", "IL", "1", "Name-1"}},
      {{"NM1", "74", "1", "", ""}, {"NM1", "74", "1", "", ""}},
      {{"NM1", "QD", "1"}, {"NM1", "QD", "1", ""}},
      // Other subscribers are people too.
      {{"NM1", "GB", "1", "ROE", "ANN", "", "", "", "MI", "OS1"},
       {"NM1", "GB", "1", "Name-1", "", "", "", "", "MI", "MEM-1"}},
      {{"NM1", "82", "1", "SMITH", "PAT", "", "", "", "XX", "123"},
       {"NM1", "82", "1", "PROV-1", "", "", "", "", "XX", "PROV-2"}},
      {{"NM1", "82", "1"}, {"NM1", "82", "1", "PROV-1"}},  // "||" still gets a token
      {{"NM1", "85", "2", "CLINIC", "", "", "", "", "XX", "999"},
       {"NM1", "85", "2", "ORG-1", "", "", "", "", "XX", "PAYEE-1"}},
      {{"NM1", "PR", "2", "ACME"}, {"NM1", "PR", "2", "ACME"}},
      {{"TRN", "1", "T1", "P1"}, {"TRN", "1", "TRN-1", "PAYERID-1"}},
      {{"N1", "PE", "CLINIC", "XX", "999"}, {"N1", "PE", "ORG-1", "XX", "PAYEE-1"}},
      {{"N1", "PR", "ACME", "XV", "P1"}, {"N1", "PR", "ACME", "XV", "PAYERID-1"}},
      {{"N1", "QD", "SOMEONE"}, {"N1", "QD", "SOMEONE"}},
      {{"PER", "BL", "JANE", "TE", "555", "EM", "a@b", "FX", "1"},
       {"PER", "BL", "REDACTED CONTACT", "TE", "REDACTED", "EM", "REDACTED", "FX", "REDACTED"}},
      {{"PER", "BL", ""}, {"PER", "BL", ""}},
      {{"REF", "EA", "X1"}, {"REF", "EA", "MEM-1"}},
      {{"REF", "CE", "X1"}, {"REF", "CE", "MEM-1"}},
      {{"REF", "IG", "POL1"}, {"REF", "IG", "MEM-1"}},  // policy numbers too
      {{"REF", "6R", "C1"}, {"REF", "6R", "CTRL-1"}},
      {{"REF", "TJ", "12-3"}, {"REF", "TJ", "PAYEE-1"}},
      {{"REF", "2U", "PID"}, {"REF", "2U", "PID"}},
      {{"PLB", "999", "20261231", "WO:ABC123", "45.6", "FB:A:B", "25", "L6", "1"},
       {"PLB", "PAYEE-1", "20261231", "WO:ICN-1", "45.6", "FB:ICN-2", "25", "L6", "1"}},
      {{"BPR", "I", "1", "C", "ACH", "CCP", "01", "999", "DA", "12345690", "P1", "", "01", "888",
        "DA", "7"},
       {"BPR", "I", "1", "C", "ACH", "CCP", "01", "000000000", "DA", "XXXX90", "PAYERID-1", "",
        "01", "000000000", "DA", "XXXX7"}},
      {{"DMG", "D8", "19800101", "F"}, {"DMG", "D8", "REDACTED", "F"}},
      {{"N3", "1 MAIN ST", "APT 2"}, {"N3", "REDACTED ADDRESS", ""}},
      {{"N4", "TOWN", "CA", "90000", "US"}, {"N4", "REDACTED", "XX", "00000", "US"}},
      {{"DTM", "472", "20261101"}, {"DTM", "472", "20261101"}},
  };
  for (const Case& c : cases) {
    // A new Redactor per case lets each expected row start at 1, whatever the rows before it used.
    Redactor on(true);
    EXPECT_EQ(on.redactSegment(c.in, ":"), c.out) << c.in[0] << "*" << c.in[1];
    // With masking off, short segments are not extended either.
    EXPECT_EQ(Redactor(false).redactSegment(c.in, ":"), c.in);
  }
  // The PLB tokens are the same ones the composite's reference gets elsewhere.
  Redactor on(true);
  // The whole rest "A:B" is the key, so asking for it directly finds ICN-1. With ">" as the
  // separator the split moves there, and the output is joined with ">" again.
  on.redactSegment({"PLB", "1", "2", "FB:A:B", "1"}, ":");
  EXPECT_EQ(on.token(TokenKind::icn, "A:B"), "ICN-1");
  EXPECT_EQ(on.redactSegment({"PLB", "1", "2", "FB>X", "1"}, ">")[3], "FB>ICN-2");
}

TEST(Redactor, WorkItemIdentifiersAndReasons) {
  engine::WorkItem plb;
  plb.type = engine::ItemType::plb;
  plb.pcn = "NW8812345670";
  plb.reason = "PLB WO offset of $45.60 (ref NW8812345670) reduced this deposit.";
  engine::WorkItem denial;
  denial.type = engine::ItemType::denial;
  denial.pcn = "DMO1";
  denial.reason = "Denied CO-16.";

  Redactor off;
  EXPECT_EQ(off.itemReason(plb), plb.reason);
  EXPECT_EQ(off.itemPcn(plb), "NW8812345670");
  Redactor on(true);
  // The reason is asked for first and so assigns ICN-1; the item's own field must then show the
  // same token, or a reader could not connect the two.
  EXPECT_EQ(on.itemReason(plb), "PLB WO offset of $45.60 (ref ICN-1) reduced this deposit.");
  EXPECT_EQ(on.itemPcn(plb), "ICN-1");
  // Other item types are masked as claim control numbers, which have their own count, hence PCN-1
  // after ICN-1.
  EXPECT_EQ(on.itemPcn(denial), "PCN-1");
  EXPECT_EQ(on.itemReason(denial), "Denied CO-16.");
  // With no reference on the item there is nothing to look for in the reason, so the text must
  // stay whole.
  plb.pcn = "";
  plb.reason = "PLB 72 offset of $1.00 with no claim reference reduced this deposit.";
  EXPECT_EQ(on.itemReason(plb), plb.reason);
}

TEST(SegmentLines, TerminatorsRangesAndClaims) {
  RemitFile file = twoPayees();
  Redactor off;
  auto all = segmentLines(file, off);
  ASSERT_EQ(all.size(), file.segments.size());
  EXPECT_EQ(all[2], (SegmentLine{2, "ST*835*0001~"}));
  // An end past the last segment is cut back: the fixture has 29 segments, so 27 to 400 yields
  // positions 27 and 28.
  auto tail = segmentLines(file, off, 27, 400);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[1].text, "IEA*1*000000001~");
  const auto& claim = file.payments[0].claims[0];
  // The end is inclusive, so the claim's last REF segment is part of the result.
  auto claimLines = segmentLines(file, off, claim.segmentStart, claim.segmentEnd);
  EXPECT_EQ(claimLines.front().text, "CLP*PCN1*1*150*100*0*12*ICN1*11*1~");
  EXPECT_EQ(claimLines.back().text, "REF*6R*CTRL1~");

  std::string text = fixtureText("two_payees.835");
  // Dropping every "~" leaves the line breaks as the only terminators, and the parser must take
  // "\n" as the separator.
  std::string byLine;
  for (char c : text)
    if (c != '~') byLine += c;
  RemitFile lines = twoPayees(byLine);
  EXPECT_EQ(lines.delimiters.segment, "\n");
  // A line-break terminator is left off the line's text, where "~" would be shown.
  EXPECT_EQ(segmentLines(lines, off, 2, 2)[0].text, "ST*835*0001");

  Redactor on(true);
  auto masked = segmentLines(file, on, claim.segmentStart, claim.segmentStart + 1);
  EXPECT_EQ(masked[0].text, "CLP*PCN-1*1*150*100*0*12*ICN-1*11*1~");
  // Five separators follow Name-1 because the emptied name elements are still written.
  EXPECT_EQ(masked[1].text, "NM1*QC*1*Name-1*****MI*MEM-1~");
  // Segments are joined by line breaks with none after the last, so the result is the fixture
  // without its final character.
  EXPECT_EQ(rawSegmentText(file, off), text.substr(0, text.size() - 1));
}

// Two remittances saved back to back, the second with "|" elements, ">"
// components and one segment per line: each is written back, masked or not,
// with its own separators.
TEST(SegmentLines, EachInterchangeWithItsOwnSeparators) {
  const std::string first = fixtureText("two_payees.835");
  std::string second = first;
  // Every separator is replaced in one pass. Since "~" already stood before a line break, the
  // second part has blank lines between segments, and these must not become segments.
  for (char& c : second) c = c == '*' ? '|' : c == ':' ? '>' : c == '~' ? '\n' : c;
  const std::string text = first + "\n" + second;
  RemitFile file = twoPayees(text);
  ASSERT_EQ(file.payments.size(), 4u);
  // Only the switch is recorded: the first interchange uses the file's own delimiters, the second
  // those of the change.
  ASSERT_EQ(file.delimiterChanges.size(), 1u);
  const int start = file.delimiterChanges[0].segmentStart;
  Redactor off;
  // The change takes effect exactly at its start: the segment before it still ends in "~", and the
  // one at it uses "\|".
  EXPECT_EQ(segmentLines(file, off, start - 1, start - 1)[0].text, "IEA*1*000000001~");
  // rfind with position 0 can only match at the beginning, so a result of 0 means "starts with".
  EXPECT_EQ(segmentLines(file, off, start, start)[0].text.rfind("ISA|00|", 0), 0u);
  // Payments 0 and 1 belong to the first interchange, so 2 is the first of the second one.
  const auto& claim = file.payments[2].claims[0];
  Redactor on(true);
  auto masked = segmentLines(file, on, claim.segmentStart, claim.segmentStart + 1);
  EXPECT_EQ(masked[0].text, "CLP|PCN-1|1|150|100|0|12|ICN-1|11|1");
  EXPECT_EQ(masked[1].text, "NM1|QC|1|Name-1|||||MI|MEM-1");
  const std::string raw = rawSegmentText(file, off);
  EXPECT_EQ(raw.rfind(first.substr(0, first.size() - 1) + "\nISA|00|", 0), 0u);
  // 16 is the length of the expected ending, so this also shows that no line break follows the
  // last segment.
  EXPECT_EQ(raw.substr(raw.size() - 16), "\nIEA|1|000000001");
}

TEST(RawExport, KeepsOnlyTheScopedClientsTransactions) {
  RemitFile file = twoPayees();
  // The fixture writes this TIN as "12-3456789"; both sides are normalized before they are
  // compared.
  WorkspaceScope scope = filterByWorkspace({&file}, {}, "123456789");
  ASSERT_EQ(scope.remits.size(), 1u);
  Redactor off;
  std::string text = rawX12Export(scope, off);
  EXPECT_EQ(text.rfind("### two_payees.835\nISA*00*", 0), 0u);
  EXPECT_NE(text.find("CLP*PCN1*"), std::string::npos);
  // The envelope is written as loaded, so GE still says 2 although one transaction remains.
  EXPECT_NE(text.find("GE*2*1~\nIEA*1*000000001~"), std::string::npos);
  // These texts all come from the second payee's transaction; finding one would mean another
  // client's data had leaked.
  for (const char* other : {"OTHERPCN", "CLINIC TWO", "ROE", "TRACE2", "0002"})
    EXPECT_EQ(text.find(other), std::string::npos) << other;

  Redactor on(true);
  // Seeding first gives the tokens the scope's order, not the order in which the export meets
  // them.
  on.seed(scope);
  std::string masked = rawX12Export(scope, on);
  EXPECT_NE(masked.find("CLP*PCN-1*1*150*100*0*12*ICN-1*11*1~"), std::string::npos);
  EXPECT_EQ(masked.find("DOE"), std::string::npos);

  // Without a TIN everything is in scope; two files are one blank line apart.
  RemitFile second = twoPayees();
  second.name = "b.835";
  WorkspaceScope both = filterByWorkspace({&file, &second}, {}, "");
  std::string all = rawX12Export(both, off);
  EXPECT_NE(all.find("OTHERPCN"), std::string::npos);
  EXPECT_NE(all.find("IEA*1*000000001~\n\n### b.835\nISA"), std::string::npos);
  // No payment has the key "5", so no file is in scope and not even a heading is written.
  EXPECT_EQ(rawX12Export(filterByWorkspace({&file}, {}, "5"), off), "");
  EXPECT_EQ(rawX12ExportName(true, "2026-12-16"), "quorvial_raw_redacted_2026-12-16.txt");
  EXPECT_EQ(rawX12ExportName(false, "2026-12-16"), "quorvial_raw_original_2026-12-16.txt");
}

}  // namespace
}  // namespace quorvial::privacy

#include <cstdlib>

#include "core/demo/demo.hpp"
#include "core/resident/resident.hpp"

namespace quorvial::privacy {
namespace {

// The masked raw export of the sample data for a pinned day. The same text
// is checked against the WebAssembly build, so both number tokens alike.
TEST(RawExport, SampleDataGolden) {
  resident::ResidentStore store;
  auto files = demo::generateDemoFiles("2026-12-16");
  // The first generated file is the submission and the rest are remittances, hence the loop from
  // 1.
  int subs = store.addSubmission(readers::parse837(files[0].text, files[0].name, {"s1"}));
  std::vector<int> remits;
  for (std::size_t i = 1; i < files.size(); ++i)
    remits.push_back(store.addRemit(
        readers::parse835(files[i].text, files[i].name, {"r" + std::to_string(i), 0})));
  int scope = store.makeScope(remits, {subs}, "", {});
  int handle = store.newRedactor(true);
  // The submission is not part of the exported text, but seeding visits it too, so its values take
  // their numbers before the export runs.
  store.redactor(handle).seed(store.scope(scope));
  std::string text = rawX12Export(store.scope(scope), store.redactor(handle));
  EXPECT_EQ(store.redactor(handle).patientKeyDisplay("SAMPLEY|B"), "Name-1");

  std::string path = std::string(QUORVIAL_SOURCE_DIR) +
                     "/core/privacy/tests/fixtures/demo_raw_redacted_2026-12-16.txt";
  // Setting the variable rewrites the golden file from this run. The temporary stream is closed at
  // the end of the statement, so the comparison below reads the complete new text.
  if (std::getenv("QUORVIAL_UPDATE_GOLDEN") != nullptr)
    std::ofstream(path, std::ios::binary) << text;
  EXPECT_EQ(text, fixtureText("demo_raw_redacted_2026-12-16.txt"));

  // A replaced redactor's handle is refused; removed files stay in old scopes.
  int replaced = store.newRedactor(false);
  EXPECT_THROW(store.redactor(handle), std::invalid_argument);
  // The store refuses the removed handle, yet the scope made earlier must still be able to read
  // the file.
  store.removeFile(remits[0]);
  EXPECT_THROW(store.remit(remits[0]), std::invalid_argument);
  // 27 characters cover exactly the heading and its line break.
  EXPECT_EQ(rawX12Export(store.scope(scope), store.redactor(replaced)).substr(0, 27),
            "### demo_northwind_era.835\n");
}

}  // namespace
}  // namespace quorvial::privacy
