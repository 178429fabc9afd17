#pragma once
// The compiled-in page: every file of the page build, Brotli-compressed, and
// the script hashes the policy lists. tools/embed_assets writes the one
// instance (embedded_assets) at build time; tests build small tables of
// their own.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::app {

struct EmbeddedFile {
  std::string_view key;  // "/" + path inside the page build
  const unsigned char* data;
  std::size_t size;        // compressed
  std::size_t plain_size;  // after decompression
};

struct AssetTable {
  std::vector<EmbeddedFile> files;  // sorted by key
  // Hashes of every script file, for every HTML response, in key order.
  std::vector<std::string> global_script_hashes;
  // Hashes of the inline scripts of each HTML file, in document order.
  std::map<std::string, std::vector<std::string>> page_script_hashes;
};

const AssetTable& embedded_assets();

}  // namespace quorvial::app
