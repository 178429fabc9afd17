// Feeds arbitrary bytes to the contract fee-schedule CSV reader: raw, and as
// the page hands a chosen file over (lenient UTF-8 text). Besides crashes and
// sanitizer reports it checks what the fee schedule view and the pricing
// rely on: every row has a trimmed upper-case procedure and a positive
// amount in cents, ids carry their rising row number and their procedure,
// no more rows than data rows, a row survives its stored form, importing the
// same file twice leaves every id unique, and every row prices its own
// procedure for its own payer and modifier.
// fuzz-seeds: core/fuzz/seeds/fee_schedule
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "core/engine/pricing.hpp"
#include "core/engine/settings.hpp"
#include "core/fuzz/fuzz_check.hpp"
#include "core/readers/csv.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/json.hpp"
#include "core/text/unicode.hpp"

namespace {

using namespace quorvial::engine;
using quorvial::fuzz::require;
namespace readers = quorvial::readers;
namespace text = quorvial::text;
namespace money = quorvial::money;

bool isTrimmed(const std::string& s) {
  return s == std::string(text::trim(s));
}

// The row number of an id "fs-<n>-<procedure>".
long rowNumber(const FeeRate& rate) {
  require(rate.id.rfind("fs-", 0) == 0, "id prefix");
  std::size_t i = 3;
  long n = 0;
  for (; i < rate.id.size() && rate.id[i] >= '0' && rate.id[i] <= '9'; ++i)
    n = n * 10 + (rate.id[i] - '0');
  require(i > 3 && rate.id.compare(i, std::string::npos, "-" + rate.procedure) == 0,
          "id is fs-<row>-<procedure>");
  return n;
}

void check(const std::vector<FeeRate>& rates, std::string_view csvText, bool storable) {
  const readers::CsvRows rows = readers::parseCsv(csvText);
  require(rates.size() + 1 <= rows.size() || rates.empty(), "at most one rate per data row");
  long previous = -1;
  for (const FeeRate& rate : rates) {
    require(!rate.procedure.empty() && isTrimmed(rate.procedure) &&
                rate.procedure == text::toUpper(rate.procedure),
            "procedure trimmed and upper-cased");
    require(rate.allowedCents > 0 && rate.allowedCents < money::kMaxExactCents,
            "amount positive and exact");
    const long n = rowNumber(rate);
    require(n > previous && n + 1 < static_cast<long>(rows.size()), "row numbers rise");
    previous = n;
    require(!rate.payerPattern.empty() && isTrimmed(rate.payerPattern), "payer pattern");
    require(!rate.modifier || (!rate.modifier->empty() && isTrimmed(*rate.modifier) &&
                               *rate.modifier == text::toUpper(*rate.modifier)),
            "modifier trimmed and upper-cased");
    require(!rate.note || (!rate.note->empty() && isTrimmed(*rate.note)), "note trimmed");
    if (storable) {
      // Through the stored text, as the vault keeps it.
      const auto stored = nlohmann::json::parse(readers::dumpJson(nlohmann::json(rate)));
      require(feeRateFromJson(stored) == rate, "a rate survives its stored form");
    }
  }
  require(nlohmann::json::accept(readers::dumpJson(nlohmann::json(rates))), "JSON is valid");
  if (!storable) return;

  // The view appends an imported file to the list; the same file twice is
  // the usual way ids meet.
  std::vector<FeeRate> list = rates;
  appendFeeRates(list, rates);
  std::set<std::string> ids;
  for (const FeeRate& rate : list) require(ids.insert(rate.id).second, "ids stay unique");

  const FeeIndex index(rates);
  for (const FeeRate& rate : rates) {
    const std::string payer = rate.payerPattern == "*" ? "ANY PAYER" : rate.payerPattern;
    std::vector<std::string> modifiers;
    if (rate.modifier) modifiers.push_back(*rate.modifier);
    const auto price = index.lookup(payer, "", rate.procedure, modifiers, std::nullopt, "");
    require(price && price->source == EvidenceTier::contract, "a row prices its own line");
    bool fromARow = false;
    for (const FeeRate& other : rates)
      fromARow = fromARow ||
                 (other.procedure == rate.procedure && other.allowedCents == price->allowedCents);
    require(fromARow, "the price is a row's amount for the procedure");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(parseFeeScheduleCsv(bytes), bytes, false);
  const std::string textForm = readers::decodeCsvText(bytes);
  check(parseFeeScheduleCsv(textForm), textForm, true);
  return 0;
}
