/*
 * Draws random claims into plain structs, then renders them as X12 text through a Writer that
 * appends segments and counts them for the SE trailer. generateSet makes one list of claims and
 * writes it three times, so the remittance, submission and acknowledgement agree on claim numbers,
 * names and charges. generateLargeRemit writes remittances alone, as many transactions in one
 * interchange. Amounts are whole cents until money() prints them. One Rng is passed through all
 * the steps, so adding, removing or moving a draw changes the data generated after it.
 */
#pragma once
// Seeded synthetic X12 corpora for benchmarks: 835 remittances with the 837
// claims they pay and the 277CA acknowledgements of those claims. The claim
// mix is deliberately ordinary: paid in full, contractual reductions, patient
// responsibility, denials, reversals, several lines with modifiers, the odd
// PLB. Every amount balances, so the readers run their usual paths.
// Header-only so that core_bench and quorvial-corpus share it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quorvial::bench {

// splitmix64: the same numbers on every platform and standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must be positive, since zero would divide by zero. The remainder is taken
  // unsigned, so it cannot come out negative.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Uses up one draw whatever the percentage: 0 is never true and 100 is always true.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

struct CorpusOptions {
  // Zero gives three files with their envelopes and headers but no claims.
  int claimsPerFile = 100;
  // Segments end with "~" (all on one line) or with a line feed.
  bool lineFeeds = false;
};

struct GeneratedSet {
  std::string remit;   // 835
  std::string claims;  // 837P
  std::string acks;    // 277CA
};

namespace detail {

// The sign is printed apart from the digits because -50 / 100 is 0 and would lose it: -50 becomes
// "-0.50" and -12345 becomes "-123.45".
inline std::string money(std::int64_t cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>((cents < 0 ? -cents : cents) / 100),
                static_cast<long long>((cents < 0 ? -cents : cents) % 100));
  return buf;
}

// Fills with zeros on the left but does not cut: pad(7, 4) is "0007" and pad(12345, 4) is "12345".
// The comparison keeps the unsigned subtraction from wrapping when the number is wider than the
// field.
inline std::string pad(long long v, int width) {
  std::string s = std::to_string(v);
  return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, '0') + s;
}

// The ISA text is put into `out` directly, so `count` covers just the segments passed to seg().
// Users note the count before ST and subtract it to get the SE total.
struct Writer {
  std::string out;
  std::string end;
  int count = 0;
  void seg(const std::string& s) {
    out += s;
    out += end;
    ++count;
  }
};

// ISA is a fixed-width segment: the sender and receiver ids are filled with spaces to 15
// characters, and `control` must have nine digits. The terminator is added here because this text
// does not go through seg(), and it must match the Writer's `end`.
inline std::string isa(const std::string& control, bool lineFeeds) {
  return "ISA*00*          *00*          *ZZ*QUORVIALPAYER  *ZZ*QUORVIALCLINIC "
         "*240105*1200*^*00501*" +
         control + "*0*P*:" + (lineFeeds ? "\n" : "~");
}

// The sizes of these tables are repeated as literals where they are indexed (12 for names and
// codes, 6 for modifiers, 4 for payers), so a change of length must be made there too.
constexpr const char* kLast[] = {"SMITH",  "JOHNSON", "GARCIA", "NGUYEN", "PATEL", "MUELLER",
                                 "OKAFOR", "ROSSI",   "KIM",    "DUBOIS", "SILVA", "COHEN"};
constexpr const char* kFirst[] = {"ANA",   "JAMES",  "MARIA", "WEI",    "PRIYA", "LUKAS",
                                  "CHIDI", "GIULIA", "MIN",   "CLAIRE", "JOAO",  "NOA"};
constexpr const char* kCodes[] = {"99213", "99214", "99203", "97110", "97140", "90837",
                                  "90834", "36415", "80053", "J1100", "G0283", "93000"};
constexpr const char* kModifiers[] = {"25", "59", "GT", "95", "KX", "GP"};
constexpr const char* kPayers[] = {"ACME HEALTH", "BLUE RIVER MUTUAL", "STATE MEDICAID",
                                   "NORTHWIND CARE"};

// Amounts are in cents and charge = paid + contractual + patient. They stay positive for a
// reversal; the 835 writer applies the sign.
struct Line {
  std::string code, modifier, date;
  std::int64_t charge = 0, paid = 0, contractual = 0, patient = 0;
  int units = 1;
};

