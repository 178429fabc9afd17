#pragma once
#include <string>

namespace quorvial::exports {

// One part of a zip package (a word-processor document, a workbook), in the
// order the package lists it; the caller zips the parts.
struct PackagePart {
  std::string path;
  std::string bytes;

  bool operator==(const PackagePart&) const = default;
};

}  // namespace quorvial::exports
