#pragma once
// What every binding needs at the edge of the module: no C++ exception may
// cross into the page, bytes come in with one copy, JSON goes out as text.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <string>
#include <utility>

#include "core/queries/engine_state.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/json_writer.hpp"
#include "core/readers/x12.hpp"

namespace quorvial::wasm {

[[noreturn]] inline void throwJsError(const std::string& message, const char* name = nullptr) {
  emscripten::val error = emscripten::val::global("Error").new_(message);
  if (name != nullptr) error.set("name", emscripten::val(name));
  error.throw_();
}

// Runs `body`; a C++ exception becomes a script Error with the same message.
template <typename Body>
auto guarded(Body&& body) -> decltype(body()) {
  std::string message;
  const char* name = nullptr;
  try {
    return std::forward<Body>(body)();
  } catch (const readers::X12FatalError& e) {
    // The page shows this one's message unchanged, so it keeps its name.
    message = e.what();
    name = readers::X12FatalError::name;
  } catch (const queries::StaleAnalysisError& e) {
    // The views ask again with the current analysis when they see this name.
    message = e.what();
    name = queries::StaleAnalysisError::name;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unexpected failure in the core";
  }
  throwJsError(message, name);
}

// A Uint8Array copied into a C++ buffer with a single typed-array set(),
// which writes every byte of it.
inline std::string bytesFromJs(const emscripten::val& array) {
  std::string bytes;
  readers::resizeForOverwrite(bytes, array["length"].as<std::size_t>());
  emscripten::val view(
      emscripten::typed_memory_view(bytes.size(), reinterpret_cast<unsigned char*>(bytes.data())));
  view.call<void>("set", array);
  return bytes;
}

// A long text (JSON of a file or an analysis) handed to the script by its
// own UTF-8 decoder, straight from the module's memory: embind's copy of a
// std::string walks the text byte by byte in script, twice.
inline emscripten::val textToJs(const std::string& text) {
  static const emscripten::val decoder = emscripten::val::global("TextDecoder").new_();
  emscripten::val view(emscripten::typed_memory_view(
      text.size(), reinterpret_cast<const unsigned char*>(text.data())));
  return decoder.call<emscripten::val>("decode", view);
}

// A long JSON text handed over the same way, its non-ASCII characters
// escaped first: the decoder is several times faster on pure ASCII, and the
// page's JSON.parse gives the same values.
inline emscripten::val jsonToJs(std::string json) {
  readers::jsonout::escapeNonAscii(json);
  return textToJs(json);
}

}  // namespace quorvial::wasm
