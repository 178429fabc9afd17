// Binding of the sample data generator: the page passes the UTC day.
#include "core/demo/demo.hpp"
#include "core/readers/json.hpp"
#include "core/wasm/boundary.hpp"

namespace {

std::string generateDemoFilesJson(const std::string& today) {
  return quorvial::wasm::guarded([&] {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : quorvial::demo::generateDemoFiles(today))
      files.push_back({{"name", file.name}, {"text", file.text}});
    return quorvial::readers::dumpJson(files);
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(quorvial_demo) {
  emscripten::function("generateDemoFiles", &generateDemoFilesJson);
}
