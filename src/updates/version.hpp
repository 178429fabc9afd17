#pragma once
// Semantic versions ("0.10.0", "1.2.3-beta.2+build.5") compared by number,
// so 0.10.0 is newer than 0.9.9, and a pre-release is older than its release.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::updates {

struct SemanticVersion {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
};

// None when the text is not a version; a leading "v" is accepted.
std::optional<SemanticVersion> parse_version(std::string_view text);
// Negative, zero or positive as a is older than, equal to or newer than b
// (build metadata is ignored).
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace quorvial::updates
