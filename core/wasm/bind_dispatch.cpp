// Binding of the file dispatcher: one file taken out of its archive goes in
// as bytes with the reader's id counter; its ParseEntry comes back as JSON
// with the raised counter. The counter lives on the page side, so a core
// instance that has to be made again does not restart the ids.
#include "core/readers/decode.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "core/readers/sniff.hpp"
#include "core/wasm/boundary.hpp"

using emscripten::val;
using quorvial::wasm::guarded;
namespace readers = quorvial::readers;

namespace {

val readFileEntry(const std::string& name, const val& bytes, double counter) {
  return guarded([&] {
    std::int64_t next = static_cast<std::int64_t>(counter);
    std::string entry;
    {
      const std::string data = quorvial::wasm::bytesFromJs(bytes);
      entry = readers::readFile(name, data, next);
    }
    val result = val::object();
    result.set("entryJson", quorvial::wasm::jsonToJs(std::move(entry)));
    result.set("counter", val(static_cast<double>(next)));
    return result;
  });
}

std::string decodeTextValue(const val& bytes) {
  return guarded([&] { return readers::decodeText(quorvial::wasm::bytesFromJs(bytes)); });
}

std::string sniffFileTypeValue(const std::string& text) {
  return std::string(readers::sniffFileType(text));
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_dispatch) {
  emscripten::function("readFile", &readFileEntry);
  emscripten::function("decodeText", &decodeTextValue);
  emscripten::function("sniffFileType", &sniffFileTypeValue);
}
