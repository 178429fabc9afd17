/*
 * Answers page requests from the compiled-in asset table. A request path becomes an ordered list
 * of keys, and the first one that is found and decompresses supplies the body, its extension the
 * content type and, for HTML, its policy text. find_asset walks the same list but does not
 * decompress, so it can name an entry that serve_asset would pass over.
 */
#include "src/app/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace quorvial::app {
namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string_view strip_query(std::string_view path) {
  std::size_t cut = path.find_first_of("?#");
  return cut == std::string_view::npos ? path : path.substr(0, cut);
}

// The prefix ends in a slash, so "/ipc/x" matches while "/ipc" is looked up like any page path.
bool is_ipc(std::string_view path) {
  return path.substr(0, kIpcPrefix.size()) == kIpcPrefix;
}

const EmbeddedFile* exact(const AssetTable& table, std::string_view key) {
  // The binary search relies on the files being sorted by key; in an unsorted table existing files
  // would be missed without any error. It yields the first key not less than the wanted one, hence
  // the equality test. The returned pointer refers into the table's vector.
  auto it = std::lower_bound(table.files.begin(), table.files.end(), key,
                             [](const EmbeddedFile& f, std::string_view k) { return f.key < k; });
  return it != table.files.end() && it->key == key ? &*it : nullptr;
}

// The keys to try for a request, in order.
std::vector<std::string> candidates(std::string_view request_path) {
  std::string_view path = strip_query(request_path);
  // One slash is dropped from each end, so "/docs/" tries "/docs", "/docs.html",
  // "/docs/index.html" and then "/index.html". For "/" this line already empties the path, which
  // is why the next one tests again.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return {"/index.html"};
  std::string key = "/" + std::string(path);
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

bool decompress(const EmbeddedFile& file, std::string& out) {
  out.assign(file.plain_size, '\0');
  // Goes in as the room available and comes back as the bytes written. A result shorter than the
  // recorded size counts as a failure, and `out` is cleared so the next candidate starts from
  // nothing.
  std::size_t size = file.plain_size;
  BrotliDecoderResult result =
      BrotliDecoderDecompress(file.size, file.data, &size, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.plain_size) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

const EmbeddedFile* find_asset(const AssetTable& table, std::string_view request_path) {
  if (is_ipc(strip_query(request_path))) return nullptr;
  for (const std::string& key : candidates(request_path)) {
    if (const EmbeddedFile* file = exact(table, key)) return file;
  }
  return nullptr;
}

std::string content_type_for(std::string_view key) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The comparison is case-sensitive, so "/A.PNG" gets the generic type at the end.
  for (const auto& [ext, type] : kTypes) {
    if (ends_with(key, ext)) return std::string(type);
  }
  return "application/octet-stream";
}

std::string build_csp(const Directives& configured, const AssetTable& table, std::string_view key) {
  // Works on a copy, so hashes for one page never build up in the shared configuration. Indexing
  // the map below creates script-src if it was not configured.
  Directives policy = configured;
  std::vector<std::string>& scripts = policy["script-src"];
  scripts.insert(scripts.end(), table.global_script_hashes.begin(),
                 table.global_script_hashes.end());
  auto page = table.page_script_hashes.find(std::string(key));
  if (page != table.page_script_hashes.end()) {
    scripts.insert(scripts.end(), page->second.begin(), page->second.end());
  }
  std::string text;
  for (const auto& [name, sources] : policy) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const std::string& source : sources) text += " " + source;
  }
  return text;
}

AssetResponse serve_asset(const AssetTable& table, const Directives& csp,
                          std::string_view request_path) {
  AssetResponse response;
  // Must come before the candidates are tried, because their last entry would answer a command
  // path with the start page.
  if (is_ipc(strip_query(request_path))) {
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "commands are POSTed";
    return response;
  }
  for (const std::string& key : candidates(request_path)) {
    const EmbeddedFile* file = exact(table, key);
    if (file == nullptr || !decompress(*file, response.body)) continue;
    response.content_type = content_type_for(file->key);
    // Type and policy follow the key that was found, not the path asked for: a missing "/x.js"
    // answered by "/index.html" is sent as HTML, with that page's policy and status 200.
    if (ends_with(file->key, ".html")) response.csp = build_csp(csp, table, file->key);
    return response;
  }
  response.status = 500;
  response.content_type = "text/plain; charset=utf-8";
  response.body = "the page could not be read";
  return response;
}

}  // namespace quorvial::app
