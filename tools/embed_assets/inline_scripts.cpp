/*
 * Scans a lowercased copy of the page for script tags and cuts the matching text out of the
 * original, resuming after each closing tag.
 */
#include "tools/embed_assets/inline_scripts.hpp"

#include <cctype>

namespace quorvial::tools {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// True when the tag text (between "<script" and ">") carries a src attribute.
bool has_src(std::string_view attributes) {
  std::string a = lower(attributes);
  // Tries each "src" in turn, since an earlier one may be part of another name: in data-src the
  // character before it is a hyphen, so it does not count.
  for (std::size_t at = a.find("src"); at != std::string::npos; at = a.find("src", at + 1)) {
    bool starts = at == 0 || std::isspace(static_cast<unsigned char>(a[at - 1]));
    std::size_t after = at + 3;
    while (after < a.size() && std::isspace(static_cast<unsigned char>(a[after]))) ++after;
    if (starts && after < a.size() && a[after] == '=') return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> found;
  // Lowercasing goes byte by byte and keeps the length, so positions found here also hold in html.
  std::string lowered = lower(html);
  std::size_t pos = 0;
  while ((pos = lowered.find("<script", pos)) != std::string::npos) {
    std::size_t name_end = pos + 7;
    if (name_end < lowered.size() && lowered[name_end] != '>' &&
        !std::isspace(static_cast<unsigned char>(lowered[name_end]))) {
      pos = name_end;  // <scripts> or the like: not a script tag
      continue;
    }
    std::size_t tag_end = lowered.find('>', name_end);
    if (tag_end == std::string::npos) break;
    std::size_t close = lowered.find("</script", tag_end + 1);
    if (close == std::string::npos) break;
    if (!has_src(std::string_view(lowered).substr(name_end, tag_end - name_end))) {
      // Taken from html, not the lowered copy, because changed letter case would change the hash.
      found.emplace_back(html.substr(tag_end + 1, close - tag_end - 1));
    }
    pos = close + 8;
  }
  return found;
}

}  // namespace quorvial::tools
