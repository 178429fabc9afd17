/*
 * Builds a reproducible set of sample claim files, one 837 submission text and three 835
 * remittance texts, from a scripted table of claims. generateDemoFiles expands the table once
 * through demoClaims and hands the same claims to both writers, so claim numbers, line control
 * numbers and charges agree across the files. On the 835 side a line's money is computed before
 * its segments are written, and the claim totals then feed the payment amount in the header. Both
 * writers finish in demoEnvelope, which wraps the segments and turns them into text. Random draws
 * happen in demoClaims alone, so their order fixes the results.
 */
#include "core/demo/demo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/engine/calendar.hpp"
#include "core/engine/records.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::demo {

namespace {

using engine::addDays;
using engine::roundHalfUp;
using Segment = std::vector<std::string>;

// Money is held in whole cents, so a product with a rate or a quotient is rounded here before it
// enters a sum. Later subtractions then work on exact integers.
Cents roundCents(double value) {
  return static_cast<Cents>(roundHalfUp(value));
}

// Claim n takes the first name at n % 20 and the last name at n % 10, so the array sizes must
// match those divisors. Names repeat every twenty claims: 1, 21 and 41 are all BLAKE SAMPLEY and
// differ by patient id.
const char* const firstNames[20] = {"AVERY",   "BLAKE", "CASEY",  "DREW",   "EMERSON",
                                    "FINLEY",  "GRAY",  "HARPER", "INDIGO", "JORDAN",
                                    "KENDALL", "LOGAN", "MORGAN", "NOEL",   "OAKLEY",
                                    "PARKER",  "QUINN", "REESE",  "SAGE",   "TATUM"};
const char* const lastNames[10] = {"TESTWELL", "SAMPLEY", "DEMOSKI",  "MOCKFORD", "PLACEHOLT",
                                   "FICTERRA", "EXAMPLO", "PRETENDA", "NOTREAL",  "MADEUPSON"};
const char* const townName = "SAMPLEVILLE";

// One run of scripted claims: consecutive claim numbers with one payer, one
// set of codes and one scenario, their service dates one day further back
// per claim.
struct ScriptRow {
  // Both ends are included. The rows run from 1 to 59 without a gap or overlap, which keeps claim
  // numbers unique.
  int from;
  int to;
  const char* payer;
  std::vector<std::string> codes;
  const char* scenario;
  // Days from the service date of the row's first claim to the chosen day. With 40 and a run
  // starting at 1, claim 3 was served 42 days back.
  int daysBack;
  // The code the payer pays under when it differs from the billed one; null means the billed code
  // stands. It is copied to each line of the claim.
  const char* paidCpt = nullptr;
  // Whether the 835 also names the billed code. It has an effect only when paidCpt is set.
  bool reportOriginal = false;
};

// Row order matters: the claims draw from one random sequence, so inserting or moving a row
// changes the submission delays and claim control numbers of the claims after it. The "paid" and
// downcode scenario names are not tested anywhere in the money code; a downcode comes from paidCpt
// and reportOriginal.
const std::vector<ScriptRow>& script() {
  static const std::vector<ScriptRow> rows = {
      {1, 7, "NW", {"90837"}, "paid", 40},
      {8, 12, "NW", {"99213"}, "paid", 38},
      {13, 17, "NW", {"99214"}, "paid", 36},
      {18, 18, "NW", {"90837"}, "underpay", 41},
      {19, 19, "NW", {"99214"}, "downcode186", 39, "99213", true},
      {20, 20, "NW", {"90834"}, "co45zero", 37},
      {21, 21, "NW", {"90837"}, "deny197", 42},
      {22, 27, "MC", {"99214"}, "paid", 50},
      {28, 32, "MC", {"97110"}, "paid", 48},
      {33, 33, "MC", {"97110"}, "deny50", 52},
      {34, 34, "MC", {"97110"}, "partial151", 51},
      {35, 35, "MC", {"99214"}, "deny16", 47},
      {36, 36, "MC", {"99213"}, "reversal", 55},
      {37, 42, "BH", {"90834"}, "paid", 44},
      {43, 47, "BH", {"99214"}, "paid", 43},
      {48, 48, "BH", {"99214", "99213"}, "bundle97", 45},
      {49, 49, "BH", {"90791"}, "deny29", 120},
      {50, 50, "BH", {"90834"}, "forwarded", 46},
      {51, 51, "BH", {"99214"}, "underpay", 44},
      {52, 52, "BH", {"99215"}, "downcode837", 43, "99214", false},
      {53, 53, "BH", {"90837"}, "downcode837", 42, "90834", true},
      {54, 54, "NW", {"90837"}, "ghost", 62},
      {55, 55, "BH", {"99214"}, "ghost", 48},
      {56, 56, "MC", {"99215"}, "ghost", 75},
      {57, 57, "NW", {"90791"}, "ghost", 340},
      {58, 58, "BH", {"90834"}, "recent", 12},
      {59, 59, "NW", {"99213"}, "recent", 8},
  };
  return rows;
}

// Scenarios in which no line of the claim is paid. bundle97 is left out because it depends on the
// line position, which lineMoney checks itself.
bool isZeroPayScenario(const std::string& scenario) {
  return scenario == "co45zero" || scenario == "deny197" || scenario == "deny50" ||
         scenario == "deny16" || scenario == "deny29";
}

// Meant for lines already marked as zero pay. For a paid scenario the final return would give a
// bundling reason that does not apply.
const char* zeroPayReason(const std::string& scenario) {
  if (scenario == "co45zero") return "45";
  if (scenario == "deny197") return "197";
  if (scenario == "deny50") return "50";
  if (scenario == "deny16") return "16";
  if (scenario == "deny29") return "29";
  return "97";  // the bundled second line
}

// Null means that no LQ segment is written. A remark does not imply a zero payment: partial151 has
// one on a partly paid line.
const char* remarkCode(const std::string& scenario, std::size_t linePosition) {
  if (scenario == "deny197") return "N54";
  if (scenario == "deny50") return "N115";
  if (scenario == "deny16") return "N290";
  if (scenario == "partial151") return "N640";
  if (scenario == "bundle97" && linePosition == 1) return "M15";
  return nullptr;
}

// Every date in the files is counted from this day, so it must be a real one.
void requireIsoDate(std::string_view day) {
  // The shape is checked first because std::stoi throws its own exceptions on text without digits
  // and accepts signs and leading blanks. The || below stops before any substr or stoi call when
  // the shape is wrong.
  bool shaped = day.size() == 10 && day[4] == '-' && day[7] == '-';
  for (std::size_t i = 0; shaped && i < day.size(); ++i)
    if (i != 4 && i != 7 && (day[i] < '0' || day[i] > '9')) shaped = false;
  if (!shaped || !readers::isCalendarDate(std::stoi(std::string(day.substr(0, 4))),
                                          std::stoi(std::string(day.substr(5, 2))),
                                          std::stoi(std::string(day.substr(8, 2)))))
    throw std::invalid_argument("The day must be a calendar date written YYYY-MM-DD, not \"" +
                                std::string(day) + "\".");
}

// Text that is already wide enough comes back whole and is not cut, so callers must pass values
// that fit a fixed-width field.
std::string padLeft(std::string text, std::size_t width, char fill) {
  if (text.size() < width) text.insert(0, width - text.size(), fill);
  return text;
}

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Joins the parts with the component separator declared in ISA16. Without modifiers the last colon
// is dropped as well: "HC:99214", but "HC:97110:GP".
std::string procedureComposite(const std::string& code, const std::string& mods) {
  return "HC:" + code + (mods.empty() ? "" : ":" + mods);
}

// The computed money of one remitted service line.
struct LineMoney {
  // When set, the amounts after allowed stay 0 and the whole charge is reported as one adjustment.
  bool zeroPay = false;
  Cents allowed = 0;     // s
  Cents deniedUnit = 0;  // e
  Cents contractual = 0;
  Cents patientShare = 0;   // f
  Cents sequestration = 0;  // q
  Cents paid = 0;
};

// Splits a charge so that contractual + deniedUnit + patientShare + sequestration + paid equals it
// exactly. For the Medicare partial151 line of 12000 with two units: allowed is 2984, deniedUnit
// 6000, contractual 3016, patientShare 597, sequestration 48 and paid 2339. Amounts are positive
// here; a reversal gets its sign later, so rounding is the same in both directions.
LineMoney lineMoney(const DemoPayer& payer, const DemoClaim& claim, const DemoLine& line,
                    std::size_t position) {
  LineMoney m;
  // A downcoded line is priced by the paid code while its charge remains that of the billed code.
  // The difference ends up in the contractual amount.
  const std::string& code = line.paidCpt ? *line.paidCpt : line.cpt;
  auto found = payer.allowed.find(code);
  // A code missing from the payer's table is priced at 60% of the whole line charge, not of one
  // unit.
  Cents unit = found != payer.allowed.end() ? found->second : roundCents(line.charge * 0.6);
  // The cut is rounded per unit before the multiplication: 14250 becomes 11970.
  if (claim.scenario == "underpay") unit = roundCents(unit * 0.84);
  // partial151 leaves one unit unpaid, so it needs a line with at least two units to pay anything.
  m.allowed = claim.scenario == "partial151" ? unit * (line.units - 1) : unit * line.units;
  m.zeroPay = isZeroPayScenario(claim.scenario) || (claim.scenario == "bundle97" && position == 1);
  // Returns with allowed already set; serviceLineSegments leaves out the AMT segment for such a
  // line.
  if (m.zeroPay) return m;
  m.deniedUnit = claim.scenario == "partial151"
                     ? roundCents(static_cast<double>(line.charge) / line.units)
                     : 0;
  // Taken as the remainder, so any rounding in the other parts is absorbed here and the line still
  // balances.
  m.contractual = line.charge - m.allowed - m.deniedUnit;
  // A payer must have a copay or a coinsurance, since the else branch reads coinsurance without a
  // check. The copay is capped at the allowed amount, which keeps paid from going negative.
  if (payer.copay)
    m.patientShare = std::min(*payer.copay, m.allowed);
  else
    m.patientShare = roundCents(static_cast<double>(m.allowed) * *payer.coinsurance / 100);
  // The 2% applies to what is left after the patient's share, so the share has to be computed
  // first.
  m.sequestration = payer.medicare ? roundCents((m.allowed - m.patientShare) * 0.02) : 0;
  m.paid = m.allowed - m.patientShare - m.sequestration;
  return m;
}

// The segments of one service line, every amount multiplied by `sign`.
void serviceLineSegments(std::vector<Segment>& out, const DemoPayer& payer, const DemoClaim& claim,
                         const DemoLine& line, std::size_t position, const LineMoney& m,
                         Cents sign) {
  // Must choose the code the same way as lineMoney, or the reported procedure would not match its
  // price.
  const std::string& code = line.paidCpt ? *line.paidCpt : line.cpt;
  bool reportsOriginal = line.paidCpt && line.reportOriginal;
  Segment svc{"SVC",
              procedureComposite(code, line.mods),
              x12Amount(sign * line.charge),
              x12Amount(sign * m.paid),
              "",
              std::to_string(line.units)};
  // The billed code goes right after the units, and only when it differs in the script and is to
  // be reported.
  if (reportsOriginal) svc.push_back(procedureComposite(line.cpt, line.mods));
  out.push_back(svc);
  out.push_back({"DTM", "472", compactDate(line.dos)});
  if (m.zeroPay) {
    // One adjustment for the full charge balances a line whose paid amount is 0.
    out.push_back({"CAS", "CO", zeroPayReason(claim.scenario), x12Amount(sign * line.charge)});
  } else {
    Segment cas{"CAS", "CO", "45", x12Amount(sign * m.contractual)};
    // A CAS segment repeats reason, amount and quantity. The empty string fills the quantity of
    // the preceding group, without which the next reason would land in the wrong element.
    auto further = [&](const char* reason, Cents amount) {
      cas.insert(cas.end(), {"", reason, x12Amount(sign * amount)});
    };
    if (m.sequestration != 0) further("253", m.sequestration);
    // Carries a zero amount: it states the reason for the code change without disturbing the
    // balance, as the money is already under 45.
    if (reportsOriginal) further("186", 0);
    if (m.deniedUnit != 0) further("151", m.deniedUnit);
    out.push_back(cas);
    // A zero share writes no segment. The reason follows the payer's kind of cost sharing, 3 for a
    // copay and 2 for coinsurance.
    if (m.patientShare != 0)
      out.push_back({"CAS", "PR", payer.copay ? "3" : "2", x12Amount(sign * m.patientShare)});
  }
  // The same control number appears on the 837 line, which lets the two be matched even after a
  // downcode.
  out.push_back({"REF", "6R", line.ctrl});
  if (!m.zeroPay) out.push_back({"AMT", "B6", x12Amount(sign * m.allowed)});
  if (const char* remark = remarkCode(claim.scenario, position))
    out.push_back({"LQ", "HE", remark});
}

// One CLP loop; returns its CLP04 (already signed).
Cents claimSegments(std::vector<Segment>& out, const DemoPayer& payer, const DemoClaim& claim,
                    const std::string& status, const std::string& icn, Cents sign) {
  std::vector<LineMoney> money;
  Cents charges = 0, paid = 0, shares = 0;
  // The CLP segment precedes the lines but carries their totals, so the money of all lines is
  // computed before anything is written.
  for (std::size_t i = 0; i < claim.lines.size(); ++i) {
    money.push_back(lineMoney(payer, claim, claim.lines[i], i));
    charges += claim.lines[i].charge;
    paid += money.back().paid;
    shares += money.back().patientShare;
  }
  out.push_back({"CLP", claim.pcn, status, x12Amount(sign * charges), x12Amount(sign * paid),
                 shares == 0 ? "0" : x12Amount(sign * shares), payer.medicare ? "MB" : "12", icn,
                 "11", "1"});
  out.push_back({"NM1", "QC", "1", claim.patient.last, claim.patient.first, "", "", "", "MI",
                 claim.patient.id});
  out.push_back({"NM1", "82", "1", "CLINICIAN", "DEMO", "", "", "", "XX", "1999999992"});
  if (claim.scenario == "deny16" || claim.scenario == "deny50")
    out.push_back({"MOA", "", "", "MA01"});
  out.push_back({"DTM", "050", compactDate(addDays(claim.submitted, 1))});
  for (std::size_t i = 0; i < claim.lines.size(); ++i)
    serviceLineSegments(out, payer, claim, claim.lines[i], i, money[i], sign);
  // The sign is applied here too, so the caller can simply add the results and a reversal lowers
  // the payment.
  return sign * paid;
}

// Body holds what goes between ST and SE. The bias is added to the segment count in SE and leaves
// the segments themselves unchanged.
std::string demoEnvelope(const std::vector<Segment>& body, const std::string& type,
                         const std::string& control, const std::string& date, int bias = 0) {
  bool is835 = type == "835";
  std::string compact = compactDate(date);
  std::vector<Segment> all;
  // ISA is a fixed-width segment, hence the blanks and the padding to 15 and 9 characters. Its
  // date has a two-digit year, so the century is cut off: 20261216 becomes 261216.
  all.push_back({"ISA", "00", std::string(10, ' '), "00", std::string(10, ' '), "ZZ",
                 padRight("DEMOPAYER", 15), "ZZ", padRight("DEMOPROVIDER", 15), compact.substr(2),
                 "1200", "^", "00501", padLeft(control, 9, '0'), "0", "T", ":"});
  all.push_back({"GS", is835 ? "HP" : "HC", "DEMOSENDER", "DEMORECEIVER", compact, "1200", control,
                 "X", is835 ? "005010X221A1" : "005010X222A1"});
  Segment st{"ST", type, "0001"};
  if (!is835) st.push_back("005010X222A1");
  all.push_back(st);
  all.insert(all.end(), body.begin(), body.end());
  // The count includes ST and SE themselves, which are not in the body; that is the 2.
  all.push_back({"SE", std::to_string(static_cast<long long>(body.size()) + 2 + bias), "0001"});
  // GE repeats the control number of GS, and IEA that of ISA, so both pairs must be built from the
  // same value.
  all.push_back({"GE", "1", control});
  all.push_back({"IEA", "1", padLeft(control, 9, '0')});
  std::string text;
  for (const Segment& segment : all) {
    // An empty element still gets its separator, which keeps later elements in their positions.
    for (std::size_t i = 0; i < segment.size(); ++i) {
      if (i > 0) text += '*';
      text += segment[i];
    }
    text += "~\n";
  }
  return text;
}

// What sets one remittance apart from the others; daysBack counts from the chosen day to the
// payment date.
struct RemitPlan {
  const char* payer;
  int daysBack;
  const char* control;
  bool providerAdjustment;
  int bias;
};

std::string demoEra(const std::vector<DemoClaim>& claims, const RemitPlan& plan,
                    std::string_view today) {
  const DemoPayer& payer = demoPayer(plan.payer);
  const DemoProvider& provider = demoProvider();
  std::string paymentDate = addDays(today, -plan.daysBack);
  // Claim segments are collected apart from the body because BPR comes first in the file yet needs
  // their total.
  std::vector<Segment> claimPart;
  Cents total = 0;
  for (const DemoClaim& claim : claims) {
    // Ghost and recent claims stay in the 837 but get no answer here. The recent ones were served
    // after their payer's payment date.
    if (claim.payer != payer.key || claim.scenario == "ghost" || claim.scenario == "recent")
      continue;
    if (claim.scenario == "reversal") {
      // The reversal is followed by a second, positive copy of the claim. For claim 36 that is
      // -7052 and +7052, so the pair adds nothing to the total.
      total += claimSegments(claimPart, payer, claim, "22", claim.icn, -1);
      std::string corrected = claim.icn.substr(0, claim.icn.size() - 1) + "9";
      total += claimSegments(claimPart, payer, claim, "1", corrected, 1);
    } else {
      total += claimSegments(claimPart, payer, claim, claim.scenario == "forwarded" ? "19" : "1",
                             claim.icn, 1);
    }
  }
  const Cents writeOff = 4560, forwardBalance = 2500;
  // A positive PLB amount reduces the payment, so the same two constants are subtracted here and
  // written below. Changing one place alone would unbalance the file: 173920 - 7060 = 166860.
  if (plan.providerAdjustment) total -= writeOff + forwardBalance;

  std::vector<Segment> body;
  body.push_back({"BPR", "I", x12Amount(total), "C", payer.paymentMethod, "CCP", "01", "999999992",
                  "DA", "123456789", "1999999999", "", "01", "999988880", "DA", "98765",
                  compactDate(paymentDate)});
  body.push_back({"TRN", "1", payer.key + "EFT" + plan.control, "1999999999"});
  body.push_back({"DTM", "405", compactDate(addDays(paymentDate, -1))});
  body.push_back({"N1", "PR", payer.name, "XV", payer.payerId});
  body.push_back({"N3", "100 DEMO WAY"});
  body.push_back({"N4", townName, "CA", "90000"});
  body.push_back({"PER", "BL", "PROVIDER SERVICES", "TE", "8005550100"});
  body.push_back({"N1", "PE", provider.name, "XX", provider.npi});
  body.push_back({"REF", "TJ", provider.tin});
  body.push_back({"LX", "1"});
  body.insert(body.end(), claimPart.begin(), claimPart.end());
  // PLB has to come after the last claim. Its date is the last day of the chosen day's year.
  if (plan.providerAdjustment)
    body.push_back({"PLB", provider.npi, std::string(today.substr(0, 4)) + "1231",
                    "WO:NW8812345670", x12Amount(writeOff), "FB", x12Amount(forwardBalance)});
  return demoEnvelope(body, "835", plan.control, std::string(today), plan.bias);
}

// Writes one interchange for a group of claims. Each claim needs at least one line, because the
// service date is read from the first.
std::string demo837(const std::vector<const DemoClaim*>& claims, const std::string& envelopeDate) {
  const DemoProvider& provider = demoProvider();
  std::vector<Segment> body;
  // Steps back the day that generateDemoFiles added, so the batch date equals the latest
  // submission date of the group.
  body.push_back(
      {"BHT", "0019", "00", "DEMOBATCH1", compactDate(addDays(envelopeDate, -1)), "1200", "CH"});
  body.push_back({"NM1", "41", "2", provider.name, "", "", "", "", "46", "DEMOSUB"});
  body.push_back({"NM1", "40", "2", "DEMO CLEARINGHOUSE", "", "", "", "", "46", "DEMOCH"});
  body.push_back({"HL", "1", "", "20", "1"});
  body.push_back({"NM1", "85", "2", provider.name, "", "", "", "", "XX", provider.npi});
  body.push_back({"REF", "EI", provider.tin});
  // Level 1 is the billing provider, so patients count from 2 and all name 1 as their parent.
  int hl = 2;
  for (const DemoClaim* claim : claims) {
    const DemoPayer& payer = demoPayer(claim->payer);
    Cents charges = 0;
    for (const DemoLine& line : claim->lines) charges += line.charge;
    body.push_back({"HL", std::to_string(hl++), "1", "22", "0"});
    body.push_back({"SBR", "P", "18", "", "", "", "", "", "", payer.filingCode});
    body.push_back({"NM1", "IL", "1", claim->patient.last, claim->patient.first, "", "", "", "MI",
                    claim->patient.id});
    body.push_back({"NM1", "PR", "2", payer.name, "", "", "", "", "PI", payer.payerId});
    body.push_back({"CLM", claim->pcn, x12Amount(charges), "", "", "11:B:1", "Y", "A", "Y", "Y"});
    body.push_back({"DTP", "431", "D8", compactDate(claim->lines.front().dos)});
    for (std::size_t i = 0; i < claim->lines.size(); ++i) {
      const DemoLine& line = claim->lines[i];
      body.push_back({"LX", std::to_string(i + 1)});
      // Uses the billed code even when paidCpt is set; a downcode shows up only in the remittance.
      body.push_back({"SV1", procedureComposite(line.cpt, line.mods), x12Amount(line.charge), "UN",
                      std::to_string(line.units), "", "", "1"});
      body.push_back({"DTP", "472", "D8", compactDate(line.dos)});
      body.push_back({"REF", "6R", line.ctrl});
    }
  }
  return demoEnvelope(body, "837", "000000900", envelopeDate);
}

}  // namespace

