// The trends tab's command over the engine's current analysis and scope.
#include "core/engine/json_read.hpp"
#include "core/queries/trends_query.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/resident.hpp"

using nlohmann::json;
namespace engine = quorvial::engine;
namespace queries = quorvial::queries;

namespace {

emscripten::val trends(const std::string& argsJson) {
  return quorvial::wasm::guarded([&] {
    json args = engine::parseJsonText(argsJson, "The request");
    const json* id = engine::fieldOf(args, "analysisId");
    // The id must be a JSON integer: 3 passes, while 3.0, "3" or a missing field throws, which
    // guarded turns into a script Error.
    if (id == nullptr || !id->is_number_integer())
      throw std::invalid_argument("The request names no analysis.");
    // Optional: without this field the query below gets an empty ItemStates.
    const json* states = engine::fieldOf(args, "states");
    // Snapshots are optional too. A missing or non-array field leaves the list empty, and entries
    // that snapshotFromJson cannot read are skipped, so one bad month does not fail the request.
    std::vector<engine::MonthlySnapshot> snapshots;
    if (const json* list = engine::fieldOf(args, "snapshots"); list && list->is_array())
      for (const json& entry : *list)
        if (auto snapshot = engine::snapshotFromJson(entry))
          snapshots.push_back(std::move(*snapshot));
    // Runs on the same engine state as the by-handle bindings, so the analysis must already exist
    // in this module instance.
    return quorvial::wasm::jsonToJs(
        queries::trends(quorvial::wasm::engineState(), id->get<int>(),
                        states ? engine::itemStatesFromJson(*states) : queries::ItemStates{},
                        snapshots, engine::textField(args, "today")));
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_trends) {
  emscripten::function("engineTrends", &trends);
}
