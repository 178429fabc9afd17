// Feeds arbitrary bytes to the bank statement readers, once as BAI2 and once
// as CSV, and matches what they read against a few payments. Besides crashes
// and sanitizer reports it checks what the tie-out relies on: every deposit
// is a credit, BAI2 ids count without gaps, CSV ids rise, a BAI2 deposit
// always has a description, and every payment gets exactly one outcome.
// fuzz-seeds: tests/bank/fixtures
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/bank/json.hpp"
#include "core/bank/matching.hpp"
#include "core/bank/statement.hpp"
#include "core/readers/fuzz/fuzz_check.hpp"
#include "core/readers/json.hpp"

namespace {

using namespace quorvial::bank;
using quorvial::fuzz::require;

void check(const std::vector<BankDeposit>& deposits, bool bai2) {
  long previous = -1;
  for (std::size_t i = 0; i < deposits.size(); ++i) {
    const BankDeposit& d = deposits[i];
    require(d.amount > 0, "credits only");
    require(d.source == (bai2 ? "BAI2" : "CSV"), "source");
    const std::string prefix = bai2 ? "bai2:" : "bcsv:";
    require(d.id.compare(0, prefix.size(), prefix) == 0, "id prefix");
    const long number = std::stol(d.id.substr(prefix.size()));
    require(bai2 ? number == static_cast<long>(i) : number > previous, "id numbers");
    previous = number;
    require(!bai2 || !d.description.empty(), "a BAI2 deposit has a description");
    require(d.date.empty() || d.date.size() >= 9, "dates are ISO-shaped or empty");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bai2 = parseBai2(text, "fuzz.bai");
  const auto csv = parseBankCsv(text, "fuzz.csv");
  check(bai2, true);
  check(csv, false);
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
  (void)findTrace(text);
  (void)normalizeBankDate(text);
  return 0;
}
