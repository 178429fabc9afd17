// Binding of the 835 remittance reader: the RemitFile comes back as JSON text.
#include "core/readers/remit.hpp"
#include "core/wasm/boundary.hpp"

using emscripten::val;
using quorvial::wasm::guarded;
namespace readers = quorvial::readers;

namespace {

// options: { fileId, size }, as the dispatcher passes them.
val parse835Json(const std::string& text, const std::string& name, const val& options) {
  return guarded([&] {
    readers::Parse835Options opts;
    if (!options.isUndefined() && !options.isNull()) {
      val fileId = options["fileId"];
      val size = options["size"];
      if (fileId.isString()) opts.fileId = fileId.as<std::string>();
      if (size.isNumber()) opts.size = static_cast<std::int64_t>(size.as<double>());
    }
    return quorvial::wasm::jsonToJs(readers::remitFileJson(readers::parse835(text, name, opts)));
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_readers_remit) {
  emscripten::function("parse835", &parse835Json);
}
