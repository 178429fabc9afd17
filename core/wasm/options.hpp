#pragma once
// Reading the options object a page function is called with.
#include <emscripten/val.h>

#include <string>

namespace quorvial::wasm {

// options[key] when options is an object and that member is a string; else "".
inline std::string stringOption(const emscripten::val& options, const char* key) {
  if (options.isUndefined() || options.isNull()) return {};
  emscripten::val value = options[key];
  return value.isString() ? value.as<std::string>() : std::string();
}

}  // namespace quorvial::wasm
