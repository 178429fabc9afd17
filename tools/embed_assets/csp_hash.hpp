#pragma once
// A script's policy source: "'sha256-" + base64 of its SHA-256 digest + "'".
#include <string>

namespace quorvial::tools {

std::string csp_hash(const std::string& bytes);

}  // namespace quorvial::tools
