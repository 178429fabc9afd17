// Feeds arbitrary bytes to the bank statement readers, once as BAI2 and once
// as CSV, through the format choice under a BAI2 and a CSV file name, and
// matches what they read against a few payments. Besides crashes and
// sanitizer reports it checks what the tie-out relies on: every deposit is a
// credit exact on the page, BAI2 ids count without gaps, CSV ids rise, a
// BAI2 deposit always has a description, the format choice picks the reader
// its name or first record calls for, trace keys and dates keep their shape,
// and every payment gets exactly one outcome. The input's lines are also
// read as a run of "88" continuations of one credit, which must land in its
// description once each and in order (a slow run is a timeout), and with
// CR-only line ends, which must read as LF.
// fuzz-seeds: tests/bank/fixtures core/fuzz/seeds/bank
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/bank/json.hpp"
#include "core/bank/matching.hpp"
#include "core/bank/statement.hpp"
#include "core/fuzz/fuzz_check.hpp"
#include "core/readers/json.hpp"
#include "core/text/unicode.hpp"

namespace {

using namespace quorvial::bank;
using quorvial::fuzz::require;

// Digits where a normalised date has them, "-" between (a year of three
// digits is kept as written): the matcher compares dates as text.
void checkDate(const std::string& date) {
  if (date.empty()) return;
  const std::size_t y = date.size() - 6;
  require((y == 3 || y == 4) && date[y] == '-' && date[y + 3] == '-', "a bank date is Y-MM-DD");
  for (std::size_t i = 0; i < date.size(); ++i)
    require(i == y || i == y + 3 || (date[i] >= '0' && date[i] <= '9'), "a bank date is Y-MM-DD");
}

void check(const std::vector<BankDeposit>& deposits, bool bai2) {
  long previous = -1;
  for (std::size_t i = 0; i < deposits.size(); ++i) {
    const BankDeposit& d = deposits[i];
    require(d.amount > 0, "credits only");
    require(d.amount <= quorvial::money::kMaxExactCents, "amounts are exact on the page");
    require(d.source == (bai2 ? "BAI2" : "CSV"), "source");
    const std::string prefix = bai2 ? "bai2:" : "bcsv:";
    require(d.id.compare(0, prefix.size(), prefix) == 0, "id prefix");
    const long number = std::stol(d.id.substr(prefix.size()));
    require(bai2 ? number == static_cast<long>(i) : number > previous, "id numbers");
    previous = number;
    require(!bai2 || !d.description.empty(), "a BAI2 deposit has a description");
    checkDate(d.date);
    require(d.fileName == (bai2 ? "fuzz.bai" : "fuzz.csv"), "file name");
  }
}

bool isTraceKey(const std::string& key) {
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// A trace found in free text stands in it, 6 to 30 characters long.
void checkTrace(std::string_view text) {
  const std::string trace = findTrace(text);
  if (trace.empty()) return;
  require(text.find(trace) != std::string_view::npos, "a found trace stands in the text");
  require(trace.size() >= 6 && trace.size() <= 30, "a found trace is 6 to 30 long");
  const std::string key = normalizeTrace(trace);
  require(isTraceKey(key) && normalizeTrace(key) == key, "trace keys are letters and digits");
}

// The format choice: BAI2 for a ".bai" name or text opening with "01,".
void checkChoice(std::string_view text, const std::vector<BankDeposit>& bai2,
                 const std::vector<BankDeposit>& csv) {
  require(parseBankStatement(text, "fuzz.bai") == bai2, "a .bai file is read as BAI2");
  const bool opensBai2 = quorvial::text::trimStart(text).substr(0, 3) == "01,";
  const auto chosen = parseBankStatement(text, "fuzz.csv");
  if (opensBai2) {
    require(chosen == parseBai2(text, "fuzz.csv"), "text opening with 01, is read as BAI2");
  } else {
    require(chosen == csv, "other files are read as CSV");
  }
}

// Every line of the input as an "88" record after one credit: each one's
// text, trimmed, is appended once with a blank.
void checkContinuations(std::string_view text) {
  std::string bai = "01,BANK\n16,165,100,0,,,X\n";
  std::string expected = "X";
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string part;
    for (char c : text.substr(start, end - start))
      if (c != '\r') part += c;
    start = end + 1;
    const std::string record = "88," + part;
    std::string kept(quorvial::text::trimEnd(record));
    if (kept.back() == '/') kept.pop_back();
    const std::string_view appended = quorvial::text::trim(std::string_view(kept).substr(3));
    if (!appended.empty()) expected += " " + std::string(appended);
    bai += "88," + part + "\n";
  }
  const auto deposits = parseBai2(bai, "fuzz.bai");
  require(deposits.size() == 1, "continuations never make or end a deposit");
  require(deposits[0].description == expected, "each continuation is appended once, in order");
  require(deposits[0].trace.empty() ||
              deposits[0].description.find(deposits[0].trace) != std::string::npos,
          "a continuation's trace stands in the description");
}

// Without CR in the text, the same lines ended by CR alone read the same.
void checkCrOnly(std::string_view text, const std::vector<BankDeposit>& bai2) {
  if (text.find('\r') != std::string_view::npos) return;
  std::string crOnly(text);
  for (char& c : crOnly)
    if (c == '\n') c = '\r';
  require(parseBai2(crOnly, "fuzz.bai") == bai2, "CR-only line ends read as LF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bai2 = parseBai2(text, "fuzz.bai");
  const auto csv = parseBankCsv(text, "fuzz.csv");
  check(bai2, true);
  check(csv, false);
  std::vector<std::string> notes;
  require(parseBankCsv(text, "fuzz.csv", notes) == csv, "notes leave the deposits as they are");
  for (const std::string& note : notes)
    require(note.compare(0, 4, "Row ") == 0, "a note names its row");
  checkContinuations(text);
  checkCrOnly(text, bai2);
  checkChoice(text, bai2, csv);
  for (const auto& d : bai2) checkTrace(d.description);
  for (const auto& d : csv) checkTrace(d.description);
  std::vector<BankDeposit> all = bai2;
  all.insert(all.end(), csv.begin(), csv.end());
  const std::vector<PaymentRef> payments = {
      {"p1", 150000, "C", "NWEFT000000101", "2024-01-05"},
      {"p2", 100, "C", "", ""},
      {"p3", 2500, "D", "0", "2024-13-45"},
  };
  const DepositTieOut t = matchDeposits(payments, all);
  require(t.matches.size() == payments.size(), "one outcome per payment");
  require(t.unmatchedDeposits.size() <= all.size(), "unmatched within the deposits");
  const std::string json = quorvial::readers::dumpJson(tieOutJson(t, all));
  require(nlohmann::json::accept(json), "JSON text is valid");
  checkTrace(text);
  checkDate(normalizeBankDate(text));
  return 0;
}
