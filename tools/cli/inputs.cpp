#include "tools/cli/inputs.hpp"

#include "tools/cli/commands.hpp"

namespace quorvial::cli {
namespace {

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Inputs expandInputs(const std::vector<std::string>& paths) {
  Inputs inputs;
  for (const auto& path : paths) {
    const std::string name = baseName(path);
    std::string bytes = readFile(path);
    if (!looksLikeZip(name, bytes)) {
      inputs.files.push_back({name, std::move(bytes)});
      continue;
    }
    try {
      for (auto& member : readZip(name, bytes)) inputs.files.push_back(std::move(member));
    } catch (const ZipError& e) {
      inputs.archiveErrors.emplace_back(name, e.what());
    }
  }
  return inputs;
}

}  // namespace quorvial::cli
