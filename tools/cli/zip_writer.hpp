#pragma once
// Zip packages for the command line's exports, written the way the page's
// zip library writes them: the members in the order given, each deflated at
// the given level (or stored at level 0), no directory entries.
#include <string>
#include <string_view>
#include <vector>

#include "core/exports/package.hpp"

namespace quorvial::cli {

// `nowIso` (YYYY-MM-DDTHH:MM:SS…) gives every member's modification time.
std::string writeZip(const exports::PackageParts& parts, int level, std::string_view nowIso);

}  // namespace quorvial::cli