struct Claim {
  std::string pcn, last, first, member, date;
  int status = 1;  // CLP02: 1 paid, 4 denied, 22 reversal
  std::int64_t charge = 0, paid = 0, patient = 0;
  std::vector<Line> lines;
};

// The file and index make up the claim number, for example file 3, index 12 gives Q0003C00012,
// which ties the three files together. Days stop at 28 so that the date is valid in any month.
inline Claim makeClaim(Rng& rng, int file, int index) {
  Claim c;
  c.pcn = "Q" + pad(file, 4) + "C" + pad(index, 5);
  c.last = kLast[rng.below(12)];
  c.first = kFirst[rng.below(12)];
  c.member = "M" + pad(static_cast<long long>(rng.next() % 100000000), 8);
  c.date = "2024" + pad(1 + rng.below(12), 2) + pad(1 + rng.below(28), 2);
  // One draw of 0 to 99 decides the status: 0 to 7 is denied, 8 to 10 a reversal, and the rest
  // paid.
  const int kind = rng.below(100);
  c.status = kind < 8 ? 4 : kind < 11 ? 22 : 1;
  const int lines = 1 + rng.below(rng.chance(20) ? 6 : 3);
  for (int i = 0; i < lines; ++i) {
    Line l;
    l.code = kCodes[rng.below(12)];
    if (rng.chance(30)) l.modifier = kModifiers[rng.below(6)];
    l.units = rng.chance(15) ? 2 + rng.below(3) : 1;
    l.date = c.date;
    // 50.00 to 499.99 per unit, times the units.
    l.charge = (5000 + rng.below(45000)) * l.units;
    if (c.status == 4) {
      l.contractual = l.charge;  // denied: all of it adjusted
    } else {
      // Percentages round down and paid takes the remainder, so the parts add up exactly. A charge
      // of 10001 at 25% gives 2500 contractual; 20% of the remaining 7501 is 1500 for the patient,
      // and 6001 is paid.
      l.contractual = l.charge * (10 + rng.below(40)) / 100;
      if (rng.chance(35)) l.patient = (l.charge - l.contractual) * (10 + rng.below(30)) / 100;
      l.paid = l.charge - l.contractual - l.patient;
    }
    c.charge += l.charge;
    c.paid += l.paid;
    c.patient += l.patient;
    c.lines.push_back(l);
  }
  return c;
}

inline void write835Transaction(Writer& w, Rng& rng, int file, const std::vector<Claim>& claims,
                                int stNumber) {
  const int start = w.count;
  const std::string st = pad(stNumber, 4);
  std::int64_t total = 0;
  // A reversal takes its paid amount back out of the total; a denial adds zero.
  for (const auto& c : claims) total += c.status == 22 ? -c.paid : c.paid;
  const bool plb = rng.chance(25);
  const std::int64_t plbAmount = plb ? 1000 + rng.below(9000) : 0;
  // A positive PLB amount lowers the payment: claims of 1000.00 with a PLB of 25.00 pay 975.00.
  const std::int64_t payment = total - plbAmount;
  w.seg("ST*835*" + st);
  // The run of empty elements after CHK keeps the date in the same position, BPR16, as in the ACH
  // form.
  w.seg(std::string("BPR*I*") + money(payment < 0 ? -payment : payment) + "*C*" +
        (rng.chance(50) ? "ACH*CCP*01*999999992*DA*123456*1512345678**01*999988880*DA*98765*"
                        : "CHK************") +
        "20240215");
  w.seg("TRN*1*" + pad(file, 6) + pad(stNumber, 4) + "*1512345678");
  w.seg("DTM*405*20240215");
  w.seg(std::string("N1*PR*") + kPayers[file % 4]);
  w.seg("N3*100 MAIN ST");
  w.seg("N4*SPRINGFIELD*IL*62701");
  w.seg("PER*BL*PROVIDER SERVICES*TE*8005551212");
  w.seg("N1*PE*QUORVIAL CLINIC*XX*1234567893");
  w.seg("REF*TJ*123456789");
  w.seg("LX*1");
  for (const auto& c : claims) {
    const int sign = c.status == 22 ? -1 : 1;
    // The payer's claim number is the claim number with its Q replaced by ICN, plus a final 9 on a
    // reversal. Patient responsibility is left empty when it is zero.
    w.seg("CLP*" + c.pcn + "*" + std::to_string(c.status) + "*" + money(sign * c.charge) + "*" +
          money(sign * c.paid) + "*" + (c.patient ? money(sign * c.patient) : "") + "*12*" + "ICN" +
          c.pcn.substr(1) + (c.status == 22 ? "9" : "") + "*11*1");
    w.seg("NM1*QC*1*" + c.last + "*" + c.first + "****MI*" + c.member);
    if (rng.chance(30)) w.seg("NM1*82*1*WELBY*MARCUS****XX*1987654321");
    w.seg("DTM*232*" + c.date);
    for (const auto& l : c.lines) {
      w.seg("SVC*HC:" + l.code + (l.modifier.empty() ? "" : ":" + l.modifier) + "*" +
            money(sign * l.charge) + "*" + money(sign * l.paid) + "**" + std::to_string(l.units));
      w.seg("DTM*472*" + l.date);
      if (c.status == 4) {
        // A denied line carries its full charge in one adjustment, which balances against a paid
        // amount of zero.
        w.seg(std::string("CAS*CO*") + (rng.chance(50) ? "16" : "29") + "*" +
              money(sign * l.contractual));
        w.seg("LQ*HE*N290");
      } else {
        w.seg("CAS*CO*45*" + money(sign * l.contractual));
        if (l.patient)
          w.seg(std::string("CAS*PR*") + (rng.chance(50) ? "2" : "3") + "*" +
                money(sign * l.patient));
        // The allowed amount, equal to paid plus patient share.
        w.seg("AMT*B6*" + money(sign * (l.charge - l.contractual)));
      }
    }
  }
  if (plb)
    w.seg("PLB*1234567893*20241231*WO:" + pad(rng.below(100000), 6) + "*" + money(plbAmount));
  // The extra one is the SE itself, which seg() has not counted yet.
  w.seg("SE*" + std::to_string(w.count - start + 1) + "*" + st);
}

