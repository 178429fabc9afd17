// quorvial-core parse FILE...: the ParseEntry list of the files, read as the
// page reads a drop of them (archives expanded, at most 200 files, archive
// errors first, the note on files beyond the cap last).
#include <iostream>

#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "tools/cli/commands.hpp"
#include "tools/cli/zip_archive.hpp"

namespace {

namespace readers = quorvial::readers;
namespace cli = quorvial::cli;

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int parseCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "usage: quorvial-core parse FILE...\n";
    return 2;
  }
  nlohmann::json archiveErrors = nlohmann::json::array();
  std::vector<cli::ZipMember> files;
  for (const auto& path : args) {
    const std::string name = baseName(path);
    std::string bytes = cli::readFile(path);
    if (!cli::looksLikeZip(name, bytes)) {
      files.push_back({name, std::move(bytes)});
      continue;
    }
    try {
      for (auto& member : cli::readZip(name, bytes)) files.push_back(std::move(member));
    } catch (const cli::ZipError& e) {
      archiveErrors.push_back(readers::errorEntry(name, std::string(readers::kZipFailedPrefix) + e.what()));
    }
  }
  nlohmann::json entries = std::move(archiveErrors);
  std::int64_t counter = 0;
  for (std::size_t i = 0; i < files.size() && i < readers::maxFilesPerParse; ++i)
    entries.push_back(readers::readFile(files[i].name, files[i].bytes, counter));
  if (auto cap = readers::capEntry(files.size())) entries.push_back(std::move(*cap));
  std::cout << readers::dumpJson(entries) << "\n";
  return 0;
}

const cli::Register registration("parse", "parse FILE...", parseCommand);

}  // namespace
