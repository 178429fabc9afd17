#pragma once
// Serving the page from the asset table under quorvial://localhost/.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/app/asset_table.hpp"

namespace quorvial::app {

// Commands travel as POSTs to this path prefix; it never names an asset.
inline constexpr std::string_view kIpcPrefix = "/ipc/";

// The table entry that answers a request path: the path itself, then with
// ".html", then with "/index.html", and finally "/index.html". Query and
// fragment are ignored. Paths under /ipc/ never find an asset.
const EmbeddedFile* find_asset(const AssetTable& table, std::string_view request_path);

// The content type for a key, by its extension.
std::string content_type_for(std::string_view key);

using Directives = std::map<std::string, std::vector<std::string>>;

// The policy text for an HTML file: the configured directives with the
// global script hashes and then the file's own inline-script hashes added to
// script-src.
std::string build_csp(const Directives& configured, const AssetTable& table, std::string_view key);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::optional<std::string> csp;  // present on HTML responses
};

// The full answer to a page request: decompressed bytes, type and policy.
// A file that fails to decompress counts as missing; when even the page
// itself cannot be served, the answer is a 500.
AssetResponse serve_asset(const AssetTable& table, const Directives& csp,
                          std::string_view request_path);

}  // namespace quorvial::app
