// Bindings of the money, CSV and X12 segment functions.
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"

using emscripten::val;
using quorvial::wasm::guarded;
namespace readers = quorvial::readers;
namespace money = quorvial::money;

namespace {

// Money may arrive as text, a number, null or undefined, as on the page.
double parseCentsValue(const val& value) {
  // The return type is spelled out because the first branch returns an int and the others a
  // double, which a lambda could not deduce.
  return guarded([&]() -> double {
    if (value.isNull() || value.isUndefined()) return 0;
    // Cents go back as a double, which script reads as an ordinary number and which holds whole
    // values exactly up to 2^53.
    if (value.isNumber()) return static_cast<double>(money::parseCents(value.as<double>()));
    if (value.isString()) return static_cast<double>(money::parseCents(value.as<std::string>()));
    // Other types, such as booleans and objects, are turned into text by the script's own String()
    // first, so true is parsed as "true".
    return static_cast<double>(money::parseCents(val::global("String")(value).as<std::string>()));
  });
}

// Answers null when the amount cannot be parsed, while a null or undefined input counts as 0, so
// the page can tell a bad amount from a missing one. Strings need no branch of their own, since
// String() returns them unchanged.
val tryParseCentsValue(const val& value) {
  if (value.isNull() || value.isUndefined()) return val(0);
  std::optional<money::Cents> cents;
  if (value.isNumber())
    cents = money::tryParseCents(value.as<double>());
  else
    cents = money::tryParseCents(val::global("String")(value).as<std::string>());
  return cents ? val(static_cast<double>(*cents)) : val::null();
}

std::string formatCentsValue(double cents, const val& options) {
  money::FormatOptions opts;
  // Each member is tested separately, so passing only { sign: true } keeps the default symbol
  // setting of FormatOptions, and an explicit false still overrides a default.
  if (!options.isUndefined() && !options.isNull()) {
    val symbol = options["symbol"];
    val sign = options["sign"];
    if (!symbol.isUndefined()) opts.symbol = symbol.as<bool>();
    if (!sign.isUndefined()) opts.sign = sign.as<bool>();
  }
  return money::formatCents(cents, opts);
}

std::string parseCsvJson(const std::string& text) {
  return guarded([&] { return readers::dumpJson(nlohmann::json(readers::parseCsv(text))); });
}

std::string sniffDelimiterText(const std::string& text) {
  // Wrapped as a string of length one because embind would hand a plain char to script as a
  // number.
  return std::string(1, readers::sniffDelimiter(text));
}

std::string splitSegmentsJson(const std::string& text) {
  return guarded(
      [&] { return readers::dumpJson(readers::splitResultJson(readers::splitSegments(text))); });
}

std::string detectDelimitersJson(const std::string& text) {
  // The result is kept in a variable because two of its members go into the object below, where
  // the list of name and value pairs makes nlohmann build an object, not an array.
  auto detected = readers::detectDelimiters(text);
  return readers::dumpJson(
      nlohmann::json{{"delimiters", detected.delimiters}, {"hasIsa", detected.hasIsa}});
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_readers_base) {
  emscripten::function("parseCents", &parseCentsValue);
  emscripten::function("tryParseCents", &tryParseCentsValue);
  emscripten::function("formatCents", &formatCentsValue);
  emscripten::function("parseCsv", &parseCsvJson);
  emscripten::function("sniffDelimiter", &sniffDelimiterText);
  emscripten::function("splitSegments", &splitSegmentsJson);
  emscripten::function("detectDelimiters", &detectDelimitersJson);
}
