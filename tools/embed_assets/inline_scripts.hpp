#pragma once
// Finds the inline scripts of an HTML page: the exact text between an
// opening <script> tag without a src attribute and its closing tag. The
// policy's hash must cover precisely these characters (leading line break
// and indentation included), or the web view blocks the script.
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::tools {

std::vector<std::string> inline_scripts(std::string_view html);

}  // namespace quorvial::tools
