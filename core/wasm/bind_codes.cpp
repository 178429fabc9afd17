// Bindings of the code tables. Each returns JSON text; a lookup that finds
// nothing returns "null". The page loads the whole tables once with
// codeTables() and keeps them, so lookups need no call per render.
#include "core/codes/carc.hpp"
#include "core/codes/json.hpp"
#include "core/codes/rarc.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"

using quorvial::wasm::guarded;
namespace codes = quorvial::codes;
using quorvial::readers::dumpJson;

namespace {

template <typename Entry>
std::string entryOrNull(const Entry* entry) {
  return entry == nullptr ? std::string("null") : dumpJson(nlohmann::ordered_json(*entry));
}

std::string carcLookupJson(const std::string& code) {
  return guarded([&] { return entryOrNull(codes::carcLookup(code)); });
}

std::string rarcLookupJson(const std::string& code) {
  return guarded([&] { return entryOrNull(codes::rarcLookup(code)); });
}

std::string carcTableJson() {
  return guarded([] { return dumpJson(nlohmann::ordered_json(codes::carcTable())); });
}

std::string rarcEntriesJson() {
  return guarded([] { return dumpJson(nlohmann::ordered_json(codes::rarcEntries())); });
}

std::string codeTablesText() {
  return guarded([] { return dumpJson(codes::codeTablesJson()); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_codes) {
  emscripten::function("carcLookup", &carcLookupJson);
  emscripten::function("rarcLookup", &rarcLookupJson);
  emscripten::function("carcTable", &carcTableJson);
  emscripten::function("rarcEntries", &rarcEntriesJson);
  emscripten::function("codeTables", &codeTablesText);
}
