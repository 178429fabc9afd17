#include "core/text/keys.hpp"

#include "core/text/unicode.hpp"

namespace quorvial::text {

void appendUpper(std::string& out, std::string_view s) {
  std::size_t ascii = 0;
  while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
  const std::size_t at = out.size();
  out.resize(at + ascii);
  char* to = out.data() + at;
  for (std::size_t i = 0; i < ascii; ++i) {
    const char c = s[i];
    to[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
  }
  // Case mapping works code point by code point, so the rest maps on its own.
  if (ascii < s.size()) out += toUpper(s.substr(ascii));
}

void assignUpperTrimmed(std::string& out, std::string_view s) {
  out.clear();
  appendUpper(out, trim(s));
}

}  // namespace quorvial::text
