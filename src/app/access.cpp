/*
 * Decides what a page may do: which commands it may call, where it may navigate and which
 * addresses may be opened outside. The functions keep no state and just return a verdict. Command
 * routing and navigation both rest on the same origin test, while outside addresses are matched
 * against a short list of patterns.
 */
#include "src/app/access.hpp"

#include <array>

#include "src/app/config.hpp"
#include "src/app/site.hpp"

namespace quorvial::app {

bool is_app_document(std::string_view uri) {
  // `substr` clamps, so a URI shorter than the origin compares unequal instead of throwing.
  if (uri.substr(0, kAppOrigin.size()) != kAppOrigin) return false;
  std::string_view rest = uri.substr(kAppOrigin.size());
  // "quorvial://localhost.evil/" or "quorvial://localhost:1/" is another origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

CommandRoute route_command(std::string_view name, const Caller& caller) {
  if (!caller.main_view || !is_app_document(caller.document_uri)) return CommandRoute::Refused;
  constexpr std::string_view kShellPrefix = "plugin:";
  // Any name without the prefix is passed on as the program's, known or not; prefixed names must
  // equal a granted one exactly.
  if (name.substr(0, kShellPrefix.size()) != kShellPrefix) return CommandRoute::Program;
  static constexpr std::array<std::string_view, 4> kGranted = {
      "plugin:event|listen",
      "plugin:event|unlisten",
      "plugin:dialog|open",
      "plugin:opener|open_url",
  };
  for (std::string_view granted : kGranted) {
    if (name == granted) return CommandRoute::Shell;
  }
  return CommandRoute::Refused;
}

std::string refusal_message(std::string_view name) {
  return std::string(name) + " not allowed";
}

bool navigation_allowed(std::string_view uri) {
  return is_app_document(uri);
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with one backtrack point per star.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  // On a mismatch the latest star takes one more character and matching resumes after it. For
  // "a*c" and "abcc", the star first takes "b", then "bc", and the last "c" fits.
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool open_url_allowed(std::string_view url) {
  for (char c : url) {
    // Where `char` is signed, bytes from 0x80 up would be negative and wrongly count as controls.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;  // no hidden line breaks or controls
  }
  // The slash before the star ends the host name, so a longer host that merely starts the same
  // does not match.
  const std::string entries[] = {
      std::string(site::kMakerSite) + "/*",
      std::string(site::kWebAppOrigin) + "/*",
      "mailto:*",
      std::string(site::kFeeScheduleSource) + "*",
  };
  for (const std::string& entry : entries) {
    if (glob_match(entry, url)) return true;
  }
  return false;
}

}  // namespace quorvial::app
