// Bindings of the analysis: acknowledgement files join the resident store,
// a scope of resident files is analysed by handle, and the pricing and rule
// helpers the fee-schedule and settings views need.
#include "core/engine/analysis.hpp"
#include "core/engine/json_read.hpp"
#include "core/engine/pricing.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/resident.hpp"

using emscripten::val;
using nlohmann::json;
using quorvial::wasm::guarded;
using quorvial::wasm::jsonToJs;
using quorvial::wasm::residentStore;
namespace engine = quorvial::engine;
namespace readers = quorvial::readers;

namespace {

json parsed(const std::string& text, const char* what) {
  return text.empty() ? json::object() : engine::parseJsonText(text, what);
}

std::vector<int> handles(const val& list) {
  std::vector<int> out;
  if (list.isUndefined() || list.isNull()) return out;
  unsigned length = list["length"].as<unsigned>();
  for (unsigned i = 0; i < length; ++i) out.push_back(list[i].as<int>());
  return out;
}

int addAckText(const std::string& text, const std::string& name, const std::string& fileId) {
  return guarded([&] { return residentStore().addAck(readers::parseAck(text, name, {fileId})); });
}

// The options: {today, ghostDays, minSamples, lookbackDays, rules (the
// workspace's custom rules), feeSchedule, mpfs}. Gives the result without
// its lines and claim matches: those stay here until a view asks for them.
val analyzeScope(int scopeHandle, const std::string& optionsJson, const val& ackHandles) {
  return guarded([&] {
    engine::AnalysisOptions options =
        engine::analysisOptionsFromJson(parsed(optionsJson, "The analysis options"));
    if (options.today.empty()) throw std::invalid_argument("The analysis needs today's date.");
    return jsonToJs(engine::analysisHeadJson(
        residentStore().analyzeScope(scopeHandle, options, handles(ackHandles))));
  });
}

val analysisLines() {
  return guarded(
      [] { return jsonToJs(engine::analysedLinesJson(residentStore().lastAnalysis())); });
}

val analysisClaimMatches() {
  return guarded([] { return jsonToJs(engine::claimMatchesJson(residentStore().lastAnalysis())); });
}

std::string nextStepAdviceOf(const std::string& itemJson) {
  return guarded([&] {
    return engine::nextStepAdvice(engine::workItemFromJson(parsed(itemJson, "The work item")));
  });
}

val mpfsPriceOf(const std::string& code, const std::string& settingsJson) {
  auto price = guarded([&] {
    return engine::mpfsPrice(
        code, engine::overlayMpfs(engine::mpfsDefaults(), parsed(settingsJson, "The settings")));
  });
  return price ? val(static_cast<double>(*price)) : val::null();
}

// The rows, and the rows left out that the user can mend.
std::string readFeeScheduleCsvJson(const std::string& text) {
  return guarded([&] {
    std::vector<std::string> notes;
    auto rows = engine::parseFeeScheduleCsv(text, notes);
    return readers::dumpJson(json{{"rows", rows}, {"notes", notes}});
  });
}

std::string mpfsScheduleJson() {
  return readers::dumpJson(engine::mpfsScheduleJson());
}

bool mpfsYearCheckOf(const std::string& date) {
  return engine::mpfsYearCheck(date);
}

// The deadline rules the analysis uses for these custom rules, for display.
std::string payerRulesJson(const std::string& customRulesJson) {
  return guarded([&] {
    json custom = customRulesJson.empty() ? json::array()
                                          : engine::parseJsonText(customRulesJson, "The rules");
    auto settings = engine::overlaySettings(engine::DetectionSettings{}, json{{"rules", custom}});
    return readers::dumpJson(json(engine::buildPayerRules(settings.rules)));
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_analysis) {
  emscripten::function("addAckText", &addAckText);
  emscripten::function("analyzeRemits", &analyzeScope);
  emscripten::function("analysisLines", &analysisLines);
  emscripten::function("analysisClaimMatches", &analysisClaimMatches);
  emscripten::function("nextStepAdvice", &nextStepAdviceOf);
  emscripten::function("mpfsPrice", &mpfsPriceOf);
  emscripten::function("readFeeScheduleCsv", &readFeeScheduleCsvJson);
  emscripten::function("mpfsSchedule", &mpfsScheduleJson);
  emscripten::function("mpfsYearCheck", &mpfsYearCheckOf);
  emscripten::function("payerRules", &payerRulesJson);
}
