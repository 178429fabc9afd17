/*
 * Checks how 835 remittance text becomes payments, claims, service lines and issues, from clean
 * fixtures to damaged, hostile and oversized input. Small builders wrap segment lists in a
 * transaction and then an interchange, so most cases state just the segments they are about, and
 * the result is compared field by field or as JSON with the positions removed. Amounts are whole
 * cents and segment indexes count from 0 at the ISA, which puts the ST at 2, the BPR at 3 and the
 * first body segment of a built payment at 6. The last tests cover ids, text ownership and reading
 * payment by payment.
 */
#include "core/readers/remit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/readers/json.hpp"

namespace quorvial::readers {
namespace {

// Opens in binary mode so that CR LF and other bytes reach the reader as stored, which the layout
// variants depend on. A file that cannot be opened fails the check but still returns, with empty
// text. The name may hold a subfolder, such as hostile/huge-amounts.835.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUORVIAL_SOURCE_DIR) + "/core/readers/tests/fixtures/835/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The file id becomes the prefix of the ids below it: with "r1" the first payment is r1:t0, its
// first claim r1:t0:c0 and that claim's first line r1:t0:c0:l0.
RemitFile read(const std::string& text, const std::string& fileId = "r1") {
  return parse835(text, "era.835", Parse835Options{fileId, static_cast<std::int64_t>(text.size())});
}

// Returns a copy, because the file it is taken from is a temporary that dies at the end of the
// statement. A text without payments throws before the reader's result can be used.
Payment firstPayment(const std::string& text) {
  return read(text).payments.at(0);
}

// Ends at ISA16, the component separator, without a segment terminator, so each user has to add
// the "~" that starts the next segment.
const std::string kIsa =
    "ISA*00*          *00*          *ZZ*PAYER          *ZZ*PROVIDER       *240105*1200*^*00501*"
    "000000001*0*P*:";

// ST, the body and an SE with the right count.
std::string transaction(const std::vector<std::string>& body, const std::string& control = "0001") {
  // The declared count includes the ST and the SE, hence the 2 added to the body: three body
  // segments give SE*5. Tests that need a wrong or missing SE write the transaction out by hand
  // instead.
  std::string out = "ST*835*" + control + "~";
  for (const std::string& s : body) out += s + "~";
  out += "SE*" + std::to_string(body.size() + 2) + "*" + control + "~";
  return out;
}

// The transactions must already end in "~", since the GE is appended directly to them. The GE
// count stays 1 however many transactions are passed.
std::string interchange(const std::string& transactions, const std::string& gs08 = "005010X221A1") {
  return kIsa + "~GS*HP*PAYER*PROVIDER*20240105*1200*1*X*" + gs08 + "~" + transactions +
         "GE*1*1~IEA*1*000000001~";
}

// A transaction with a good header around the given claims and PLBs.
std::string payment(const std::string& amount, const std::vector<std::string>& body,
                    const std::string& creditDebit = "C") {
  // Twelve separators after the CHK in BPR04 put the date in BPR16. These three segments take
  // indexes 3 to 5, so the first entry of the given body stands at 6 and the second at 7; the
  // expected segment indexes in the tests are counted from there.
  std::vector<std::string> all = {
      "BPR*I*" + amount + "*" + creditDebit + "*CHK************20240105", "N1*PR*PAYER",
      "N1*PE*CLINIC*XX*1234567893"};
  all.insert(all.end(), body.begin(), body.end());
  return interchange(transaction(all));
}

std::vector<std::string> codes(const std::vector<Issue>& issues) {
  std::vector<std::string> out;
  for (const Issue& i : issues) out.push_back(i.code);
  return out;
}

// The pointer leads into the given list, so the payment or file that owns the list must be kept in
// a variable while the pointer is used. Null means no issue has that code; with several, the first
// in order is returned.
const Issue* find(const std::vector<Issue>& issues, const std::string& code) {
  for (const Issue& i : issues)
    if (i.code == code) return &i;
  return nullptr;
}

// The claims of a payment without ids and segment positions, so that the
// same claims read from differently laid out files compare equal.
nlohmann::json withoutPositions(nlohmann::json j) {
  // The argument is taken by value, so the caller's JSON is left as it was. Erasing a key that is
  // absent does nothing, which lets one list of names serve each kind of object, and the names go
  // at every depth. Scalars fall through unchanged and end the recursion.
  if (j.is_object()) {
    for (const char* key : {"id", "segmentStart", "segmentEnd", "segmentIndex"}) j.erase(key);
    for (auto& [key, value] : j.items()) value = withoutPositions(value);
  } else if (j.is_array()) {
    for (auto& value : j) value = withoutPositions(value);
  }
  return j;
}

// Control number, version, transaction index and issues are left out on purpose: they differ
// between layouts that carry the same money. The two-interchange variant, for example, numbers its
// later payments 0002 and 0003, and a rewrapped file has an extra issue.
nlohmann::json content(const Payment& p) {
  return withoutPositions(nlohmann::json{{"claims", p.claims},
                                         {"plbs", p.plbs},
                                         {"totals", p.totals},
                                         {"payer", p.payer},
                                         {"payee", p.payee},
                                         {"amount", p.amount},
                                         {"paymentDate", p.paymentDate},
                                         {"traceNumber", p.traceNumber}});
}

// Pins the fixture the layout tests use as their reference, so a change to balanced.835 has to be
// carried through the indexes and amounts here. Its 38 segments run from the ISA at 0 to the IEA
// at 37, with the transaction at 2 to 35.
TEST(Parse835, ReadsEveryFieldOfAWellFormedFile) {
  RemitFile file = read(fixture("balanced.835"));
  EXPECT_EQ(file.id, "r1");
  EXPECT_EQ(file.kind, "835");
  EXPECT_TRUE(file.issues.empty());
  ASSERT_EQ(file.segments.size(), 38u);
  EXPECT_EQ(elementTexts(file.segments[2]),
            (std::vector<std::string>{"ST", "835", "0001", "005010X221A1"}));
  // The order is element, component, segment and repetition separator; the last is optional.
  EXPECT_EQ(file.delimiters, (Delimiters{"*", ":", "~", "^"}));

  ASSERT_EQ(file.payments.size(), 1u);
  const Payment& p = file.payments[0];
  EXPECT_EQ(p.id, "r1:t0");
  EXPECT_EQ(p.fileId, "r1");
  EXPECT_EQ(p.fileName, "era.835");
  EXPECT_EQ(p.controlNumber, "0001");
  EXPECT_EQ(p.version, "005010X221A1");
  EXPECT_EQ(p.handlingCode, "I");
  EXPECT_EQ(p.amount, 52500);
  EXPECT_EQ(p.creditDebit, "C");
  EXPECT_EQ(p.method, "ACH");
  EXPECT_EQ(p.paymentDate, "2024-01-05");
  EXPECT_EQ(p.traceNumber, "EFT12345");
  EXPECT_EQ(p.payerTin, "1512345678");
  EXPECT_EQ(p.productionDate, "2024-01-04");
  EXPECT_EQ(p.payer, (Payer{"ACME HEALTH PLAN", "ACME01", "XV", "CLAIMS DEPT 8005551212"}));
  EXPECT_EQ(p.payee, (Payee{"SUNRISE CLINIC", "1234567893", "123456789", "XX"}));
  EXPECT_TRUE(p.issues.empty()) << nlohmann::json(p.issues).dump();
  // Fields in order: paid by claims, provider adjustments, expected payment, difference, balanced.
  // Here 55000 - 2500 = 52500, which equals the amount in the BPR, so the difference is 0.
  EXPECT_EQ(p.totals, (PaymentTotals{55000, 2500, 52500, 0, true}));
  EXPECT_EQ(p.segmentStart, 2);
  // Extents include both ends: the payment runs from its ST at 2 to its SE at 35.
  EXPECT_EQ(p.segmentEnd, 35);

  ASSERT_EQ(p.claims.size(), 2u);
  const RemitClaim& c = p.claims[0];
  EXPECT_EQ(c.id, "r1:t0:c0");
  EXPECT_EQ(c.pcn, "P1");
  EXPECT_EQ(c.status, "1");
  EXPECT_EQ(c.charge, 50000);
  EXPECT_EQ(c.paid, 40000);
  EXPECT_EQ(c.patientResponsibility, 5000);
  EXPECT_EQ(c.filingIndicator, "12");
  EXPECT_EQ(c.payerClaimControl, "PCC111");
  EXPECT_EQ(c.facilityCode, "11");
  EXPECT_EQ(c.frequency, "1");
  EXPECT_EQ(c.patient, (PersonName{"DOE", "JANE", "Q", "MI", "M123"}));
  // Parties that may be absent are read through accessors whose result tests false when there is
  // none, as the corrected patient shows next.
  EXPECT_EQ(c.insured(), (PersonName{"DOE", "JOHN", "", "MI", "M123"}));
  EXPECT_FALSE(c.correctedPatient());
  EXPECT_EQ(c.renderingNpi, "1999999984");
  EXPECT_EQ(c.crossoverPayer(), "MEDIGAP PLAN");
  EXPECT_EQ(c.remarks, (std::vector<std::string>{"MA01", "N20"}));
  EXPECT_EQ(c.statementFrom, "2023-12-01");
  EXPECT_EQ(c.statementTo, "2023-12-02");
  EXPECT_EQ(c.receivedDate, "2023-12-10");
  EXPECT_EQ(c.coverageAmount(), 45000);
  EXPECT_FALSE(c.interestAmount());
  EXPECT_TRUE(c.balanced());
  EXPECT_EQ(c.segmentStart, 11);
  EXPECT_EQ(c.segmentEnd, 30);

  ASSERT_EQ(c.serviceLines.size(), 2u);
  const ServiceLine& l = c.serviceLines[0];
  EXPECT_EQ(l.id, "r1:t0:c0:l0");
  EXPECT_EQ(l.qualifier, "HC");
  EXPECT_EQ(l.procedure, "99214");
  EXPECT_EQ(l.modifiers, (std::vector<std::string>{"25"}));
  EXPECT_EQ(l.charge, 30000);
  EXPECT_EQ(l.paid, 25000);
  EXPECT_EQ(l.units, "1");
  EXPECT_EQ(l.originalQualifier(), "HC");
  EXPECT_EQ(l.originalProcedure(), "99215");
  EXPECT_EQ(l.originalModifiers(), (std::vector<std::string>{"25", "59"}));
  EXPECT_EQ(l.serviceDate, "2023-12-01");
  ASSERT_EQ(l.adjustments.size(), 2u);
  // The last number is the index of the CAS segment itself. The two adjustments carry 23 and 24,
  // so they come from separate segments, and together they explain the line: 30000 - 2000 - 3000 =
  // 25000.
  EXPECT_EQ(l.adjustments[0], (Adjustment{"CO", "45", 2000, "", 23}));
  EXPECT_EQ(l.adjustments[1], (Adjustment{"PR", "2", 3000, "1", 24}));
  EXPECT_EQ(l.allowed, 28000);
  EXPECT_EQ(l.remarks, (std::vector<std::string>{"N130"}));
  EXPECT_EQ(l.controlNumber, "LINE1");
  EXPECT_EQ(l.segmentStart, 21);
  EXPECT_EQ(l.segmentEnd, 27);
  const ServiceLine& l2 = c.serviceLines[1];
  EXPECT_EQ(l2.procedure, "87070");
  EXPECT_TRUE(l2.modifiers.empty());
  EXPECT_EQ(l2.originalProcedure(), "");
  // No allowed amount is different from an allowed amount of zero, so the field is tested for
  // presence.
  EXPECT_FALSE(l2.allowed);
  EXPECT_EQ(l2.segmentStart, 28);
  EXPECT_EQ(l2.segmentEnd, 30);

  const RemitClaim& c2 = p.claims[1];
  EXPECT_EQ(c2.id, "r1:t0:c1");
  EXPECT_EQ(c2.remarks, (std::vector<std::string>{"MA02"}));
  EXPECT_FALSE(c2.insured());
  EXPECT_FALSE(c2.crossoverPayer());
  EXPECT_EQ(c2.adjustments.size(), 1u);
  // The claim ends before the PLB that follows it.
  EXPECT_EQ(c2.segmentStart, 31);
  EXPECT_EQ(c2.segmentEnd, 33);

  ASSERT_EQ(p.plbs.size(), 1u);
  // The three parts of an adjustment are reason, reference and amount in cents, and the final 34
  // is the segment index, just after the second claim's last segment.
  EXPECT_EQ(p.plbs[0], (PlbRecord{"1234567893", "2023-12-31", {{"WO", "FCN99", 2500}}, 34}));
}

// Two ways of saying "none" are kept apart: crossoverPayer and an adjustment's quantity vanish
// from the object, while insured, correctedPatient, interestAmount and allowed stay as null. Code
// that reads the JSON sees a different shape for each, so moving a field from one group to the
// other changes the format.
TEST(Parse835, JsonOmitsAbsentOptionalFieldsAndNullsTheNoneOnes) {
  nlohmann::json j = read(fixture("balanced.835"));
  // The size is what the caller put in the options, which read() fills with the byte length of the
  // text.
  EXPECT_EQ(j["size"], 1082);
  EXPECT_EQ(j["kind"], "835");
  EXPECT_EQ(j["delimiters"]["repetition"], "^");
  EXPECT_EQ(j["segments"][2], nlohmann::json::parse(R"(["ST","835","0001","005010X221A1"])"));
  const nlohmann::json& claim = j["payments"][0]["claims"][0];
  const nlohmann::json& other = j["payments"][0]["claims"][1];
  EXPECT_EQ(claim["crossoverPayer"], "MEDIGAP PLAN");
  EXPECT_FALSE(other.contains("crossoverPayer"));
  EXPECT_TRUE(other["insured"].is_null());
  EXPECT_TRUE(claim["correctedPatient"].is_null());
  EXPECT_TRUE(claim["interestAmount"].is_null());
  EXPECT_EQ(claim["coverageAmount"], 45000);
  // Cents have to be written as integers; a double would show up in the text as 50000.0.
  EXPECT_TRUE(claim["charge"].is_number_integer());
  const nlohmann::json& line = claim["serviceLines"][0];
  EXPECT_FALSE(line["adjustments"][0].contains("quantity"));
  EXPECT_EQ(line["adjustments"][1]["quantity"], "1");
  EXPECT_TRUE(claim["serviceLines"][1]["allowed"].is_null());
  EXPECT_EQ(line["renderingNpi"], "");
  EXPECT_EQ(j["payments"][0]["totals"],
            nlohmann::json::parse(R"({"sumClaimPaid":55000,"sumPlb":2500,"expectedPayment":52500,
                                      "diff":0,"balanced":true})"));
  EXPECT_EQ(j["payments"][0]["plbs"][0],
            nlohmann::json::parse(R"({"providerId":"1234567893","fiscalPeriodDate":"2023-12-31",
              "adjustments":[{"reason":"WO","reference":"FCN99","amount":2500}],"segmentIndex":34})"));
  // The key counts catch a field that is added to or dropped from the JSON without this test being
  // updated. The second claim has one key fewer because it has no crossover payer.
  EXPECT_EQ(claim.size(), 28u);  // every field, with crossoverPayer
  EXPECT_EQ(other.size(), 27u);
  EXPECT_EQ(line.size(), 23u);
  EXPECT_EQ(j["payments"][0].size(), 22u);
}

TEST(Parse835, JsonTextEscapesWhatIsNotPlainText) {
  // Quotes, backslashes, control characters and bytes that are not UTF-8.
  RemitFile file = read(payment("1", {"CLP*P\"1\\*1*1*1",
                                      "NM1*QC*1*D\x1FOE*J\xFF"
                                      "ANE",
                                      "REF*6R*\t\xC3\xA9"}));
  // The direct writer escapes the quote, the backslash and control characters, replaces the byte
  // 0xFF with U+FFFD, and passes valid UTF-8 such as \xC3\xA9 through as it is.
  std::string text = remitFileJson(file);
  EXPECT_NE(text.find(R"("P\"1\\")"), std::string::npos);
  EXPECT_NE(text.find(R"("D\u001fOE")"), std::string::npos);
  EXPECT_NE(text.find("\"J\xEF\xBF\xBD"
                      "ANE\""),
            std::string::npos);
  EXPECT_NE(text.find("\"\\t\xC3\xA9\""), std::string::npos);
  nlohmann::json parsed = nlohmann::json::parse(text);
  EXPECT_EQ(parsed["payments"][0]["claims"][0]["pcn"], "P\"1\\");
  // Both sides are dumped before they are compared, because JSON built from the records can hold
  // the raw 0xFF where the parsed text holds U+FFFD. The library keeps object keys sorted, so the
  // order in which the direct writer puts its fields plays no part.
  EXPECT_EQ(dumpJson(nlohmann::json(file)), dumpJson(parsed));
}

// Files as they come from real clearinghouses must read to the same claims.
TEST(Parse835, LayoutVariantsLoseNoClaim) {
  // Each payment of each variant must equal this one, so a claim, line or adjustment lost or
  // doubled by a layout shows up as a difference.
  nlohmann::json expected = content(read(fixture("balanced.835")).payments.at(0));
  struct Case {
    const char* file;
    std::size_t payments;
    std::vector<std::string> issueCodes;
    Delimiters delimiters;
  };
  // The delimiters are those of the first envelope. With "^" between elements there is no
  // repetition separator left, hence the nullopt. For the two mismatch files the envelope's
  // component separator is still the one reported, although the composites use another, and the
  // payment carries the warning.
  const Case cases[] = {
      {"variant-lf.835", 1, {}, {"*", ":", "\n", "^"}},
      {"variant-crlf.835", 1, {}, {"*", ":", "~", "^"}},
      {"variant-single-line.835", 1, {}, {"*", ":", "~", "^"}},
      {"variant-pipe.835", 1, {}, {"|", ":", "~", "^"}},
      {"variant-caret.835", 1, {}, {"^", ":", "~", std::nullopt}},
      {"variant-rewrapped.835", 1, {"COMPONENT_SEP_MISMATCH"}, {"*", ":", "~", "^"}},
      {"variant-isa16-gt.835", 1, {"COMPONENT_SEP_MISMATCH"}, {"*", ">", "~", "^"}},
      {"variant-two-interchanges.835", 3, {}, {"*", ":", "~", "^"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    RemitFile file = read(fixture(c.file));
    EXPECT_EQ(file.delimiters, c.delimiters);
    EXPECT_TRUE(file.issues.empty());
    ASSERT_EQ(file.payments.size(), c.payments);
    for (std::size_t i = 0; i < file.payments.size(); ++i) {
      const Payment& p = file.payments[i];
      // Numbering runs on through the whole file and does not start again at a second interchange.
      EXPECT_EQ(p.id, "r1:t" + std::to_string(i));
      EXPECT_EQ(p.transactionIndex, static_cast<int>(i));
      EXPECT_EQ(content(p), expected);
      EXPECT_EQ(codes(p.issues), c.issueCodes);
    }
  }
  RemitFile gt = read(fixture("variant-isa16-gt.835"));
  EXPECT_EQ(gt.payments[0].issues.at(0).message,
            "Composite element uses \":\" instead of ISA16 \">\"; parsed automatically.");
  // Segment 21 is the first claim's first SVC, where the first composite element with the other
  // separator is met.
  EXPECT_EQ(gt.payments[0].issues.at(0).segmentIndex, 21);
  RemitFile two = read(fixture("variant-two-interchanges.835"));
  EXPECT_EQ(two.payments[1].controlNumber, "0002");
  EXPECT_EQ(two.payments[2].controlNumber, "0003");
  EXPECT_EQ(two.payments[2].claims[0].id, "r1:t2:c0");
  // The first interchange fills 0 to 37, so the second has its ISA at 38, its GS at 39 and its ST
  // at 40.
  EXPECT_EQ(two.payments[1].segmentStart, 40);
  // The third payment shares the second interchange, so it adds just its own 34 segments, from ST
  // to SE, without another four for the envelope.
  EXPECT_EQ(two.segments.size(), 38u + 38u + 34u);
}

// Signs are kept all the way through: a reversal has negative charge, payment and adjustments, and
// the same balance rule holds for it, as -30000 + 5000 = -25000.
TEST(Parse835, ReversalAndCorrectionBalanceWithNegativeAmounts) {
  RemitFile file = read(fixture("reversal-correction.835"));
  const Payment& p = file.payments.at(0);
  EXPECT_TRUE(p.issues.empty()) << nlohmann::json(p.issues).dump();
  ASSERT_EQ(p.claims.size(), 2u);
  const RemitClaim& reversal = p.claims[0];
  EXPECT_EQ(reversal.status, "22");
  EXPECT_EQ(reversal.charge, -30000);
  EXPECT_EQ(reversal.paid, -25000);
  EXPECT_EQ(reversal.frequency, "8");
  EXPECT_TRUE(reversal.balanced());
  ASSERT_EQ(reversal.serviceLines.at(0).adjustments.size(), 2u);
  EXPECT_EQ(reversal.serviceLines.at(0).adjustments[1].amount, -3000);
  EXPECT_TRUE(reversal.serviceLines.at(0).balanced());
  const RemitClaim& correction = p.claims[1];
  EXPECT_EQ(correction.payerClaimControl, "PCC333");
  EXPECT_EQ(correction.patient.first, "JAIN");
  // The corrected name is stored beside the patient's name and does not overwrite it: the first
  // name above is still JAIN.
  EXPECT_EQ(correction.correctedPatient(), (PersonName{"DOE", "JANE", "", "", ""}));
  // The reversal's -25000 is added like any other payment, so the correction's 30000 leaves 5000.
  EXPECT_EQ(p.totals, (PaymentTotals{5000, 0, 5000, 0, true}));
  EXPECT_EQ(p.method, "CHK");
  EXPECT_EQ(p.paymentDate, "2024-02-10");
}

// The rule is charge minus adjustments minus paid, in cents and without tolerance. Adjustments on
// service lines count toward their claim as well, but line charges and line payments do not.
TEST(Parse835, BalanceMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> body;
    std::vector<std::string> messages;  // every balance issue, in order
  };
  // In the third case the line's 15.00 is all that either level has: 100.00 - 15.00 - 80.00 = 5.00
  // for both. In the fourth the claim also has 5.00 of its own, so 100.00 - 5.00 - 15.00 = 80.00
  // balances while the line, which sees just its own CAS, is still off by 5.00. In the last the
  // 999.00 line balances by itself and leaves the claim alone.
  const Case cases[] = {
      {"claim off by a cent",
       {"CLP*P1*1*100.00*80.00", "CAS*CO*45*19.99"},
       {"Claim P1: CLP03 − ΣCAS ≠ CLP04 (off by 0.01)"}},
      {"claim off by minus a cent",
       {"CLP*P1*1*100.00*80.00", "CAS*CO*45*20.01"},
       {"Claim P1: CLP03 − ΣCAS ≠ CLP04 (off by -0.01)"}},
      {"line and claim off",
       {"CLP*P1*1*100.00*80.00", "SVC*HC:99213*100.00*80.00", "CAS*CO*45*15.00"},
       {"Claim P1: CLP03 − ΣCAS ≠ CLP04 (off by 5.00)",
        "Claim P1 line 99213: SVC02 − ΣCAS ≠ SVC03 (off by 5.00)"}},
      {"line off while the claim balances",
       {"CLP*P1*1*100.00*80.00", "CAS*OA*23*5.00", "SVC*HC:99213*100.00*80.00", "CAS*CO*45*15.00",
        "SVC*HC:99212*0*0"},
       {"Claim P1 line 99213: SVC02 − ΣCAS ≠ SVC03 (off by 5.00)"}},
      {"line charges and payments do not enter the claim balance",
       {"CLP*P1*1*100.00*80.00", "CAS*CO*45*20.00", "SVC*HC:99213*999.00*999.00"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case pays 80.00 in CLP04, so the payment total ties out and adds no issue of its own.
    const Payment p = firstPayment(payment("80.00", c.body));
    std::vector<std::string> messages;
    for (const Issue& i : p.issues)
      if (i.code == "CLAIM_UNBALANCED" || i.code == "LINE_UNBALANCED")
        messages.push_back(i.message);
    EXPECT_EQ(messages, c.messages);
    // The count proves that nothing but the expected balance issues was reported.
    EXPECT_EQ(codes(p.issues).size(), c.messages.size()) << nlohmann::json(p.issues).dump();
  }
  const Payment off = firstPayment(payment("80.00", cases[2].body));
  // The difference is kept in cents with its sign, 500 for 5.00. The claim's issue points to its
  // CLP at 6, the line's to its SVC at 7.
  EXPECT_EQ(off.claims[0].balanceDiff, 500);
  EXPECT_EQ(off.issues[0].segmentIndex, 6);
  EXPECT_EQ(off.issues[1].segmentIndex, 7);
  EXPECT_EQ(off.issues[0].hint,
            "The payer's adjustments do not explain the full difference between "
            "billed and paid. Review the claim before posting.");
  EXPECT_FALSE(off.issues[1].hint);
}

// The expected payment is the sum of the claims' payments minus the sum of the PLB amounts, and
// the difference is the signed BPR amount minus that. A positive PLB therefore lowers the deposit
// and a negative one raises it.
TEST(Parse835, PaymentBalanceWithProviderAdjustments) {
  struct Case {
    const char* name;
    std::string amount;
    std::string creditDebit;
    std::vector<std::string> body;
    PaymentTotals totals;
  };
  // In the first case 100.00 + 80.00 - 10.00 = 170.00. A debit turns the BPR amount negative, so
  // 100.00 with "D" is compared as -100.00, which equals 0 - 100.00. A PLB of -25.00 gives 100.00
  // + 25.00 = 125.00.
  const Case cases[] = {
      {"two claims and a PLB",
       "170.00",
       "C",
       {"CLP*A*1*100*100", "CLP*B*1*100*80*0", "CAS*CO*45*20", "PLB*X*20231231*WO:F1*10.00"},
       {18000, 1000, 17000, 0, true}},
      {"debit that the PLB explains",
       "100.00",
       "D",
       {"CLP*A*4*100*0", "CAS*CO*50*100", "PLB*X*20231231*WO:F1*100.00"},
       {0, 10000, -10000, 0, true}},
      {"negative PLB raises the expected payment",
       "125.00",
       "C",
       {"CLP*A*1*100*100", "PLB*X*20231231*L6:INT*-25.00"},
       {10000, -2500, 12500, 0, true}},
      {"several PLB adjustments in one segment",
       "50.00",
       "C",
       {"CLP*A*1*100*100", "PLB*X*20231231*WO:F1*30.00*FB:F2*20.00"},
       {10000, 5000, 5000, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Payment p = firstPayment(payment(c.amount, c.body, c.creditDebit));
    EXPECT_EQ(p.totals, c.totals);
    EXPECT_FALSE(find(p.issues, "PAYMENT_UNBALANCED"));
  }
  const Payment off =
      firstPayment(payment("100.00", {"CLP*A*1*100*100", "PLB*X*20231231*WO:F1*-0.50"}, "D"));
  // Here the signs work against each other: expected is 100.00 + 0.50 = 100.50, the debit stands
  // for -100.00, and -100.00 - 100.50 = -200.50.
  EXPECT_EQ(off.totals, (PaymentTotals{10000, -50, 10050, -20050, false}));
  const Issue* issue = find(off.issues, "PAYMENT_UNBALANCED");
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->message, "BPR02 (-100.00) ≠ ΣCLP04 − ΣPLB (100.50); difference -200.50.");
  // The mismatch belongs to the payment as a whole, so it points to no segment.
  EXPECT_FALSE(issue->segmentIndex);
}

TEST(Parse835, PaymentDateTable) {
  struct Case {
    const char* name;
    std::string bpr;
    std::string paymentDate;
    std::vector<std::string> codes;
    std::string dateMessage;
  };
  // Eleven separators after BPR04 instead of twelve leave the date one place short.
  const std::string shifted = "BPR*I*0*C*CHK***********20240105";  // BPR15 holds the date
  // The date is taken from BPR15 just for the methods CHK and NON, and just when BPR16 is empty.
  // For ACH, BPR15 is the receiver's account, so digits that look like a date must not become one.
  // A BPR16 that is present but invalid is quoted in the message, even with a good date in BPR15.
  // The wire lacks BPR13, and the last row shows a six-digit date, 240105, read as 2024-01-05.
  const Case cases[] = {
      {"normal check", "BPR*I*0*C*CHK************20240105", "2024-01-05", {}, ""},
      {"shifted check", shifted, "2024-01-05", {"BPR16_SHIFTED"}, ""},
      {"shifted non-payment",
       "BPR*I*0*C*NON***********20240105",
       "2024-01-05",
       {"BPR16_SHIFTED"},
       ""},
      {"ACH cannot be shifted",
       "BPR*I*0*C*ACH***********20240105",
       "",
       {"BPR16_MISSING", "BPR_BANK_MISSING"},
       "BPR16 (payment effective date) is missing or invalid."},
      {"thirteenth month is quoted, never shifted",
       "BPR*I*0*C*CHK***********20240105*20241301",
       "",
       {"BPR16_MISSING"},
       "BPR16 (payment effective date \"20241301\") is not a valid calendar date."},
      {"complete ACH", "BPR*I*0*C*ACH*CCP*01*1*DA*2*3**01*4*DA*5*20240105", "2024-01-05", {}, ""},
      {"wire with a bank field missing",
       "BPR*I*0*C*FWT*CCP*01*1*DA*2*3**01**DA*5*20240105",
       "2024-01-05",
       {"BPR_BANK_MISSING"},
       ""},
      {"empty BPR03 is credit", "BPR*I*0**CHK************240105", "2024-01-05", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no claims and an amount of 0 the payment balances, so the issues left are those of the
    // BPR.
    std::string text = interchange(transaction({c.bpr, "N1*PR*P", "N1*PE*C*XX*1"}));
    const Payment p = firstPayment(text);
    EXPECT_EQ(p.paymentDate, c.paymentDate);
    EXPECT_EQ(codes(p.issues), c.codes);
    EXPECT_EQ(p.creditDebit, "C");
    if (!c.dateMessage.empty()) EXPECT_EQ(find(p.issues, "BPR16_MISSING")->message, c.dateMessage);
    // Index 3 is the BPR, behind the ISA, the GS and the ST.
    for (const Issue& i : p.issues) EXPECT_EQ(i.segmentIndex, 3);
  }
}

// Each defect this reader reports, with its exact severity, level, text,
// segment and hint.
TEST(Parse835, EveryIssueCode) {
  const std::string bpr = "BPR*I*0*C*CHK************20240105";
  const std::vector<std::string> parties = {"N1*PR*P", "N1*PE*C*XX*1"};
  // Puts a valid BPR and both parties before the extra segments, so the first extra stands at
  // index 6 inside an interchange, and each case adds little beyond its own defect.
  auto body = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = {bpr};
    all.insert(all.end(), parties.begin(), parties.end());
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  struct Case {
    std::string text;
    bool fileLevel;
    Issue expected;
  };
  const std::string noHint;
  // Indexes are counted by the same layout: in the NOT_835 case the good transaction covers 2 to
  // 6, so the 999 starts at 7. An adjustment before the SVC counts for the claim alone, which is
  // why claim P7 balances at 10 - 1 - 9 while its line is off by 10 - 8 = 2.00. In the PLB case 72
  // has a reference and is not reported, whereas WO has none.
  const Case cases[] = {
      {transaction(body({})),
       true,
       {Severity::warning, "NO_ISA",
        "File has no ISA envelope; delimiters were inferred from the ST segment.", std::nullopt,
        std::nullopt}},
      {interchange(transaction(body({})) + "ST*999*0002~AK1*HP*1~SE*3*0002~"),
       true,
       {Severity::warning, "NOT_835", "Skipped transaction set 999 (not an 835).", 7,
        std::nullopt}},
      {interchange("ST*835*0042~" + bpr + "~N1*PR*P~N1*PE*C*XX*1~"),
       true,
       {Severity::error, "TRUNCATED",
        "Transaction ST*835*0042 has no matching SE segment. The file appears truncated.", 2,
        "Re-download the ERA from your clearinghouse; a partial file cannot be reconciled "
        "reliably."}},
      {interchange(transaction(body({"CLP*P1*1*1*1", "SVC*HC>99213*1*1"}))),
       false,
       {Severity::warning, "COMPONENT_SEP_MISMATCH",
        "Composite element uses \">\" instead of ISA16 \":\"; parsed automatically.", 7,
        "Common when a clearinghouse re-wraps an 835 in a new ISA envelope without rewriting inner "
        "separators."}},
      {interchange(transaction(body({"CLP*P1*1*12.3.4*0"}))),
       false,
       {Severity::error, "BAD_AMOUNT", "CLP03 has a non-numeric amount \"12.3.4\"", 6,
        std::nullopt}},
      {interchange(transaction({"BPR*I*0*C*CHK***********20240105", "N1*PR*P", "N1*PE*C*XX*1"})),
       false,
       {Severity::warning, "BPR16_SHIFTED",
        "Payment date was placed in BPR15 instead of BPR16 (shifted check BPR); recovered "
        "automatically.",
        3, std::nullopt}},
      {interchange(transaction({"BPR*I*0*C*CHK", "N1*PR*P", "N1*PE*C*XX*1"})),
       false,
       {Severity::warning, "BPR16_MISSING", "BPR16 (payment effective date) is missing or invalid.",
        3, std::nullopt}},
      {interchange(transaction({"BPR*I*0*C*ACH************20240105", "N1*PR*P", "N1*PE*C*XX*1"})),
       false,
       {Severity::warning, "BPR_BANK_MISSING",
        "BPR12–BPR15 (receiver bank routing/account) are incomplete for an electronic payment.", 3,
        "Non-blocking: reconciliation still runs, but bank tie-out by account will need the TRN02 "
        "trace number."}},
      {interchange(transaction({bpr, "N1*PR*P", "N1*PE*C*XX"})),
       false,
       {Severity::warning, "N1PE_ID_MISSING", "N103/N104 (payee identifier) missing on N1*PE.", 5,
        std::nullopt}},
      {interchange(transaction(body({"CLP*P7*1*10*9"}))),
       false,
       {Severity::warning, "CLAIM_UNBALANCED", "Claim P7: CLP03 − ΣCAS ≠ CLP04 (off by 1.00)", 6,
        "The payer's adjustments do not explain the full difference between billed and paid. "
        "Review the claim before posting."}},
      {interchange(transaction(body({"CLP*P7*1*10*9", "CAS*CO*45*1", "SVC*HC:97110*10*8"}))),
       false,
       {Severity::warning, "LINE_UNBALANCED",
        "Claim P7 line 97110: SVC02 − ΣCAS ≠ SVC03 (off by 2.00)", 8, std::nullopt}},
      {interchange("ST*835*0001~" + bpr + "~N1*PR*P~N1*PE*C*XX*1~SE*25*0001~"),
       false,
       {Severity::warning, "SE01_COUNT",
        "SE01 declares 25 segments but the transaction contains 5.", 6,
        "Envelope defect only. Amounts were still reconciled; tell the payer/clearinghouse if it "
        "repeats."}},
      {interchange(transaction(parties)),
       false,
       {Severity::error, "NO_BPR", "Missing BPR (financial information) segment.", 2,
        std::nullopt}},
      {interchange(transaction({bpr, "N1*PE*C*XX*1"})),
       false,
       {Severity::warning, "N1PR_MISSING", "Payer identification (N1*PR) is missing.", std::nullopt,
        std::nullopt}},
      {interchange(transaction({bpr, "N1*PR*P"})),
       false,
       {Severity::warning, "N1PE_MISSING", "Payee identification (N1*PE) is missing.", std::nullopt,
        std::nullopt}},
      {interchange(transaction(body({"CLP*P1*1*10*10"}))),
       false,
       {Severity::warning, "PAYMENT_UNBALANCED",
        "BPR02 (0.00) ≠ ΣCLP04 − ΣPLB (10.00); difference -10.00.", std::nullopt,
        "The deposit does not tie out to the claims in this ERA. Check for missing claims or an "
        "unreported offset."}},
      {interchange(transaction(body({"PLB*X*20231231*WO*0*72:FCN1*0"}))),
       false,
       {Severity::warning, "PLB_NO_REFERENCE",
        "PLB WO adjustment of 0.00 has no FCN/claim reference.", 6,
        "Ask the payer for the original claim number; untraceable takebacks are a common source of "
        "unapplied cash."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.code);
    RemitFile file = read(c.text);
    // The reader keeps two lists: defects of the envelope or of a whole transaction set go to the
    // file, defects inside an 835 go to its payment.
    const std::vector<Issue>& issues = c.fileLevel ? file.issues : file.payments.at(0).issues;
    // The lookup goes by code because some cases raise others too: the claim that pays 9 under a
    // BPR of 0 also leaves the payment unbalanced.
    const Issue* found = find(issues, c.expected.code);
    ASSERT_TRUE(found) << nlohmann::json(file.issues).dump()
                       << nlohmann::json(file.payments[0].issues).dump();
    EXPECT_EQ(*found, c.expected);
  }
  // An empty SE01 is shown as "?".
  RemitFile empty = read(interchange("ST*835*1~" + bpr + "~N1*PR*P~N1*PE*C*XX*1~SE**1~"));
  EXPECT_EQ(find(empty.payments[0].issues, "SE01_COUNT")->message,
            "SE01 declares ? segments but the transaction contains 5.");
}

TEST(Parse835, SegmentCountAcceptsOnlyDecimalDigits) {
  // Four segments, so with the SE that each case appends the true count is 5.
  const std::string head = "ST*835*1~BPR*I*0*C*CHK************20240105~N1*PR*P~N1*PE*C*XX*1~";
  struct Case {
    std::string se01;
    bool flagged;
  };
  // Leading zeros and surrounding spaces are accepted, as " 5 " and "005" show. A sign, a decimal
  // point, a hex prefix and an empty element are not. The twenty nines do not fit in 64 bits and
  // must be reported as a wrong count, not wrapped around to some other number.
  const Case cases[] = {{"5", false},  {"005", false}, {" 5 ", false},
                        {"6", true},   {"+5", true},   {"5.0", true},
                        {"0x5", true}, {"", true},     {"99999999999999999999", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.se01);
    RemitFile file = read(interchange(head + "SE*" + c.se01 + "*1~"));
    EXPECT_EQ(find(file.payments[0].issues, "SE01_COUNT") != nullptr, c.flagged);
  }
}

// A transaction cut off before its SE still becomes a payment, with the claims read so far, and
// the next ST starts a fresh one. The complete payment must come out balanced, so nothing of the
// cut one may leak into it.
TEST(Parse835, TransactionsAndInterchangesInOneFile) {
  RemitFile file = read(fixture("truncated-then-complete.835"));
  EXPECT_EQ(codes(file.issues), (std::vector<std::string>{"TRUNCATED", "NOT_835"}));
  ASSERT_EQ(file.payments.size(), 2u);
  const Payment& cut = file.payments[0];
  EXPECT_EQ(cut.segmentStart, 2);
  EXPECT_EQ(cut.segmentEnd, 14);  // the last segment before the next ST
  ASSERT_EQ(cut.claims.size(), 1u);
  EXPECT_EQ(cut.claims[0].pcn, "P1");
  // With neither SE nor PLB behind it, the open claim ends where the cut payment ends, at 14.
  EXPECT_EQ(cut.claims[0].segmentEnd, 14);
  const Payment& whole = file.payments[1];
  EXPECT_EQ(whole.segmentStart, 15);
  EXPECT_EQ(whole.id, "r1:t1");
  // A truncated transaction uses up an index like any other, so the complete one is t1.
  EXPECT_EQ(whole.transactionIndex, 1);
  EXPECT_EQ(whole.controlNumber, "0002");
  EXPECT_TRUE(whole.totals.balanced);
  EXPECT_EQ(whole.claims.size(), 2u);
  EXPECT_EQ(file.issues[1].segmentIndex, 49);
}

// Damaged envelopes lose no payment: each case gives the payments' control
// numbers and the file's issue codes, with good transactions read as ever.
TEST(Parse835, DamagedEnvelopes) {
  // Two headers: one for a transaction with the 280 claim below, and one with an amount of 0 that
  // balances without claims. SE*6 and SE*5 are their right counts, so no count issue is added.
  const std::string bpr = "BPR*I*280*C*CHK************20240105~N1*PR*P~N1*PE*C*XX*1~";
  const std::string none = "BPR*I*0*C*CHK************20240105~N1*PR*P~N1*PE*C*XX*1~";
  const std::string clp = "CLP*P280*1*280*280**MC*ICN1~";
  std::string piped = kIsa + "~GS*HP*PAYER*PROVIDER*20240105*1200*2*X*005010X221A1~ST*835*0009~" +
                      bpr + clp + "SE*6*0009~GE*1*2~IEA*1*000000002~";
  // Just the element separator changes; ":" and "~" stay. Reading this interchange with the first
  // one's "*" would find no elements in it.
  for (char& c : piped)
    if (c == '*') c = '|';
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> controls;
    std::vector<std::string> codes;
  };
  // The first two cases differ in the 999's SE alone, and it is the missing one that adds NO_SE.
  // In the third, a new ISA ends the open interchange, and the separators are taken from it
  // afresh.
  const Case cases[] = {
      {"a 999 without SE before the 835",
       interchange("ST*999*1~AK1*HP*1~ST*835*2~" + bpr + clp + "SE*6*2~" + "ST*835*3~" + none +
                   "SE*5*3~"),
       {"2", "3"},
       {"NOT_835", "NO_SE"}},
      {"a 999 with its SE, as before",
       interchange("ST*999*1~AK1*HP*1~SE*3*1~ST*835*2~" + bpr + clp + "SE*6*2~"),
       {"2"},
       {"NOT_835"}},
      {"a second interchange with other separators after a missing IEA",
       kIsa + "~GS*HP*PAYER*PROVIDER*20240105*1200*1*X*005010X221A1~ST*835*1~" + none +
           "SE*5*1~GE*1*1~" + piped,
       {"1", "0009"},
       {"MISSING_IEA"}},
      {"a claim after SE, outside any transaction",
       interchange("ST*835*4~" + none + "SE*5*4~" + clp + "CAS*CO*45*1~"),
       {"4"},
       {"OUTSIDE_TRANSACTION"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RemitFile file = read(c.text);
    std::vector<std::string> controls;
    // The control numbers show which transactions survived and in what order; a reader that
    // swallowed the 835 after the open 999 would lose "2" here.
    for (const Payment& p : file.payments) controls.push_back(p.controlNumber);
    EXPECT_EQ(controls, c.controls);
    EXPECT_EQ(codes(file.issues), c.codes);
  }
  const RemitFile skipped = read(cases[0].text);
  EXPECT_EQ(skipped.issues[1].message,
            "Skipped transaction set 999 (not an 835), which has no SE segment; reading went on "
            "after it.");
  EXPECT_EQ(skipped.payments[0].claims.at(0).paid, 28000);
  const RemitFile piped2 = read(cases[2].text);
  EXPECT_EQ(piped2.payments[1].claims.at(0).pcn, "P280");
  EXPECT_EQ(piped2.issues[0].message, kMissingIeaMessage);
  const RemitFile stray = read(cases[3].text);
  // Both the CLP at 7 and the CAS at 8 are stray, but they give one issue, which names the first
  // of them.
  EXPECT_EQ(stray.issues[0].segmentIndex, 7);
  EXPECT_EQ(stray.issues[0].message,
            "Segment CLP stands outside any transaction set (before its ST or after its SE), so "
            "it was not read.");
}

TEST(Parse835, VersionComesFromTheLatestGsElseSt03) {
  const std::string bpr = "BPR*I*0*C*CHK************20240105~N1*PR*P~N1*PE*C*XX*1~";
  // Four transactions, one for each state of the GS: none seen yet, one in force, one already
  // closed by its GE, and a new one whose GS08 is empty. The last falls back to ST03 and does not
  // inherit GS08B from the group before.
  std::string text = kIsa + "~ST*835*1*ST03A~" + bpr + "SE*5*1~" +
                     "GS*HP*A*B*20240105*1200*1*X*GS08B~ST*835*2*ST03B~" + bpr + "SE*5*2~GE*1*1~" +
                     "ST*835*3*ST03C~" + bpr + "SE*5*3~" +
                     "GS*HP*A*B*20240105*1200*2*X*~ST*835*4*ST03D~" + bpr + "SE*5*4~";
  RemitFile file = read(text);
  ASSERT_EQ(file.payments.size(), 4u);
  EXPECT_EQ(file.payments[0].version, "ST03A");
  EXPECT_EQ(file.payments[1].version, "GS08B");
  EXPECT_EQ(file.payments[2].version, "GS08B");  // stays in force across GE
  EXPECT_EQ(file.payments[3].version, "ST03D");
}

TEST(Parse835, CompositesAdjustmentsAndProviderAdjustments) {
  // ">" where the envelope says ":": read correctly, noted once per transaction.
  std::vector<std::string> claim = {"CLP*P1*1*0*0", "SVC*HC>99213>25*0*0**2*HC>99214>25>59",
                                    "SVC*HC>99212*0*0", "PLB*X*20231231*FB>X>Y*0"};
  RemitFile file =
      read(interchange(transaction({"BPR*I*0*C*CHK************20240105", "N1*PR*P", "N1*PE*C*XX*1",
                                    claim[0], claim[1], claim[2], claim[3]}) +
                       transaction({"BPR*I*0*C*CHK************20240105", "N1*PR*P", "N1*PE*C*XX*1",
                                    claim[0], claim[2]},
                                   "0002")));
  const Payment& p = file.payments.at(0);
  EXPECT_EQ(codes(p.issues), (std::vector<std::string>{"COMPONENT_SEP_MISMATCH"}));
  const ServiceLine& line = p.claims.at(0).serviceLines.at(0);
  EXPECT_EQ(line.procedure, "99213");
  EXPECT_EQ(line.modifiers, (std::vector<std::string>{"25"}));
  EXPECT_EQ(line.units, "2");
  EXPECT_EQ(line.originalProcedure(), "99214");
  EXPECT_EQ(line.originalModifiers(), (std::vector<std::string>{"25", "59"}));
  // The PLB reference is everything after the reason, joined again with ":" whichever separator
  // the file used, so FB>X>Y gives "X:Y".
  EXPECT_EQ(p.plbs.at(0).adjustments.at(0), (PlbAdjustment{"FB", "X:Y", 0}));
  // The note is given again in the second transaction: once per payment, not once per file.
  EXPECT_EQ(codes(file.payments.at(1).issues),
            (std::vector<std::string>{"COMPONENT_SEP_MISMATCH"}));

  // The first composite has an empty fourth component and goes on past the sixth: M1, then a gap,
  // then M2 and M3 are taken, while M4 and M5 are not. The CAS mixes triplets with and without a
  // quantity, which shifts if an empty element is dropped, and ends without a last quantity.
  const Payment q = firstPayment(
      payment("0", {"CLP*P1*1*0*0", "SVC*HC:A1:M1::M2:M3:M4:M5*0*0***AD:B1:::X1:X2:X3:X4:X5",
                    "CAS*CO*1*1*1*2*2**3*3*3*4*4*4*5*5*5*6*6*6*7*7*7*8*8*8*9*-1", "CAS*PR**5*1*6*6",
                    "PLB*X*20231231*WO*0*L6:A:B*1.25**9*72*0"}));
  const ServiceLine& l = q.claims.at(0).serviceLines.at(0);
  // Modifiers stand in components 3 to 6 only; what follows is description.
  EXPECT_EQ(l.modifiers, (std::vector<std::string>{"M1", "M2", "M3"}));
  EXPECT_EQ(l.originalQualifier(), "AD");
  EXPECT_EQ(l.originalModifiers(), (std::vector<std::string>{"X1", "X2"}));
  ASSERT_EQ(l.adjustments.size(), 10u);  // nine triplets, then one of two: no limit of six
  EXPECT_EQ(l.adjustments[0].quantity(), "1");
  // The empty element after the second amount is its quantity; skipping it would make the next
  // reason into a quantity. Index 8 is the CAS, after the CLP at 6 and the SVC at 7.
  EXPECT_EQ(l.adjustments[1], (Adjustment{"CO", "2", 200, "", 8}));
  EXPECT_EQ(l.adjustments[8], (Adjustment{"CO", "9", -100, "", 8}));
  // A triplet without a reason is skipped.
  EXPECT_EQ(l.adjustments[9], (Adjustment{"PR", "6", 600, "", 9}));
  const PlbRecord& plb = q.plbs.at(0);
  ASSERT_EQ(plb.adjustments.size(), 3u);  // the pair with an empty composite is skipped
  EXPECT_EQ(plb.adjustments[0], (PlbAdjustment{"WO", "", 0}));
  EXPECT_EQ(plb.adjustments[1], (PlbAdjustment{"L6", "A:B", 125}));
  EXPECT_EQ(plb.adjustments[2], (PlbAdjustment{"72", "", 0}));
  // Filtered by code, because these adjustments do not add up against charges of 0 and so raise
  // balance issues as well.
  std::vector<std::string> noReference;
  for (const Issue& i : q.issues)
    if (i.code == "PLB_NO_REFERENCE") noReference.push_back(i.message);
  EXPECT_EQ(noReference,
            (std::vector<std::string>{"PLB WO adjustment of 0.00 has no FCN/claim reference.",
                                      "PLB 72 adjustment of 0.00 has no FCN/claim reference."}));
}

TEST(Parse835, CasTripletsEightAndEmptyReason) {
  // Eight triplets of 1.00 in the first CAS and 27.00 in the second make up the whole charge of
  // 35.00.
  const Payment p =
      firstPayment(payment("0", {"CLP*P1*1*35*0", "CAS*CO*1*1**2*1**3*1**4*1**5*1**6*1**7*1**8*1*",
                                 "CAS*PR**9*1*45*27"}));
  const RemitClaim& c = p.claims.at(0);
  ASSERT_EQ(c.adjustments.size(), 9u);
  EXPECT_EQ(c.adjustments[7].carc(), "8");
  EXPECT_EQ(c.adjustments[8], (Adjustment{"PR", "45", 2700, "", 8}));
  // Shows that the triplet without a reason is left out of the sums too: with its 9.00 counted the
  // claim would be off by -9.00.
  EXPECT_TRUE(c.balanced());
}

TEST(Parse835, PayeeIdentifiers) {
  struct Case {
    std::vector<std::string> segments;
    std::string npi;
    std::string tin;
  };
  // FI fills the tax number, while XX and PI both fill the npi field, so that field can hold an id
  // such as P-77 that is no NPI. A REF*TJ sets the tax number and replaces one taken from the N1,
  // as the fourth case shows.
  const Case cases[] = {
      {{"N1*PE*C*XX*1234567893"}, "1234567893", ""},
      {{"N1*PE*C*FI*123456789"}, "", "123456789"},
      {{"N1*PE*C*PI*P-77"}, "P-77", ""},
      {{"N1*PE*C*FI*111111111", "REF*TJ*222222222"}, "", "222222222"},
      {{"N1*PE*C*XX*1234567893", "REF*TJ*222222222"}, "1234567893", "222222222"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> body = {"BPR*I*0*C*CHK************20240105", "N1*PR*P"};
    body.insert(body.end(), c.segments.begin(), c.segments.end());
    const Payment p = firstPayment(interchange(transaction(body)));
    SCOPED_TRACE(c.segments[0]);
    EXPECT_EQ(p.payee.npi, c.npi);
    EXPECT_EQ(p.payee.tin, c.tin);
    EXPECT_TRUE(p.issues.empty());
  }
}

TEST(Parse835, SegmentsOutOfPlaceAreIgnored) {
  // The first claim does not open until the twelfth segment, so the CAS, SVC, NM1, AMT and MOA
  // before it have nothing to attach to. Further on, a claim date and amount follow the SVC, a
  // service date precedes it, and an N1 stands in the middle of the claim.
  const Payment p = firstPayment(payment("0", {"TRN*1*LATE",
                                               "CAS*CO*45*1",
                                               "SVC*HC:1*1*1",
                                               "NM1*QC*1*X",
                                               "AMT*AU*1",
                                               "MOA***MA01",
                                               "N1*PR*SECOND*XV*ID2",
                                               "REF*2U*IGNORED",
                                               "PER*CX*A*TE*1",
                                               "PER*CX*B",
                                               "LX*1",
                                               "CLP*P1*1*0*0",
                                               "DTM*472*20240101",
                                               "SVC*HC:2*0*0",
                                               "DTM*232*20240101",
                                               "AMT*AU*5",
                                               "LQ*XX*N1",
                                               "N1*PE*C2*XX*9",
                                               "LQ*HE*N2",
                                               "CAS*CO*45*0"}));
  // A TRN that comes after the N1 loops is not taken.
  EXPECT_EQ(p.traceNumber, "");
  // A later N1*PR replaces the payer's name and id, but the first PER*CX stays the contact: "A 1"
  // is its name and number, and the second PER does not overwrite it.
  EXPECT_EQ(p.payer.name, "SECOND");
  EXPECT_EQ(p.payer.id, "ID2");
  EXPECT_EQ(p.payer.contact, "A 1");
  ASSERT_EQ(p.claims.size(), 1u);
  const RemitClaim& c = p.claims[0];
  EXPECT_EQ(c.statementFrom, "");  // a claim date read in the line state is not the claim's
  EXPECT_FALSE(c.coverageAmount());
  // The MOA came before the CLP, and the LQ code goes to the line; neither reaches the claim.
  EXPECT_TRUE(c.remarks.empty());
  const ServiceLine& l = c.serviceLines.at(0);
  EXPECT_EQ(l.serviceDate, "");                            // claim dates are never copied to lines
  EXPECT_EQ(l.remarks, (std::vector<std::string>{"N2"}));  // LQ follows the open line in any state
  EXPECT_TRUE(l.adjustments.empty());
  EXPECT_EQ(c.adjustments.size(), 1u);  // a CAS after N1 belongs to the claim
  EXPECT_EQ(l.segmentEnd, c.segmentEnd);
}

TEST(Parse835, ExtentsEndBeforeTheNextLoop) {
  // By index: CLP P1 at 6, its SVC and DTM at 7 and 8, CLP P2 at 9, two SVCs at 10 and 11, REF at
  // 12, LX at 13, CLP P3 at 14.
  const Payment p = firstPayment(
      payment("0", {"CLP*P1*1*0*0", "SVC*HC:1*0*0", "DTM*472*20240101", "CLP*P2*1*0*0",
                    "SVC*HC:2*0*0", "SVC*HC:3*0*0", "REF*6R*X", "LX*2", "CLP*P3*1*0*0"}));
  ASSERT_EQ(p.claims.size(), 3u);
  EXPECT_EQ(p.claims[0].segmentStart, 6);
  EXPECT_EQ(p.claims[0].segmentEnd, 8);
  EXPECT_EQ(p.claims[0].serviceLines[0].segmentEnd, 8);
  EXPECT_EQ(p.claims[1].serviceLines[0].segmentStart, 10);
  EXPECT_EQ(p.claims[1].serviceLines[0].segmentEnd, 10);
  EXPECT_EQ(p.claims[1].serviceLines[1].segmentEnd, 12);
  // The LX at 13 announces the next loop, so it belongs to neither claim P2 nor its last line.
  EXPECT_EQ(p.claims[1].segmentEnd, 12);
  // The last claim ends before the SE.
  EXPECT_EQ(p.claims[2].segmentStart, 14);
  EXPECT_EQ(p.claims[2].segmentEnd, 14);
}

// Three reasons for refusing a whole text, each with its own message: X12 without an 835, text
// that is no X12 at all, and an envelope without any transaction. Here the reader throws; other
// defects are recorded as issues and reading goes on.
TEST(Parse835, FatalTexts) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {fixture("only-999.835"), kNo835Message},
      {"Dear provider, this is a letter.", kNotX12Message},
      {kIsa + "~GS*HP*A~GE*0*1~", kNoTransactionMessage},
  };
  for (const Case& c : cases) {
    try {
      read(c.text);
      // Reached when nothing was thrown; without it, a text that reads normally would pass the
      // test.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const X12FatalError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(std::string(kNo835Message),
            "No 835 transaction sets found. Is this a different X12 type (e.g. 837 or 999)?");
}

TEST(Parse835, EnvelopeFreeFileReadsNormally) {
  RemitFile file = read(fixture("no-envelope.835"));
  EXPECT_EQ(codes(file.issues), (std::vector<std::string>{"NO_ISA"}));
  ASSERT_EQ(file.payments.size(), 1u);
  EXPECT_EQ(file.payments[0].version, "005010X221A1");  // from ST03
  // The payment must equal that of the enveloped file, so separators found without an ISA lead to
  // the same claims.
  EXPECT_EQ(content(file.payments[0]), content(read(fixture("balanced.835")).payments.at(0)));
}

// Amounts of more than 13 digits of dollars are refused like any unreadable
// amount: past them, sums of a few would leave what the page holds exactly.
TEST(Parse835, HugeAmountsAreRefused) {
  const Payment p = firstPayment(fixture("hostile/huge-amounts.835"));
  // The claims are kept and counted; it is their amounts that fall back to 0. The refused text has
  // 15 digits before the point.
  EXPECT_EQ(p.claims.size(), 120u);
  EXPECT_EQ(p.amount, 0);
  EXPECT_EQ(p.claims[0].charge, 0);
  EXPECT_EQ(p.totals.sumClaimPaid, 0);
  const Issue* bad = find(p.issues, "BAD_AMOUNT");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->message, "BPR02 has a non-numeric amount \"999999999999999.99\"");
}

// Every fixture, and every input that ever made a reader fail (kept under
// the fixtures folder), reads to a file or is refused with a message.
TEST(Parse835, EveryFixtureReadsOrIsRefused) {
  std::filesystem::path root =
      std::string(QUORVIAL_SOURCE_DIR) + "/core/readers/tests/fixtures/835";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // The path is made relative to the folder because fixture() puts that folder in front again,
    // subfolders such as hostile included.
    std::string text = fixture(std::filesystem::relative(entry.path(), root).string());
    SCOPED_TRACE(entry.path().string());
    try {
      RemitFile file = read(text);
      EXPECT_FALSE(file.payments.empty());
      // The last argument makes the parser return a discarded value instead of throwing, so bad
      // JSON fails this check and the loop goes on to the next file.
      EXPECT_FALSE(nlohmann::json::parse(remitFileJson(file), nullptr, false).is_discarded());
    } catch (const X12FatalError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
  // Guards against a run that finds too few files and passes without having tested much.
  EXPECT_GE(files, 15);
}

// The same interchange written with "|" elements, ">" components and one
// segment per line.
std::string pipes(std::string text) {
  // One pass with a single choice per character, so a replacement is never replaced again. The ISA
  // is rewritten along with the rest, which makes the new separators the ones its envelope
  // declares.
  for (char& c : text) {
    if (c == '*')
      c = '|';
    else if (c == ':')
      c = '>';
    else if (c == '~')
      c = '\n';
  }
  return text;
}

// Damaged and hostile remittances: each case says what the reader must make
// of it, and a good transaction beside the bad one reads unchanged.
TEST(Parse835, HostileInput) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> fileCodes;
    std::vector<std::string> paymentCodes;  // of the first payment
    std::function<void(const RemitFile&)> check;
  };
  // Balances exactly at 50.00 and has its own control number and claim id, so anything carried
  // over from the damaged transaction before it would show.
  const std::string good =
      transaction({"BPR*I*50*C*CHK************20240105", "N1*PR*PAYER",
                   "N1*PE*CLINIC*XX*1234567893", "CLP*G1*1*50*50**MC*ICN9", "SVC*HC:99213*50*50"},
                  "0009");
  // In the drug line the description sits in component 7, behind three empty modifier places, and
  // so stays out of the modifiers. In the second case the ignored CAS and SVC give one issue and
  // no amounts. A bad date leaves its field empty and is quoted in the issue; 2024-12-31 is
  // refused because the dashed form is not accepted. The last case changes separators between
  // interchanges.
  const Case cases[] = {
      {"a drug line's description is not a modifier",
       interchange(
           transaction({"BPR*I*10*C*CHK************20240105", "N1*PR*PAYER",
                        "N1*PE*CLINIC*XX*1234567893", "CLP*D1*1*10*10**MC*ICN1",
                        "SVC*HC:J3490:JW::::Sod Chl 0.9%see NDC#*10*10***HC:J3490:::::Desc"}) +
           good),
       {},
       {},
       [](const RemitFile& f) {
         const ServiceLine& l = f.payments.at(0).claims.at(0).serviceLines.at(0);
         EXPECT_EQ(l.procedure, "J3490");
         EXPECT_EQ(l.modifiers, (std::vector<std::string>{"JW"}));
         EXPECT_EQ(l.originalProcedure(), "J3490");
         EXPECT_TRUE(l.originalModifiers().empty());
       }},
      {"adjustments and a service line before any claim",
       interchange(transaction({"BPR*I*10*C*CHK************20240105", "N1*PR*PAYER",
                                "N1*PE*CLINIC*XX*1234567893", "CAS*CO*45*5", "SVC*HC:99213*5*0",
                                "CLP*O1*1*10*10**MC*ICN1"}) +
                   good),
       {},
       {"OUTSIDE_CLAIM"},
       [](const RemitFile& f) {
         // The CAS at 6 and the SVC at 7 are both outside a claim, yet just the first is reported.
         const Issue& issue = f.payments.at(0).issues.at(0);
         EXPECT_EQ(issue.severity, Severity::warning);
         EXPECT_EQ(issue.segmentIndex, 6);
         EXPECT_EQ(
             issue.message,
             "CAS segment outside any claim (no CLP before it) was ignored, with its amounts.");
         EXPECT_TRUE(f.payments.at(0).claims.at(0).serviceLines.empty());
       }},
      {"dates that are no calendar dates",
       interchange(
           transaction({"BPR*I*10*C*CHK************20240105", "N1*PR*PAYER",
                        "N1*PE*CLINIC*XX*1234567893", "CLP*D1*1*10*10**MC*ICN1", "DTM*050*20241399",
                        "SVC*HC:99212*10*10", "DTM*472*20240230", "PLB*1*2024-12-31*WO:X*0"}) +
           good),
       {},
       {"BAD_DATE", "BAD_DATE", "BAD_DATE"},
       [](const RemitFile& f) {
         const Payment& p = f.payments.at(0);
         EXPECT_EQ(p.issues[0].message,
                   "DTM02 (received date \"20241399\") is not a valid calendar date.");
         EXPECT_EQ(p.issues[0].severity, Severity::warning);
         EXPECT_EQ(p.issues[0].segmentIndex, 7);
         EXPECT_EQ(p.issues[1].message,
                   "DTM02 (service date \"20240230\") is not a valid calendar date.");
         EXPECT_EQ(p.issues[2].message,
                   "PLB02 (fiscal period date \"2024-12-31\") is not a valid calendar date.");
         EXPECT_EQ(p.claims.at(0).receivedDate, "");
         EXPECT_EQ(p.claims.at(0).serviceLines.at(0).serviceDate, "");
       }},
      {"a second interchange with separators of its own",
       interchange(transaction({"BPR*I*10*C*CHK************20240105", "N1*PR*PAYER",
                                "N1*PE*CLINIC*XX*1234567893", "CLP*S1*1*10*10**MC*ICN1",
                                "SVC*HC:99212:25*10*10"})) +
           "\r\n" + pipes(interchange(good)),
       {},
       {},
       [](const RemitFile& f) {
         ASSERT_EQ(f.payments.size(), 2u);
         EXPECT_EQ(f.payments[0].claims.at(0).serviceLines.at(0).modifiers,
                   (std::vector<std::string>{"25"}));
         // ISA, GS, ST: two back from the payment's start is the envelope where the new separators
         // begin.
         const int second = f.payments[1].segmentStart - 2;  // its ISA
         EXPECT_EQ(f.segments.idAt(second), "ISA");
         ASSERT_EQ(f.delimiterChanges.size(), 1u);
         EXPECT_EQ(f.delimiterChanges[0].segmentStart, second);
         EXPECT_EQ(f.delimiterChanges[0].delimiters,
                   (Delimiters{"|", ">", "\n", std::string("^")}));
         // The change takes effect at the ISA itself; one segment earlier the file's first
         // separators still hold.
         EXPECT_EQ(f.delimitersAt(second - 1), f.delimiters);
         EXPECT_EQ(f.delimitersAt(second).element, "|");
         // The change list also has to appear in the directly written JSON, since without it the
         // segments after this point could not be written back with their own separators.
         EXPECT_EQ(remitFileJson(f).find("\"delimiterChanges\":[{\"segmentStart\":" +
                                         std::to_string(second)) == std::string::npos,
                   false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemitFile file = read(c.text);
    EXPECT_EQ(codes(file.issues), c.fileCodes);
    // Stops here when there is no payment, because front() and back() need one.
    ASSERT_FALSE(file.payments.empty());
    EXPECT_EQ(codes(file.payments.front().issues), c.paymentCodes);
    // The good transaction is always the last payment, read in full.
    const Payment& last = file.payments.back();
    ASSERT_EQ(last.claims.size(), 1u);
    EXPECT_EQ(last.claims[0].pcn, "G1");
    EXPECT_EQ(last.claims[0].paid, 5000);
    EXPECT_EQ(last.claims[0].serviceLines.at(0).procedure, "99213");
    EXPECT_TRUE(last.totals.balanced);
    if (c.check) c.check(file);
  }
}

// The sign must survive when the dollars are 0, as in -0.01. The smallest 64-bit value is there
// because it cannot be negated without overflow.
TEST(DollarsText, Table) {
  EXPECT_EQ(dollarsText(0), "0.00");
  EXPECT_EQ(dollarsText(1), "0.01");
  EXPECT_EQ(dollarsText(-1), "-0.01");
  EXPECT_EQ(dollarsText(-20050), "-200.50");
  EXPECT_EQ(dollarsText(123456789), "1234567.89");
  EXPECT_EQ(dollarsText(INT64_MIN), "-92233720368547758.08");
}

// Claim and line ids carry their positions in decimal, however many digits,
// and however long the id grows past what a record holds inline.
TEST(Parse835, IdsCountPastOneDigit) {
  // Twelve claims of eleven lines each take both counters from 9 to 10, where an id built for a
  // single digit would go wrong. With zero amounts throughout, nothing else is at issue.
  std::vector<std::string> body;
  for (int i = 0; i < 12; ++i) {
    body.push_back("CLP*P" + std::to_string(i) + "*1*0*0*0*MC");
    for (int j = 0; j < 11; ++j) body.push_back("SVC*HC:99213*0*0");
  }
  for (const std::string fileId :
       {std::string("r1"), std::string("r123456789"), "r" + std::string(70, '7')}) {
    SCOPED_TRACE(fileId);
    const Payment p = read(payment("0", body), fileId).payments.at(0);
    ASSERT_EQ(p.claims.size(), 12u);
    EXPECT_EQ(p.claims[10].id, fileId + ":t0:c10");
    EXPECT_EQ(p.claims[11].serviceLines.at(0).id, fileId + ":t0:c11:l0");
    EXPECT_EQ(p.claims[11].serviceLines.at(10).id, fileId + ":t0:c11:l10");
    EXPECT_EQ(p.claims[9].serviceLines.at(9).id, fileId + ":t0:c9:l9");
  }
}

// The control numbers as read view the file's text; the payment keeps that
// text, so a payment outlives its file, and a copy views nothing.
TEST(Parse835, ControlNumbersViewTheTextThePaymentKeeps) {
  // The four long control numbers are 10 to 14 characters, while P2 is short enough to be held
  // inline.
  const std::string text =
      payment("80", {"CLP*PCN-000000017*1*100*80**MC*ICN-4400000001",
                     "NM1*82*1*DOC*A****XX*1234567893", "SVC*HC:99213*100*80", "CAS*CO*45*20",
                     "REF*6R*LINE-CONTROL-1", "CLP*P2*1*0*0**MC*I2"});
  // Declared outside the block so that the file is destroyed before the payment is looked at.
  Payment moved;
  {
    RemitFile file = read(text);
    moved = std::move(file.payments.at(0));
  }
  const Payment copy = moved;
  const Payment* both[] = {&moved, &copy};
  for (const Payment* p : both) {
    const RemitClaim& c = p->claims.at(0);
    // Moving keeps the views along with the text they point into. Copying gives each control
    // number its own storage, so the copy does not depend on the original's text.
    const bool viewing = p == &moved;
    EXPECT_EQ(c.pcn.viewed(), viewing);
    EXPECT_EQ(c.payerClaimControl.viewed(), viewing);
    EXPECT_EQ(c.renderingNpi.viewed(), viewing);
    EXPECT_EQ(c.serviceLines.at(0).controlNumber.viewed(), viewing);
    EXPECT_EQ(c.pcn, "PCN-000000017");
    EXPECT_EQ(c.payerClaimControl, "ICN-4400000001");
    EXPECT_EQ(c.renderingNpi, "1234567893");
    EXPECT_EQ(c.serviceLines.at(0).controlNumber, "LINE-CONTROL-1");
    // Short ones stand inline either way.
    EXPECT_FALSE(p->claims.at(1).pcn.viewed());
    EXPECT_EQ(p->claims.at(1).pcn, "P2");
  }
  // Equality goes by content: a viewed number and an owned one with the same characters are equal,
  // in the records and in their JSON.
  EXPECT_EQ(moved, copy);
  EXPECT_EQ(nlohmann::json(moved), nlohmann::json(copy));
}

// Read payment by payment, the reader hands over each payment in file order
// and lets it go: while the last is handed over no more is held than while
// the first was, where the same file read whole holds every one of them.
TEST(Parse835, PaymentsHandedOverOneAtATimeAreLetGo) {
  std::string transactions;
  for (int t = 0; t < 40; ++t) {
    std::vector<std::string> body = {"BPR*I*0*C*CHK************20240105",
                                     "TRN*1*T" + std::to_string(t) + "*1", "N1*PR*PAYER",
                                     "N1*PE*CLINIC*XX*1234567893"};
    for (int c = 0; c < 25; ++c) {
      body.push_back("CLP*P" + std::to_string(c) + "*1*100*0**MC*ICN" + std::to_string(c));
      body.push_back("NM1*QC*1*DOE*JANE");
      body.push_back("SVC*HC:99213*100*0");
      body.push_back("CAS*CO*45*100");
    }
    transactions += transaction(body, std::to_string(1000 + t));
  }
  // The text is shared, so the readings below use one copy of it, and its own size does not enter
  // into the heap figures.
  const auto text = std::make_shared<const std::string>(interchange(transactions));
  const Parse835Options options{"r1", static_cast<std::int64_t>(text->size())};
  const RemitFile whole = parse835(text, "era.835", options);
  ASSERT_EQ(whole.payments.size(), 40u);

  // Opening yields a file without its payments; read835Payments then goes through the text and
  // passes each one to the callback. The callback turns it into JSON at once, since the payment is
  // not kept after the call.
  RemitFile file = open835(text, "era.835", options);
  std::vector<nlohmann::json> handed;
  read835Payments(file, [&](Payment&& p) { handed.push_back(p); });
  EXPECT_TRUE(file.payments.empty());
  EXPECT_EQ(nlohmann::json(handed), nlohmann::json(whole.payments));
  // Everything else the file holds is what the whole reading gives.
  nlohmann::json rest = whole;
  rest["payments"] = nlohmann::json::array();
  // Compared after the run, when whatever reading adds to the file is in place. Emptying the
  // payments of the whole reading leaves just the file's own fields to compare.
  EXPECT_EQ(nlohmann::json(file), rest);

#if defined(__GLIBC__)
  // Adds the bytes in use on the heap to those in separately mapped blocks, because glibc serves
  // large requests by mapping and leaves them out of the first figure. The result is signed so
  // that a later reading can be smaller than an earlier one.
  const auto heapInUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<std::ptrdiff_t>(m.uordblks + m.hblkhd);
  };
  std::ptrdiff_t before = heapInUse();
  // Has to stay alive until the heap is read again in the next statement, as it is the thing being
  // measured.
  const RemitFile kept = parse835(text, "era.835", options);
  const std::ptrdiff_t allPayments = heapInUse() - before;
  RemitFile streamed = open835(text, "era.835", options);
  std::vector<std::ptrdiff_t> held;
  // Room is set aside first so that storing the 40 readings allocates nothing while they are being
  // taken.
  held.reserve(64);
  // Each reading is taken inside the callback, while the payment handed over still exists, so the
  // first and the last reading both include one payment.
  read835Payments(streamed, [&](Payment&&) { held.push_back(heapInUse()); });
  ASSERT_EQ(held.size(), 40u);
  // 40 payments of 25 claims at 500 bytes make 500,000. This lower bound makes sure the
  // measurement sees the payments at all; otherwise the next check would mean little.
  EXPECT_GT(allPayments, 40 * 25 * 500);  // a claim and its line take at least 500 bytes
  // If payments piled up, the last reading would exceed the first by nearly the whole amount, 39
  // payments of 40. A tenth leaves room for small growth elsewhere.
  EXPECT_LT(held.back() - held.front(), allPayments / 10);
#endif
}

}  // namespace
}  // namespace quorvial::readers
