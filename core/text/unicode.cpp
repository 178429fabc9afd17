/*
 * Decodes UTF-8 one code point at a time and builds UTF-16 counting and cutting, white-space
 * trimming and case mapping on top of that. Decoding runs forward or backward, and a broken byte
 * gives U+FFFD and moves the scan by one byte, so damaged text cannot hold up a loop. Counting and
 * upper-casing pass over leading ASCII in blocks and decode only what follows. Other characters
 * are looked up in the sorted case tables. Nothing is kept between calls, and trimming and cutting
 * return views into the caller's text.
 */
#include "core/text/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/text/case_tables.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace quorvial::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool inRanges(const tables::CodeRange* ranges, std::size_t count, char32_t cp) {
  const tables::CodeRange* end = ranges + count;
  // Finds the first range that starts past cp, so the one before it is the only range that can
  // hold cp. This needs ranges that are sorted and do not overlap.
  const tables::CodeRange* it = std::upper_bound(
      ranges, end, cp, [](char32_t c, const tables::CodeRange& r) { return c < r.first; });
  // Even the first range starts past cp (or there are none), and stepping back would leave the
  // array.
  if (it == ranges) return false;
  --it;
  return cp >= it->first && cp <= it->last;
}

const tables::CaseMapping* findMapping(const tables::CaseMapping* map, std::size_t count,
                                       char32_t cp) {
  const tables::CaseMapping* end = map + count;
  const tables::CaseMapping* it = std::lower_bound(
      map, end, cp, [](const tables::CaseMapping& m, char32_t c) { return m.from < c; });
  // Null means the character has no mapping, and the callers then write it unchanged.
  return (it != end && it->from == cp) ? it : nullptr;
}

bool isCased(char32_t cp) {
  return inRanges(tables::cased, tables::casedCount, cp);
}
bool isCaseIgnorable(char32_t cp) {
  return inRanges(tables::caseIgnorable, tables::caseIgnorableCount, cp);
}

// Unicode's Final_Sigma condition: a cased letter before (skipping
// case-ignorable ones) and no cased letter after.
bool isFinalSigma(std::string_view s, std::size_t start, std::size_t after) {
  bool casedBefore = false;
  for (std::size_t end = start; end > 0;) {
    std::size_t begin = 0;
    char32_t cp = decodeBefore(s, end, begin);
    end = begin;
    if (isCaseIgnorable(cp)) continue;
    casedBefore = isCased(cp);
    break;
  }
  if (!casedBefore) return false;
  for (std::size_t pos = after; pos < s.size();) {
    char32_t cp = decodeAt(s, pos);
    if (isCaseIgnorable(cp)) continue;
    return !isCased(cp);
  }
  // Nothing but ignorable characters follows, if anything, so the sigma is final: in "ΟΔΟΣ" the Σ
  // has a cased Ο before it and the text's end after it.
  return true;
}

}  // namespace

char32_t decodeAt(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // `min` is the smallest value that needs this many bytes. Leads 0xC0 and 0xC1 could only start
  // overlong forms and those above 0xF4 would pass U+10FFFF, so they fall through to the last
  // branch with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // The sequence is cut by the end of the text. Only the lead byte is consumed, so the bytes E2 82
  // at the end give two U+FFFD.
  if (pos + need >= s.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    // For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9, which is é.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800), values past U+10FFFF and UTF-16
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += need + 1;
  return cp;
}

char32_t decodeBefore(std::string_view s, std::size_t end, std::size_t& start) {
  std::size_t begin = end - 1;
  // Step back over at most three continuation bytes to the lead byte.
  while (begin > 0 && end - begin < 4 && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80)
    --begin;
  std::size_t pos = begin;
  char32_t cp = decodeAt(s, pos);
  // The sequence must end exactly at `end`. In "a" followed by 0x80 the step back reaches the "a",
  // whose decoding stops one byte short, so the last byte counts alone as broken.
  if (pos != end) {
    start = end - 1;
    return kReplacement;
  }
  start = begin;
  return cp;
}

// Writes cp without checking it, so the caller must pass a valid code point; here they come from
// decodeAt or from a table pool.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t asciiRunEnd(std::string_view s, std::size_t at) {
  const char* p = s.data();
  const std::size_t n = s.size();
#if defined(__SSE2__)
  // The mask gathers the top bit of every byte, and OR-ing four vectors lets one test cover 64
  // bytes. A hit leaves `at` at the block's start for the narrower steps: with the first high byte
  // at 79 of 150, `at` stops at 64, then 72, then 79.
  for (; at + 64 <= n; at += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
  for (; at + 16 <= n; at += 16)
    if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))) != 0) break;
