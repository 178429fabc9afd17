// Bindings of the bank tie-out: statements read into deposits, the tie-out
// of a scope's payments against the deposits the page holds, the payment
// cards of the payments and bank view, and the two deposit exports. The
// page keeps the deposits (they belong to a workspace); the payments are the
// resident files' own, named by their scope.
#include "core/bank/exports.hpp"
#include "core/bank/json.hpp"
#include "core/bank/matching.hpp"
#include "core/bank/payments_view.hpp"
#include "core/bank/statement.hpp"
#include "core/engine/json_read.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/resident.hpp"

using emscripten::val;
using nlohmann::json;
using quorvial::wasm::guarded;
using quorvial::wasm::residentStore;
namespace bank = quorvial::bank;
namespace readers = quorvial::readers;
namespace storage = quorvial::storage;

namespace {

std::vector<const readers::Payment*> scopedPayments(int scopeHandle) {
  std::vector<const readers::Payment*> out;
  for (const storage::ScopedRemit& scoped : residentStore().scope(scopeHandle).remits)
    for (std::size_t position : scoped.payments) out.push_back(&scoped.file->payments[position]);
  return out;
}

std::vector<bank::BankDeposit> depositsFrom(const std::string& depositsJson) {
  json list = quorvial::engine::parseJsonText(depositsJson, "The deposits");
  std::vector<bank::BankDeposit> deposits;
  if (!list.is_array()) return deposits;
  deposits.reserve(list.size());
  for (const auto& d : list) deposits.push_back(d.get<bank::BankDeposit>());
  return deposits;
}

val parseBankStatementJson(const std::string& text, const std::string& fileName) {
  return guarded([&] {
    return quorvial::wasm::jsonToJs(
        readers::dumpJson(json(bank::parseBankStatement(text, fileName))));
  });
}

val matchDepositsJson(int scopeHandle, const std::string& depositsJson) {
  return guarded([&] {
    const auto deposits = depositsFrom(depositsJson);
    const auto tieOut = bank::matchDeposits(scopedPayments(scopeHandle), deposits);
    return quorvial::wasm::jsonToJs(readers::dumpJson(bank::tieOutJson(tieOut, deposits)));
  });
}

val bankPaymentsValue(int redactorHandle, int scopeHandle) {
  return guarded([&] {
    return quorvial::wasm::jsonToJs(readers::dumpJson(bank::bankPaymentsJson(
        residentStore().scope(scopeHandle), residentStore().redactor(redactorHandle))));
  });
}

// An export's bytes as a Uint8Array of its own: copied out of the module's
// memory at once (decoding the text would drop the CSV's byte-order mark).
val bytesToJs(const std::string& bytes) {
  val view(emscripten::typed_memory_view(bytes.size(),
                                         reinterpret_cast<const unsigned char*>(bytes.data())));
  return view.call<val>("slice");
}

val buildDepositCsvValue(int scopeHandle) {
  return guarded([&] { return bytesToJs(bank::buildDepositCsv(scopedPayments(scopeHandle))); });
}

val buildIifValue(int scopeHandle) {
  return guarded([&] { return bytesToJs(bank::buildIif(scopedPayments(scopeHandle))); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_bank) {
  emscripten::function("parseBankStatement", &parseBankStatementJson);
  emscripten::function("matchDeposits", &matchDepositsJson);
  emscripten::function("bankPayments", &bankPaymentsValue);
  emscripten::function("buildDepositCsv", &buildDepositCsvValue);
  emscripten::function("buildIif", &buildIifValue);
}
