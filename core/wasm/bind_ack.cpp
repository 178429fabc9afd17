// Bindings of the 277CA and 999 acknowledgement reader.
#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/options.hpp"

namespace readers = quorvial::readers;

namespace {

// Turns an acknowledgement file's text into JSON text, inside guarded, with the file id read from
// the options object; the second export passes a category straight to the reader and hands back
// its level as text.
std::string parseAckJson(const std::string& text, const std::string& name,
                         const emscripten::val& options) {
  return quorvial::wasm::guarded([&] {
    readers::ParseAckOptions opts{quorvial::wasm::stringOption(options, "fileId")};
    return readers::ackFileJson(readers::parseAck(text, name, opts));
  });
}

std::string ackLevelText(const std::string& category) {
  return readers::ackLevel(category);
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_readers_ack) {
  emscripten::function("parseAck", &parseAckJson);
  emscripten::function("ackLevel", &ackLevelText);
}