#elif defined(__wasm_simd128__)
  for (; at + 64 <= n; at += 64) {
    const v128_t any =
        wasm_v128_or(wasm_v128_or(wasm_v128_load(p + at), wasm_v128_load(p + at + 16)),
                     wasm_v128_or(wasm_v128_load(p + at + 32), wasm_v128_load(p + at + 48)));
    if (wasm_i8x16_bitmask(any) != 0) break;
  }
  for (; at + 16 <= n; at += 16)
    if (wasm_i8x16_bitmask(wasm_v128_load(p + at)) != 0) break;
#endif
  for (std::uint64_t word; at + 8 <= n; at += 8) {
    // Copied because p + at may be unaligned. The mask is the same for each byte, so byte order
    // does not matter.
    std::memcpy(&word, p + at, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (at < n && static_cast<unsigned char>(p[at]) < 0x80) ++at;
  return at;
}

namespace {

// How many of the first `limit` bytes of `s` are ASCII before the first that
// is not: each is one character and one UTF-16 unit, so the counts below
// pass over them without decoding (the X12 and CSV files read are ASCII
// almost throughout).
std::size_t asciiPrefix(std::string_view s, std::size_t limit) {
  // substr clamps `limit` to the text's size, so callers may pass a larger one.
  return asciiRunEnd(s.substr(0, limit), 0);
}

}  // namespace

std::size_t utf16Length(std::string_view s) {
  std::size_t pos = asciiPrefix(s, s.size());
  std::size_t units = pos;
  while (pos < s.size()) units += decodeAt(s, pos) >= 0x10000 ? 2 : 1;
  return units;
}

std::string_view cutUtf16(std::string_view s, std::size_t units) {
  std::size_t pos = asciiPrefix(s, units);
  std::size_t count = pos;
  while (pos < s.size()) {
    // `next` is a trial position: `pos` moves only once the character is known to fit. With a
    // limit of 8, seven letters and an emoji are cut at 7, since 7 + 2 passes 8.
    std::size_t next = pos;
    std::size_t width = decodeAt(s, next) >= 0x10000 ? 2 : 1;
    if (count + width > units) break;
    count += width;
    pos = next;
  }
  return s.substr(0, pos);
}

bool hasUtf16Length(std::string_view s, std::size_t units) {
  std::size_t pos = asciiPrefix(s, units);
  std::size_t count = pos;
  for (; pos < s.size() && count < units;) count += decodeAt(s, pos) >= 0x10000 ? 2 : 1;
  // A two-unit character may carry the count one past `units`, hence the comparison is not for
  // equality.
  return count >= units;
}

bool isWhiteSpace(char32_t cp) {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

namespace {
// Most text is ASCII; these spare decoding a code point for every byte.
bool isAsciiSpace(unsigned char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
}  // namespace

std::string_view trimStart(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
      if (!isAsciiSpace(c)) break;
      ++pos;
      continue;
    }
    std::size_t next = pos;
    // Decodes from a copy, so `pos` stays on the character that ends the trimming. U+FFFD is not
    // white space, so a broken byte ends it too.
    if (!isWhiteSpace(decodeAt(s, next))) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view trimEnd(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    unsigned char c = static_cast<unsigned char>(s[end - 1]);
    if (c < 0x80) {
      if (!isAsciiSpace(c)) break;
      --end;
      continue;
    }
    std::size_t start = 0;
    if (!isWhiteSpace(decodeBefore(s, end, start))) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  return trimEnd(trimStart(s));
}

bool isBlank(std::string_view s) {
  return trimStart(s).empty();
}

namespace {

constexpr std::uint64_t kEach = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Eight ASCII bytes upper-cased at once: a byte's high bit is set after
// adding (0x80 - 'a') when it is 'a' or above, and after adding
// (0x80 - 'z' - 1) when it is past 'z'. No sum carries into the next byte,
// every byte being below 0x80.
std::uint64_t upperWord(std::uint64_t word) {
  // Adds 0x1F to each byte here and 5 below: 'a' (0x61) reaches 0x80 while '`' stops at 0x7F, and
  // 'z' (0x7A) stops at 0x7F while '{' reaches 0x80.
  const std::uint64_t fromA = word + kEach * (0x80 - 'a');
  const std::uint64_t pastZ = word + kEach * (0x80 - 'z' - 1);
  const std::uint64_t lower = fromA & ~pastZ & kHigh;
  return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit, 0x20
}

}  // namespace

void appendUpper(std::string& out, std::string_view s) {
  const std::size_t at = out.size();
  // Makes room for an ASCII result, which is as long as its input. This may move the buffer, so
  // `s` must not view `out`.
  out.resize(at + s.size());
  char* to = out.data() + at;
  // Whole words while they are ASCII (most text is), then code point by code point.
  std::size_t pos = 0;
  for (; pos + 8 <= s.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + pos, 8);
    if ((word & kHigh) != 0) break;
    word = upperWord(word);
    std::memcpy(to + pos, &word, 8);
  }
  // A tail of fewer than eight bytes (all of most keys) as one word padded
  // with zeros, which stay zeros.
  if (const std::size_t rest = s.size() - pos; rest >= 4 && rest < 8) {
    // Four bytes from each end, overlapping: fixed-size copies take no call.
    std::uint32_t low, high;
    // With five bytes left, `low` takes bytes 0 to 3 and `high` bytes 1 to 4. The shared bytes are
    // written twice with the same values.
    std::memcpy(&low, s.data() + pos, 4);
    std::memcpy(&high, s.data() + pos + rest - 4, 4);
    std::uint64_t word = static_cast<std::uint64_t>(high) << 32 | low;
    if ((word & kHigh) == 0) {
      word = upperWord(word);
      low = static_cast<std::uint32_t>(word);
      high = static_cast<std::uint32_t>(word >> 32);
      std::memcpy(to + pos + rest - 4, &high, 4);
      std::memcpy(to + pos, &low, 4);
      // `out` already has its final length, so nothing is left to trim or append.
      return;
    }
  } else if (rest > 0 && rest < 4) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + pos, rest);
    if ((word & kHigh) == 0) {
      word = upperWord(word);
      std::memcpy(to + pos, &word, rest);
      return;
    }
  }
  // Drops the places not yet written, because a mapping can change the length; the loop appends
  // from here. With no tail left, neither does anything.
  out.resize(at + pos);
  while (pos < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : static_cast<char>(b));
      ++pos;
      continue;
    }
    char32_t cp = decodeAt(s, pos);
    if (const auto* m = findMapping(tables::upperMap, tables::upperCount, cp)) {
      for (std::uint8_t i = 0; i < m->length; ++i)
        appendUtf8(out, tables::upperPool[m->poolOffset + i]);
    } else {
      // A broken byte arrives here as U+FFFD and is written as that character's three bytes.
      appendUtf8(out, cp);
    }
  }
}

void assignUpperTrimmed(std::string& out, std::string_view s) {
  out.clear();
  appendUpper(out, trim(s));
}

std::string toUpper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendUpper(out, s);
  return out;
}

std::string toLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : static_cast<char>(b));
      ++pos;
      continue;
    }
    // decodeAt moves `pos`, and the sigma test needs both sides of the character.
    std::size_t start = pos;
    char32_t cp = decodeAt(s, pos);
    // Tested before the table, whose lookup sees one character without its neighbours.
    if (cp == 0x03A3 && isFinalSigma(s, start, pos)) {
      appendUtf8(out, 0x03C2);
    } else if (const auto* m = findMapping(tables::lowerMap, tables::lowerCount, cp)) {
      for (std::uint8_t i = 0; i < m->length; ++i)
        appendUtf8(out, tables::lowerPool[m->poolOffset + i]);
    } else {
      appendUtf8(out, cp);
    }
  }
  return out;
}

std::string asciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

}  // namespace quorvial::text
