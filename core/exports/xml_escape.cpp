/*
 * Escapes text in a single pass over its bytes, so the ampersand of a replacement is never escaped
 * again.
 */
#include "core/exports/xml_escape.hpp"

namespace quorvial::exports {

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        // Where char is signed, bytes from 0x80 up are negative; without the cast, non-ASCII UTF-8
        // text would be dropped.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

}  // namespace quorvial::exports