// Built on the first call and kept until the program ends, so references handed out by demoPayer
// stay valid. Each entry sets either the copay or the coinsurance and leaves the other empty, as
// lineMoney requires.
const std::vector<DemoPayer>& demoPayers() {
  static const std::vector<DemoPayer> payers = {
      {"NW",
       "NORTHWIND HEALTH PLAN (DEMO)",
       "99001",
       "CI",
       "ACH",
       3000,
       std::nullopt,
       false,
       {{"90837", 14250},
        {"90834", 11000},
        {"90791", 17500},
        {"99214", 12800},
        {"99213", 9200},
        {"99215", 17100},
        {"97110", 3250}}},
      {"MC",
       "MEDICARE PART B DEMO CONTRACTOR",
       "99002",
       "MB",
       "ACH",
       std::nullopt,
       20,
       true,
       {{"90837", 15836},
        {"90834", 10521},
        {"90791", 17690},
        {"99214", 11639},
        {"99213", 8995},
        {"99215", 16352},
        {"97110", 2984}}},
      {"BH",
       "BLUEHARBOR PPO (DEMO)",
       "99003",
       "CI",
       "ACH",
       std::nullopt,
       10,
       false,
       {{"90837", 13000},
        {"90834", 9800},
        {"90791", 16000},
        {"99214", 12000},
        {"99213", 8800},
        {"99215", 16000},
        {"97110", 3000}}},
  };
  return payers;
}

