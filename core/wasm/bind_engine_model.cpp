// Bindings of the date and key helpers, label tables, layouts and the
// workspace model. Records cross as JSON text.
#include <cmath>
#include <stdexcept>

#include "core/engine/calendar.hpp"
#include "core/engine/json_read.hpp"
#include "core/engine/layouts.hpp"
#include "core/engine/records.hpp"
#include "core/engine/workspace.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"

using emscripten::val;
using quorvial::wasm::guarded;
namespace engine = quorvial::engine;
using nlohmann::json;

namespace {

std::string dump(const json& j) {
  return quorvial::readers::dumpJson(j);
}

// Takes the two dates as text in call order and hands them on unchanged, so which one counts as
// the start is decided by engine::daysBetween.
int daysBetweenValue(const std::string& first, const std::string& second) {
  return engine::daysBetween(first, second);
}

// The day count crosses as a double, the way script holds its numbers, and is narrowed to an
// integer only after the range check below.
std::string addDaysValue(const std::string& date, double days) {
  return guarded([&] {
    // NaN and the infinities fail the first test. The 1e8 bound, which holds for negative counts
    // too, keeps the value well inside long long, since casting a double that does not fit is
    // undefined behaviour.
    if (!std::isfinite(days) || std::fabs(days) > 1e8)
      throw std::invalid_argument("The number of days must be a whole number.");
    return engine::addDays(date, static_cast<long long>(days));
  });
}

std::string patientKeyValue(const std::string& last, const std::string& first) {
  return engine::patientKey(last, first);
}

std::string labelsJsonValue() {
  return dump(engine::labelsJson());
}

std::string newWorkspaceJson(const std::string& id, const std::string& name, const val& tin) {
  return guarded([&] {
    // Taking tin as a val lets the page pass null, undefined or a number without a conversion
    // error; whatever is not a string becomes empty text.
    std::string tinText = tin.isString() ? tin.as<std::string>() : "";
    return dump(json(engine::newWorkspace(id, name, tinText)));
  });
}

std::string normalizePersistedStateJson(const std::string& stored) {
  return guarded([&] {
    return dump(json(engine::normalizePersistedState(
        engine::parseJsonText(stored, "The stored workspace state"))));
  });
}

// A value that is not an array gives an empty list. Otherwise each entry yields one item, in the
// order of the array, with no filtering.
std::vector<engine::WorkItem> itemsFrom(const json& list) {
  std::vector<engine::WorkItem> items;
  if (list.is_array())
    for (const auto& entry : list) items.push_back(engine::workItemFromJson(entry));
  return items;
}

// Nothing is looked up in the resident store: the totals depend only on the items and states sent
// with this call, so the page must send both each time.
std::string recoveryTotalsJson(const std::string& itemsJson, const std::string& statesJson) {
  return guarded([&] {
    auto items = itemsFrom(engine::parseJsonText(itemsJson, "The work items"));
    auto states = engine::itemStatesFromJson(engine::parseJsonText(statesJson, "The item states"));
    return dump(json(engine::recoveryTotals(items, states)));
  });
}

// The key comes back as bare text with no JSON quoting added, so the caller must not run it
// through JSON.parse.
std::string workItemKeyJson(const std::string& itemJson) {
  return guarded([&] {
    return engine::workItemKey(
        engine::workItemFromJson(engine::parseJsonText(itemJson, "The work item")));
  });
}

std::string exportColumnsJsonValue() {
  return dump(engine::exportColumnsJson());
}

std::string makeLayoutJson(const std::string& id, const std::string& name,
                           const std::string& target, const val& keys) {
  return guarded([&] {
    // The optional keeps two cases apart for makeLayout: no key list given, and a list given but
    // empty.
    std::optional<std::vector<std::string>> list;
    if (!keys.isUndefined() && !keys.isNull()) {
      // The list is created before the loop so that an empty array still arrives as a present,
      // empty list. Without this line, push_back would also dereference an empty optional.
      list.emplace();
      unsigned length = keys["length"].as<unsigned>();
      // Entries that are not strings are dropped and the rest close up, so ["a", 5, "b"] becomes
      // {"a", "b"} and later keys move forward.
      for (unsigned i = 0; i < length; ++i)
        if (keys[i].isString()) list->push_back(keys[i].as<std::string>());
    }
    return dump(json(engine::makeLayout(id, name, target, list)));
  });
}

std::string presetLayoutsJson() {
  return dump(json(engine::presetLayouts()));
}

// Appends imported fee rows to a workspace's rows, keeping ids unique.
std::string appendFeeRatesJson(const std::string& existingJson, const std::string& addedJson) {
  return guarded([&] {
    // Reads one list of rows. A value that is not an array gives no rows, and an entry for which
    // feeRateFromJson returns an empty optional is left out instead of failing the whole call.
    auto read = [](const json& list) {
      std::vector<engine::FeeRate> rates;
      if (list.is_array())
        for (const auto& entry : list)
          if (auto rate = engine::feeRateFromJson(entry)) rates.push_back(std::move(*rate));
      return rates;
    };
    // The existing rows need a named variable because appendFeeRates extends them in place. They
    // pass through the same reader as the added ones, so an existing entry it cannot read is
    // missing from the result too.
    auto rows = read(engine::parseJsonText(existingJson, "The fee rows"));
    engine::appendFeeRates(rows, read(engine::parseJsonText(addedJson, "The imported fee rows")));
    // The answer is the whole combined list, not just the additions, so the page can replace its
    // rows with it.
    return dump(json(rows));
  });
}

}  // namespace

// The quoted names are what the page calls, and several differ from the C++ function names;
// changing one breaks its callers in script without any compile error here.
EMSCRIPTEN_BINDINGS(quorvial_engine_model) {
  emscripten::function("daysBetween", &daysBetweenValue);
  emscripten::function("addDays", &addDaysValue);
  emscripten::function("patientKey", &patientKeyValue);
  emscripten::function("labelsJson", &labelsJsonValue);
  emscripten::function("newWorkspace", &newWorkspaceJson);
  emscripten::function("normalizePersistedState", &normalizePersistedStateJson);
  emscripten::function("recoveryTotals", &recoveryTotalsJson);
  emscripten::function("workItemKey", &workItemKeyJson);
  emscripten::function("exportColumnsJson", &exportColumnsJsonValue);
  emscripten::function("makeLayout", &makeLayoutJson);
  emscripten::function("presetLayouts", &presetLayoutsJson);
  emscripten::function("appendFeeRates", &appendFeeRatesJson);
}
