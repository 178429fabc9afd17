#pragma once
// One part of a zip package (a workbook, a word-processor document), in the
// order the package lists it. The caller zips the parts: the page with its
// zip library, the command line with zlib.
#include <string>
#include <vector>

namespace quorvial::exports {

struct PackagePart {
  std::string path;
  std::string bytes;

  bool operator==(const PackagePart&) const = default;
};

using PackageParts = std::vector<PackagePart>;

}  // namespace quorvial::exports
