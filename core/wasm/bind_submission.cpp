// Binding of the 837 claim reader.
#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"
#include "core/wasm/boundary.hpp"
#include "core/wasm/options.hpp"

namespace readers = quorvial::readers;

namespace {

emscripten::val parse837Json(const std::string& text, const std::string& name,
                             const emscripten::val& options) {
  return quorvial::wasm::guarded([&] {
    // Missing options, or a fileId that is not a string, give an empty fileId instead of an error.
    readers::Parse837Options opts{quorvial::wasm::stringOption(options, "fileId")};
    // The JSON of a file can be long, so it is returned through the decoder path and not as an
    // embind std::string.
    return quorvial::wasm::jsonToJs(
        readers::submissionFileJson(readers::parse837(text, name, opts)));
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_readers_submission) {
  emscripten::function("parse837", &parse837Json);
}
