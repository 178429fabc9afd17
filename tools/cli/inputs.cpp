/*
 * Flattens the named paths into one capped list of files, with archive members taking their
 * archive's place in the order. A broken archive is recorded and the loop goes on, but an
 * exception from reading a path itself ends the whole call.
 */
#include "tools/cli/inputs.hpp"

#include <algorithm>
#include <new>

#include "core/readers/dispatch.hpp"
#include "tools/cli/commands.hpp"

namespace quorvial::cli {

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Inputs expandInputs(const std::vector<std::string>& paths) {
  Inputs inputs;
  // The size bound of archives holds for all of them together.
  DropBudget drop;
  for (const auto& path : paths) {
    const std::string name = baseName(path);
    std::string bytes = readFile(path);
    if (!looksLikeZip(name, bytes)) {
      if (inputs.files.size() < readers::maxFilesPerParse)
        inputs.files.push_back({name, std::move(bytes), {}});
      else
        ++inputs.beyond;
      continue;
    }
    try {
      // The min keeps the unsigned subtraction from wrapping. With 198 files held and a cap of
      // 200, room is 2; at 0 the archive is still opened, so its members can be counted as beyond.
      const std::size_t room =
          readers::maxFilesPerParse - std::min(inputs.files.size(), readers::maxFilesPerParse);
      ZipContents contents = readZip(name, bytes, room, drop);
      for (auto& member : contents.members) inputs.files.push_back(std::move(member));
      inputs.beyond += contents.beyond;
    } catch (const ZipError& e) {
      inputs.archiveErrors.emplace_back(name, e.what());
    } catch (const std::bad_alloc&) {
      // One archive that cannot be held costs only its own entry.
      inputs.archiveErrors.emplace_back(name, "out of memory");
    }
  }
  return inputs;
}

}  // namespace quorvial::cli
