#include "core/text/keys.hpp"

#include <cstdint>
#include <cstring>

#include "core/text/unicode.hpp"

namespace quorvial::text {

namespace {

constexpr std::uint64_t kEach = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Eight ASCII bytes upper-cased at once: a byte's high bit is set after
// adding (0x80 - 'a') when it is 'a' or above, and after adding
// (0x80 - 'z' - 1) when it is past 'z'. No sum carries into the next byte,
// every byte being below 0x80.
std::uint64_t upperWord(std::uint64_t word) {
  const std::uint64_t fromA = word + kEach * (0x80 - 'a');
  const std::uint64_t pastZ = word + kEach * (0x80 - 'z' - 1);
  const std::uint64_t lower = fromA & ~pastZ & kHigh;
  return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit, 0x20
}

}  // namespace

void appendUpper(std::string& out, std::string_view s) {
  std::size_t ascii = 0;
  const std::size_t at = out.size();
  out.resize(at + s.size());
  char* to = out.data() + at;
  // Whole words while they are ASCII, then byte by byte up to the first other.
  for (; ascii + 8 <= s.size(); ascii += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + ascii, 8);
    if ((word & kHigh) != 0) break;
    word = upperWord(word);
    std::memcpy(to + ascii, &word, 8);
  }
  for (; ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80; ++ascii) {
    const char c = s[ascii];
    to[ascii] = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
  }
  out.resize(at + ascii);
  // Case mapping works code point by code point, so the rest maps on its own.
  if (ascii < s.size()) out += toUpper(s.substr(ascii));
}

void assignUpperTrimmed(std::string& out, std::string_view s) {
  out.clear();
  appendUpper(out, trim(s));
}

}  // namespace quorvial::text
