#pragma once
// The files named on the command line as the page receives a drop of them:
// zip archives expanded into their members, in order.
#include <string>
#include <utility>
#include <vector>

#include "tools/cli/zip_archive.hpp"

namespace quorvial::cli {

struct Inputs {
  // At most the first 200 files; a member that cannot be read keeps its
  // place with its `error` set.
  std::vector<ZipMember> files;
  // Files past the first 200: counted, never read (nor inflated).
  std::size_t beyond = 0;
  // Archives that could not be opened: their name and the reason.
  std::vector<std::pair<std::string, std::string>> archiveErrors;
};

// The last part of a path: the name a dropped file has on the page.
std::string baseName(const std::string& path);

Inputs expandInputs(const std::vector<std::string>& paths);

}  // namespace quorvial::cli
