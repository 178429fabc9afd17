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
  // Entries are written out as they are made, a file's in pieces: a large
  // remittance's entry is several times its size, and held whole it would
  // be most of the peak.
  std::cout << "[";
  bool first = true;
  const auto separate = [&] {
    if (!first) std::cout << ',';
    first = false;
  };
  const auto emit = [&](const std::string& entry) {
    separate();
    std::cout << entry;
  };
  for (const auto& [name, reason] : inputs.archiveErrors)
    emit(readers::dumpJson(
        readers::errorEntry(name, std::string(readers::kZipFailedPrefix) + reason)));
  auto& files = inputs.files;
  std::int64_t counter = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].error.empty()) {
      emit(readers::dumpJson(readers::errorEntry(
          files[i].name, std::string(readers::kZipFailedPrefix) + files[i].error)));
      continue;
    }
    separate();
    // Handed over: a UTF-8 file's bytes become its kept text.
    readers::writeFile(std::cout, files[i].name, std::move(files[i].bytes), counter);
  }
  if (auto cap = readers::capEntry(files.size() + inputs.beyond)) emit(readers::dumpJson(*cap));
  std::cout << "]\n";
  return 0;
}

const cli::Register registration("parse", "parse FILE...", parseCommand);

}  // namespace
