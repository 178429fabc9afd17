// Bindings of the bank tie-out over the engine's state: statements read into
// deposits, the payment cards of the current scope and its tie-out against
// the deposits the page holds (they belong to a workspace, so they come with
// each request). The two deposit exports are in the engine's export table.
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
using quorvial::wasm::engineState;
using quorvial::wasm::guarded;
using quorvial::wasm::jsonToJs;
namespace bank = quorvial::bank;
namespace engine = quorvial::engine;
namespace readers = quorvial::readers;

namespace {

val loadStatement(const std::string& argsJson) {
  return guarded([&] {
    json args = engine::parseJsonText(argsJson, "The request");
    std::vector<bank::BankDeposit> deposits;
    if (const json* files = engine::fieldOf(args, "files"); files && files->is_array())
      for (const json& file : *files)
        for (auto& d : bank::parseBankStatement(engine::textField(file, "text"),
                                                engine::textField(file, "name")))
          deposits.push_back(std::move(d));
    return jsonToJs(readers::dumpJson(json{{"deposits", deposits}}));
  });
}

val bankPayments() {
  return guarded([&] {
    auto& state = engineState();
    static const quorvial::storage::WorkspaceScope none;
    const auto* scope = state.scope();
    return jsonToJs(
        readers::dumpJson(bank::bankPaymentsJson(scope ? *scope : none, state.redactor())));
  });
}

val tieOut(const std::string& argsJson) {
  return guarded([&] {
    json args = engine::parseJsonText(argsJson, "The request");
    std::vector<bank::BankDeposit> deposits;
    if (const json* list = engine::fieldOf(args, "deposits"); list && list->is_array())
      for (const json& d : *list) deposits.push_back(d.get<bank::BankDeposit>());
    const auto t = bank::matchDeposits(bank::scopedPayments(engineState().scope()), deposits);
    return jsonToJs(readers::dumpJson(bank::tieOutJson(t, deposits)));
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_bank) {
  emscripten::function("engineLoadStatement", &loadStatement);
  emscripten::function("engineBankPayments", &bankPayments);
  emscripten::function("engineTieOut", &tieOut);
}