const DemoPayer& demoPayer(std::string_view key) {
  for (const DemoPayer& payer : demoPayers())
    if (payer.key == key) return payer;
  throw std::invalid_argument("Unknown demo payer " + std::string(key));
}

// Charges for one unit. demoClaims looks codes up with at(), so a scripted code missing here
// throws std::out_of_range.
const std::map<std::string, Cents>& demoCharges() {
  static const std::map<std::string, Cents> charges = {
      {"90837", 20000}, {"90834", 15000}, {"90791", 25000}, {"99214", 18000},
      {"99213", 13000}, {"99215", 24000}, {"97110", 6000}};
  return charges;
}

const DemoProvider& demoProvider() {
  static const DemoProvider provider{"DEMO BEHAVIORAL & THERAPY GROUP", "1999999984", "990000001"};
  return provider;
}

std::vector<DemoClaim> demoClaims(std::string_view today) {
  requireIsoDate(today);
  DemoRandom random = demoRandom(demoSeed);
  std::vector<DemoClaim> claims;
  for (const ScriptRow& row : script()) {
    for (int n = row.from; n <= row.to; ++n) {
      DemoClaim claim;
      claim.pcn = "DMO" + std::to_string(24000 + n);
      claim.payer = row.payer;
      // A step of 37 gives each claim its own member number: claim 1 gets 100037 and claim 59 gets
      // 102183.
      std::string member = std::to_string(100000 + 37 * n);
      claim.patient = {lastNames[n % 10], firstNames[n % 20],
                       "DEMO" + member.substr(member.size() - 6)};
      claim.scenario = row.scenario;
      std::string dos = addDays(today, -(row.daysBack + (n - row.from)));
      for (std::size_t i = 0; i < row.codes.size(); ++i) {
        DemoLine line;
        line.cpt = row.codes[i];
        line.mods = line.cpt == "97110" ? "GP" : "";
        line.units = line.cpt == "97110" ? 2 : 1;
        line.dos = dos;
        // The last digit is the line position, so claim 48 has L481 and L482. Numbers stay
        // distinct while a claim has fewer than ten lines.
        line.ctrl = "L" + std::to_string(n) + std::to_string(i + 1);
        line.charge = demoCharges().at(line.cpt) * line.units;
        if (row.paidCpt) {
          line.paidCpt = row.paidCpt;
          line.reportOriginal = row.reportOriginal;
        }
        claim.lines.push_back(line);
      }
      // Two draws per claim, in this order, ghosts and recent claims included.
      claim.submitted = addDays(dos, 2 + static_cast<long long>(std::floor(random() * 3)));
      double icnNumber = std::floor(random() * 1e10);
      char digits[16];
      // Ten digits with leading zeros keep the numbers equally long. The draw is below 1e10, so
      // the text and its terminator fit the buffer.
      std::snprintf(digits, sizeof digits, "%010.0f", icnNumber);
      claim.icn = std::string(row.payer) + digits;
      claims.push_back(std::move(claim));
    }
  }
  return claims;
}

