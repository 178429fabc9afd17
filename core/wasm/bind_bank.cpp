// Bindings of the bank tie-out over the engine's state: statements read into
// deposits, the current scope's tie-out against the deposits the page holds
// (they belong to a workspace, so they come with each tie-out), and the
// payment cards a page at a time with their matches. The two deposit
// exports are in the engine's export table.
#include "core/bank/json.hpp"
#include "core/bank/matching.hpp"
#include "core/bank/statement.hpp"
#include "core/engine/json_read.hpp"
#include "core/queries/payments_query.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/args.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/resident.hpp"

using emscripten::val;
using nlohmann::json;
using quorvial::wasm::analysisIdOf;
using quorvial::wasm::engineState;
using quorvial::wasm::guarded;
using quorvial::wasm::jsonToJs;
using quorvial::wasm::sizeField;
namespace bank = quorvial::bank;
namespace engine = quorvial::engine;
namespace readers = quorvial::readers;

namespace {

val loadStatement(const std::string& argsJson) {
  return guarded([&] {
    json args = engine::parseJsonText(argsJson, "The request");
    std::vector<bank::BankDeposit> deposits;
    json notes = json::array();
    if (const json* files = engine::fieldOf(args, "files"); files && files->is_array())
      for (const json& file : *files) {
        const std::string name = engine::textField(file, "name");
        std::vector<std::string> fileNotes;
        for (auto& d : bank::parseBankStatement(engine::textField(file, "text"), name, fileNotes))
          deposits.push_back(std::move(d));
        for (std::string& note : fileNotes)
          notes.push_back({{"fileName", name}, {"message", std::move(note)}});
      }
    return jsonToJs(readers::dumpJson(json{{"deposits", deposits}, {"notes", std::move(notes)}}));
  });
}

quorvial::queries::PaymentsQuery& paymentsQuery() {
  static quorvial::queries::PaymentsQuery query;
  return query;
}

val tieOut(const std::string& argsJson) {
  return guarded([&] {
    json args = engine::parseJsonText(argsJson, "The request");
    std::vector<bank::BankDeposit> deposits;
    if (const json* list = engine::fieldOf(args, "deposits"); list && list->is_array())
      for (const json& d : *list) deposits.push_back(d.get<bank::BankDeposit>());
    return jsonToJs(paymentsQuery().tieOut(engineState(), analysisIdOf(args), std::move(deposits)));
  });
}

val paymentsPage(const std::string& argsJson) {
  return guarded([&] {
    json args = engine::parseJsonText(argsJson, "The request");
    std::optional<int> tieOutId;
    if (const json* v = engine::fieldOf(args, "tieOutId"); v && v->is_number_integer())
      tieOutId = v->get<int>();
    return jsonToJs(paymentsQuery().page(engineState(), analysisIdOf(args), tieOutId,
                                         sizeField(args, "offset", 0),
                                         sizeField(args, "limit", 50)));
  });
}

void preparePayments(int analysisId) {
  guarded([&] {
    // A replaced analysis has nothing left to prepare.
    if (engineState().currentAnalysisId() == analysisId)
      paymentsQuery().prepare(engineState(), analysisId);
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_bank) {
  emscripten::function("engineLoadStatement", &loadStatement);
  emscripten::function("engineTieOut", &tieOut);
  emscripten::function("enginePaymentsPage", &paymentsPage);
  emscripten::function("enginePreparePayments", &preparePayments);
}
