#pragma once
// Zip packages for the command line (word-processor documents, workbooks):
// the parts in the order given, each deflated at level 6, as the page's zip
// library writes them. Entry dates are fixed, so the same parts always give
// the same bytes.
#include <string>
#include <vector>

#include "core/exports/package_part.hpp"

namespace quorvial::cli {

std::string writeZip(const std::vector<exports::PackagePart>& parts);

}  // namespace quorvial::cli
