/*
 * Trims by decoding one code point at a time from each end, so multi-byte spaces go whole, and
 * returns a view into the caller's text.
 */
#include "src/app/white_space.hpp"

#include "core/text/unicode.hpp"

namespace quorvial::app {

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_unicode_white_space(text::decodeAt(s, next))) break;
    begin = next;
  }
  std::size_t end = s.size();
  // In an all-space string begin is already s.size(), so this loop never runs and the result is
  // empty.
  while (end > begin) {
    std::size_t start = 0;
    if (!is_unicode_white_space(text::decodeBefore(s, end, start))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace quorvial::app