std::string x12Amount(Cents cents) {
  std::string sign = cents < 0 ? "-" : "";
  // Negating in unsigned arithmetic gives the right magnitude even for the lowest value, where a
  // signed negation would overflow.
  unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                           : static_cast<unsigned long long>(cents);
  std::string text = sign + std::to_string(magnitude / 100);
  unsigned long long fraction = magnitude % 100;
  if (fraction != 0) {
    text += '.';
    // Tenths are written even when 0, hundredths only when not: 1205 gives 12.05 and 11250 gives
    // 112.5.
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

std::string compactDate(std::string_view isoDate) {
  std::string out;
  for (char c : isoDate)
    if (c != '-') out += c;
  return out;
}

std::vector<DemoFile> generateDemoFiles(std::string_view today) {
  std::vector<DemoClaim> claims = demoClaims(today);

  // 837: one interchange per half-month of submission, in key order.
  std::map<std::string, std::vector<const DemoClaim*>> groups;
  for (const DemoClaim& claim : claims) {
    // Keys are ISO dates, so the map's text order is date order. A claim submitted on 2026-11-08
    // falls under 2026-11-01, one from the 15th on under 2026-11-15.
    std::string key =
        claim.submitted.substr(0, 8) + (std::stoi(claim.submitted.substr(8, 2)) < 15 ? "01" : "15");
    groups[key].push_back(&claim);
  }
  std::string submissions;
  for (const auto& [key, group] : groups) {
    std::string latest;
    for (const DemoClaim* claim : group) latest = std::max(latest, claim->submitted);
    submissions += demo837(group, addDays(latest, 1));
  }

  std::vector<DemoFile> files;
  files.push_back({"demo_837P_submitted_claims.837", submissions});
  files.push_back(
      {"demo_northwind_era.835", demoEra(claims, {"NW", 18, "000000101", true, 0}, today)});
  // The bias of 1 makes the segment count in this file's SE one higher than the real count; the
  // tests expect that mismatch.
  files.push_back(
      {"demo_medicare_era.835", demoEra(claims, {"MC", 21, "000000102", false, 1}, today)});
  files.push_back(
      {"demo_blueharbor_era.835", demoEra(claims, {"BH", 16, "000000103", false, 0}, today)});
  return files;
}

}  // namespace quorvial::demo
