// Bindings of the claims CSV import. Lists and records come in and go out as
// JSON text; the wrapper in desktop/core/ turns them into objects.
#include "core/readers/csv_import.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"

using emscripten::val;
using quorvial::wasm::guarded;
namespace readers = quorvial::readers;

namespace {

// Carries the page's CSV import calls to the readers: JSON text is parsed into plain lists,
// mappings and templates, the reader runs, and its answer is written out again as text. Nothing is
// kept here between calls, so each one brings its header, rows or templates along. Parsing is told
// not to throw: malformed text gives a discarded value, which is not an array, so the list helpers
// below answer it with an empty list. Times come in as JavaScript numbers of milliseconds and are
// cut to whole ones.
nlohmann::json parseJson(const std::string& text) {
  return nlohmann::json::parse(text, nullptr, false);
}

// A list of texts; anything else in it reads as the empty text.
std::vector<std::string> textList(const std::string& jsonText) {
  // Positions are kept, since a column is known by its place: ["Name", 5, "Date"] gives "Name",
  // "", "Date". Text that is not a JSON array gives an empty list.
  std::vector<std::string> out;
  nlohmann::json j = parseJson(jsonText);
  if (!j.is_array()) return out;
  for (const auto& cell : j) out.push_back(cell.is_string() ? cell.get<std::string>() : "");
  return out;
}

// The two-level form of textList: [["a", 1], null, ["b"]] gives the rows {"a", ""}, {} and {"b"}.
readers::CsvRows rowList(const std::string& jsonText) {
  readers::CsvRows rows;
  nlohmann::json j = parseJson(jsonText);
  if (!j.is_array()) return rows;
  for (const auto& row : j) {
    // The row is added before its type is checked, so an entry that is not an array still leaves
    // an empty row and later rows keep their index.
    rows.emplace_back();
    if (!row.is_array()) continue;
    for (const auto& cell : row) rows.back().push_back(cell.is_string() ? cell.get<std::string>() : "");
  }
  return rows;
}

// Entries that templateFromJson turns away are left out rather than replaced by a blank, so the
// result can be shorter than the array.
std::vector<readers::CsvTemplate> templateList(const std::string& jsonText) {
  std::vector<readers::CsvTemplate> out;
  nlohmann::json j = parseJson(jsonText);
  if (!j.is_array()) return out;
  for (const auto& t : j)
    if (auto tpl = readers::templateFromJson(t)) out.push_back(std::move(*tpl));
  return out;
}

// Writes compact text with the keys in the order they were inserted. The replace handler puts
// U+FFFD in place of invalid UTF-8, where the default handler would throw.
std::string dumpOrdered(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string normalizeHeaderText(const std::string& text) { return readers::normalizeHeader(text); }

std::string autoMapColumnsJson(const std::string& headerJson, const std::string& system) {
  return guarded([&] {
    return readers::dumpJson(
        readers::mappingJson(readers::autoMapColumns(textList(headerJson), system)));
  });
}

// The clock reading and the random text are arguments, so the page supplies what differs from one
// run to the next.
std::string makeCsvTemplateJson(const std::string& name, const std::string& system,
                                const std::string& headerJson, const std::string& mappingJson,
                                double nowMs, const std::string& random4, const val& id) {
  return guarded([&] {
    std::optional<std::string> given;
    // Only a JavaScript string counts as an id; undefined, null or a number leaves `given` empty.
    if (id.isString()) given = id.as<std::string>();
    auto tpl = readers::makeCsvTemplate(name, system, textList(headerJson),
                                        readers::mappingFromJson(parseJson(mappingJson)),
                                        static_cast<std::int64_t>(nowMs), random4, given);
    return dumpOrdered(readers::orderedTemplateJson(tpl));
  });
}

std::string applyCsvTemplateJson(const std::string& headerJson, const std::string& templateJson) {
  return guarded([&] {
    auto tpl = readers::templateFromJson(parseJson(templateJson));
    readers::ColumnMapping mapping;
    // A template that can't be read leaves the mapping as constructed, so the page still gets a
    // mapping's JSON and not an error.
    if (tpl) mapping = readers::applyCsvTemplate(textList(headerJson), *tpl);
    return readers::dumpJson(readers::mappingJson(mapping));
  });
}

val pickCsvTemplateIndex(const std::string& headerJson, const std::string& templatesJson) {
  auto picked = readers::pickCsvTemplate(textList(headerJson), templateList(templatesJson));
  // The index goes out as a double, a plain JavaScript number, and null means that no template was
  // picked; 0 is a real answer, so the page must test for null and not for falsiness.
  return picked ? val(static_cast<double>(*picked)) : val::null();
}

std::string importCsvTemplatesJson(const std::string& text, double nowMs) {
  return guarded([&] {
    // Made an array from the start: a default JSON value would print as "null" when the text holds
    // no templates, and this prints "[]".
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& tpl : readers::importCsvTemplates(text, static_cast<std::int64_t>(nowMs)))
      list.push_back(readers::orderedTemplateJson(tpl));
    return dumpOrdered(list);
  });
}

std::string writeCsvTemplateFileText(const std::string& templatesJson) {
  return guarded([&] { return readers::writeCsvTemplateFile(templateList(templatesJson)); });
}

std::string csvTemplateFileNameText(double nowMs) {
  return readers::csvTemplateFileName(static_cast<std::int64_t>(nowMs));
}

std::string normalizeDateText(const std::string& text) { return readers::normalizeDate(text); }

std::string buildCsvClaimsJson(const std::string& rowsJson, const std::string& mappingJson,
                               const std::string& fileName, const std::string& fileId) {
  return guarded([&] {
    return readers::dumpJson(nlohmann::json(readers::buildCsvClaims(
        rowList(rowsJson), readers::mappingFromJson(parseJson(mappingJson)), fileName, fileId)));
  });
}

std::string makePendingCsvImportJson(const std::string& name, const std::string& rowsJson,
                                     const std::string& templatesJson) {
  return guarded([&] {
    return readers::dumpJson(nlohmann::json(
        readers::makePendingCsvImport(name, rowList(rowsJson), templateList(templatesJson))));
  });
}

// The field table and the system choices, so the page has no copy of them.
std::string csvImportTablesJson() {
  // Built key by key from the reader's own table, so a field added there reaches the page without
  // a change here.
  nlohmann::json fields = nlohmann::json::array();
  for (const auto& f : readers::csvClaimFields)
    fields.push_back({{"key", f.key}, {"label", f.label}, {"required", f.required}});
  nlohmann::json systems = nlohmann::json::array();
  for (auto s : readers::pmSystems) systems.push_back(s);
  return readers::dumpJson(nlohmann::json{{"csvClaimFields", fields}, {"pmSystems", systems}});
}

}  // namespace

// The names on the left are what the page calls; renaming a function above is free, renaming a
// string breaks its callers.
EMSCRIPTEN_BINDINGS(quorvial_csv_import) {
  emscripten::function("csvImportTables", &csvImportTablesJson);
  emscripten::function("normalizeHeader", &normalizeHeaderText);
  emscripten::function("autoMapColumns", &autoMapColumnsJson);
  emscripten::function("makeCsvTemplate", &makeCsvTemplateJson);
  emscripten::function("applyCsvTemplate", &applyCsvTemplateJson);
  emscripten::function("pickCsvTemplate", &pickCsvTemplateIndex);
  emscripten::function("importCsvTemplates", &importCsvTemplatesJson);
  emscripten::function("writeCsvTemplateFile", &writeCsvTemplateFileText);
  emscripten::function("csvTemplateFileName", &csvTemplateFileNameText);
  emscripten::function("normalizeDate", &normalizeDateText);
  emscripten::function("buildCsvClaims", &buildCsvClaimsJson);
  emscripten::function("makePendingCsvImport", &makePendingCsvImportJson);
}
