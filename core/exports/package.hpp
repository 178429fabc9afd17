#pragma once
// One part of a zip package (a workbook, a word-processor document), in the
// order the package lists it. The caller zips the parts: the page with its
// zip library, the command line with zlib.
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::exports {

struct PackagePart {
  std::string path;
  std::string bytes;

  bool operator==(const PackagePart&) const = default;
};

using PackageParts = std::vector<PackagePart>;

// Takes a package's parts as they are written, in order: each part begun by
// its path, then its bytes in one or more pieces. A piece is valid only
// during the call.
class PartSink {
 public:
  virtual ~PartSink() = default;
  virtual void part(std::string_view path) = 0;
  virtual void bytes(std::string_view piece) = 0;
  // The share of the package written so far, 0 to 1.
  virtual void progress(double /*share*/) {}
};

// Collects the parts whole.
class CollectedParts final : public PartSink {
 public:
  void part(std::string_view path) override { parts.push_back({std::string(path), {}}); }
  void bytes(std::string_view piece) override { parts.back().bytes.append(piece); }

  PackageParts parts;
};

}  // namespace quorvial::exports
