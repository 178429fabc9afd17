// quorvial-core parse FILE...: the ParseEntry list of the files, read as the
// page reads a drop of them (archives expanded, at most 200 files, archive
// errors first, the note on files beyond the cap last).
#include <iostream>

#include "core/readers/dispatch.hpp"
#include "core/readers/json.hpp"
#include "tools/cli/commands.hpp"
#include "tools/cli/inputs.hpp"

namespace {

namespace readers = quorvial::readers;
namespace cli = quorvial::cli;

int parseCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "usage: quorvial-core parse FILE...\n";
    return 2;
  }
  cli::Inputs inputs = cli::expandInputs(args);
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& [name, reason] : inputs.archiveErrors)
    entries.push_back(readers::errorEntry(name, std::string(readers::kZipFailedPrefix) + reason));
  const auto& files = inputs.files;
  std::int64_t counter = 0;
  for (std::size_t i = 0; i < files.size() && i < readers::maxFilesPerParse; ++i)
    entries.push_back(readers::readFile(files[i].name, files[i].bytes, counter));
  if (auto cap = readers::capEntry(files.size())) entries.push_back(std::move(*cap));
  std::cout << readers::dumpJson(entries) << "\n";
  return 0;
}

const cli::Register registration("parse", "parse FILE...", parseCommand);

}  // namespace
