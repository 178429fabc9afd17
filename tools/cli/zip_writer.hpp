#pragma once
// Zip packages for the command line's exports, written the way the page
// writes them: the members in the order given, each deflated by the core's
// compressor in the page's pieces (any level but 0) or stored (level 0), no
// directory entries.
#include <string>
#include <string_view>
#include <vector>

#include "core/exports/package.hpp"

namespace quorvial::cli {

// `nowIso` (YYYY-MM-DDTHH:MM:SS…) gives every member's modification time.
std::string writeZip(const exports::PackageParts& parts, int level, std::string_view nowIso);

}  // namespace quorvial::cli