// SE (counting from the ST written when `count` was `st`), GE and IEA.
inline void closeTransaction(Writer& w, int st, int file, const std::string& control) {
  // Expects a group with one transaction, opened as ST 0001 in a GS numbered file + 1, because
  // these trailers repeat those numbers.
  w.seg("SE*" + std::to_string(w.count - st + 1) + "*0001");
  w.seg("GE*1*" + std::to_string(file + 1));
  w.seg("IEA*1*" + control);
}

}  // namespace detail

// One 835 with the 837 that submitted its claims and the 277CA that
// acknowledged them.
inline GeneratedSet generateSet(Rng& rng, int file, const CorpusOptions& options) {
  using namespace detail;
  // Claims are complete before any text is written, so the three writers read the same values.
  std::vector<Claim> claims;
  for (int i = 0; i < options.claimsPerFile; ++i) claims.push_back(makeClaim(rng, file, i));
  const std::string end = options.lineFeeds ? "\n" : "~";
  const std::string control = pad(file + 1, 9);
  GeneratedSet set;

  Writer r{isa(control, options.lineFeeds), end};
  r.seg("GS*HP*QUORVIALPAYER*QUORVIALCLINIC*20240215*1200*" + std::to_string(file + 1) +
        "*X*005010X221A1");
  write835Transaction(r, rng, file, claims, 1);
  r.seg("GE*1*" + std::to_string(file + 1));
  r.seg("IEA*1*" + control);
  set.remit = std::move(r.out);

  Writer s{isa(control, options.lineFeeds), end};
  s.seg("GS*HC*QUORVIALCLINIC*QUORVIALPAYER*20240110*0900*" + std::to_string(file + 1) +
        "*X*005010X222A1");
  // Taken after GS, so that the SE count starts at ST.
  const int st = s.count;
  s.seg("ST*837*0001*005010X222A1");
  s.seg("BHT*0019*00*" + control + "*20240110*0900*CH");
  s.seg("NM1*41*2*QUORVIAL CLINIC*****46*123456789");
  s.seg("NM1*40*2*" + std::string(kPayers[file % 4]) + "*****46*99999");
  s.seg("HL*1**20*1");
  s.seg("NM1*85*2*QUORVIAL CLINIC*****XX*1234567893");
  s.seg("REF*EI*123456789");
  // The billing provider holds HL 1; claims follow from 2, with 1 as their parent.
  int hl = 2;
  for (const auto& c : claims) {
    s.seg("HL*" + std::to_string(hl++) + "*1*22*0");
    s.seg("SBR*P*18*******CI");
    s.seg("NM1*IL*1*" + c.last + "*" + c.first + "****MI*" + c.member);
    s.seg("NM1*PR*2*" + std::string(kPayers[file % 4]) + "*****PI*99999");
    // A reversal is submitted with frequency code 7 and positive charges. The REF*F8 below gives
    // the payer number from the 835 without its final 9.
    s.seg("CLM*" + c.pcn + "*" + money(c.charge) + "***11:B:" + (c.status == 22 ? "7" : "1") +
          "*Y*A*Y*Y");
    if (c.status == 22) s.seg("REF*F8*ICN" + c.pcn.substr(1));
    s.seg("DTP*434*RD8*" + c.date + "-" + c.date);
    int lx = 1;
    for (const auto& l : c.lines) {
      s.seg("LX*" + std::to_string(lx++));
      s.seg("SV1*HC:" + l.code + (l.modifier.empty() ? "" : ":" + l.modifier) + "*" +
            money(l.charge) + "*UN*" + std::to_string(l.units) + "***1");
      s.seg("DTP*472*D8*" + l.date);
    }
  }
  closeTransaction(s, st, file, control);
  set.claims = std::move(s.out);

  Writer a{isa(control, options.lineFeeds), end};
  a.seg("GS*HN*QUORVIALPAYER*QUORVIALCLINIC*20240111*0800*" + std::to_string(file + 1) +
        "*X*005010X214");
  const int ast = a.count;
  a.seg("ST*277*0001*005010X214");
  a.seg("BHT*0085*08*" + control + "*20240111*0800*TH");
  a.seg("HL*1**20*1");
  a.seg("NM1*PR*2*" + std::string(kPayers[file % 4]) + "*****PI*99999");
  a.seg("TRN*1*" + control);
  a.seg("DTP*050*D8*20240111");
  a.seg("HL*2*1*21*1");
  a.seg("NM1*41*2*QUORVIAL CLINIC*****46*123456789");
  a.seg("TRN*2*" + std::to_string(file + 1));
  a.seg("STC*A1:19*20240111*WQ*" + money(0));
  a.seg("HL*3*2*19*1");
  a.seg("NM1*85*2*QUORVIAL CLINIC*****XX*1234567893");
  // Levels 1 to 3 are the payer, receiver and provider, so patients start at 4 under parent 3.
  int ahl = 4;
  for (const auto& c : claims) {
    a.seg("HL*" + std::to_string(ahl++) + "*3*PT");
    a.seg("NM1*QC*1*" + c.last + "*" + c.first + "****MI*" + c.member);
    a.seg("TRN*2*" + c.pcn);
    // Drawn without regard to the claim's status, so a claim rejected here may still be paid in
    // the 835.
    const bool rejected = rng.chance(5);
    a.seg(std::string("STC*") + (rejected ? "A7:562" : "A2:20") + "*20240111*" +
          (rejected ? "U" : "WQ") + "*" + money(c.charge));
    a.seg("REF*1K*ICN" + c.pcn.substr(1));
    a.seg("DTP*472*RD8*" + c.date + "-" + c.date);
  }
  closeTransaction(a, ast, file, control);
  set.acks = std::move(a.out);
  return set;
}

// One 835 of about `targetBytes`: one interchange whose transactions of 100
// claims each are repeated with fresh claims until the size is reached.
inline std::string generateLargeRemit(std::uint64_t seed, std::size_t targetBytes, bool lineFeeds) {
  using namespace detail;
  Rng rng(seed);
  const std::string end = lineFeeds ? "\n" : "~";
  Writer w{isa("000000001", lineFeeds), end};
  w.seg("GS*HP*QUORVIALPAYER*QUORVIALCLINIC*20240215*1200*1*X*005010X221A1");
  int transactions = 0;
  // Size is tested before each transaction, so the text can pass the target by up to a transaction
  // plus the trailers. A target smaller than the opening segments gives no transactions.
  while (w.out.size() < targetBytes) {
    std::vector<Claim> claims;
    for (int i = 0; i < 100; ++i) claims.push_back(makeClaim(rng, transactions, i));
    // The transaction number stands in for the file number, which gives each transaction its own
    // claim numbers and trace number and rotates the payers.
    write835Transaction(w, rng, transactions, claims, transactions + 1);
    ++transactions;
  }
  w.seg("GE*" + std::to_string(transactions) + "*1");
  w.seg("IEA*1*000000001");
  return w.out;
}

}  // namespace quorvial::bench
