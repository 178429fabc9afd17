#include "core/readers/decode.hpp"

#include <cstdint>
#include <cstring>

#include "core/text/unicode.hpp"

namespace quorvial::readers {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string_view dropBom(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.remove_prefix(3);
  return bytes;
}

// The decoder of the encoding standard: after a lead byte the allowed range
// of the next byte narrows (E0 needs A0-BF, ED 80-9F, F0 90-BF, F4 80-8F),
// which rules out overlong forms and surrogates. A byte that breaks a
// sequence ends that sequence with one U+FFFD and is then read afresh.
// Returns false on the first error when `strict`. Without `out` (strict
// only) the bytes are checked and nothing is written.
bool decodeUtf8(std::string_view bytes, std::string* out, bool strict) {
  if (out) out->reserve(out->size() + bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // Runs of ASCII are copied in one go.
    const std::size_t run = text::asciiRunEnd(bytes, i);
    if (run > i) {
      if (out) out->append(bytes.data() + i, run - i);
      i = run;
      if (i == n) break;
    }
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    int needed = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      if (strict) return false;
      text::appendUtf8(*out, kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int seen = 0;
    bool broken = false;
    while (seen < needed) {
      if (j >= n) {
        broken = true;
        break;
      }
      const unsigned char b = static_cast<unsigned char>(bytes[j]);
      if (b < lower || b > upper) {
        broken = true;
        break;
      }
      lower = 0x80;
      upper = 0xBF;
      ++j;
      ++seen;
    }
    if (broken) {
      if (strict) return false;
      // The lead and the continuation bytes taken so far are one subpart;
      // the offending byte is read again.
      text::appendUtf8(*out, kReplacement);
      i = j;
      continue;
    }
    if (out) out->append(bytes.data() + i, j - i);
    i = j;
  }
  return true;
}

// 0x80-0x9F of windows-1252; the five unassigned bytes map to themselves.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::optional<std::string> decodeUtf8Strict(std::string_view bytes) {
  std::string out;
  if (!decodeUtf8(dropBom(bytes), &out, true)) return std::nullopt;
  return out;
}

std::string decodeUtf8Lenient(std::string_view bytes) {
  std::string out;
  decodeUtf8(dropBom(bytes), &out, false);
  return out;
}

std::string decodeWindows1252(std::string_view bytes) {
  // Sized exactly before it is written: a text of hundreds of megabytes is
  // not grown by doubling, nor given room it never uses.
  std::size_t size = bytes.size();
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0xA0)
      ++size;
    else if (b >= 0x80)
      size += kHighControls[b - 0x80] < 0x800 ? 1 : 2;
  }
  std::string out;
  out.reserve(size);
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out.push_back(c);
    else if (b < 0xA0)
      text::appendUtf8(out, kHighControls[b - 0x80]);
    else
      text::appendUtf8(out, b);
  }
  return out;
}

std::optional<std::string> decodeByByteOrderMark(std::string_view bytes) {
  auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  int width = 0;
  bool little = false;
  // UTF-32 first: its little-endian mark begins like UTF-16's.
  if (bytes.size() >= 4 && bytes.compare(0, 4, std::string_view("\xFF\xFE\0\0", 4)) == 0) {
    width = 4;
    little = true;
  } else if (bytes.size() >= 4 && bytes.compare(0, 4, std::string_view("\0\0\xFE\xFF", 4)) == 0) {
    width = 4;
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    width = 2;
    little = true;
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
    width = 2;
  } else {
    return std::nullopt;
  }
  const std::size_t w = static_cast<std::size_t>(width);
  auto unit = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < w; ++k) v |= byte(at + k) << (8 * (little ? k : w - 1 - k));
    return v;
  };
  // Room for the most a unit can give (three bytes for two, four for four,
  // a pair of units four for four), so the text is never grown by doubling;
  // what stays unused is never touched.
  std::string out;
  out.reserve(width == 2 ? bytes.size() / 2 * 3 + 3 : bytes.size() + 3);
  std::size_t i = w;
  for (; i + w <= bytes.size(); i += w) {
    std::uint32_t cp = unit(i);
    if (width == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 2 * w <= bytes.size()) {
      const std::uint32_t low = unit(i + w);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += w;
      }
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    text::appendUtf8(out, static_cast<char32_t>(cp));
  }
  if (i < bytes.size()) text::appendUtf8(out, kReplacement);  // a cut-off last unit
  return out;
}

std::string decodeText(std::string_view bytes) {
  if (auto marked = decodeByByteOrderMark(bytes)) return std::move(*marked);
  // Checked before anything is copied: bytes that turn out not to be UTF-8
  // late in a large file would otherwise leave a copy of all before it.
  if (isUtf8(bytes)) return std::string(dropBom(bytes));
  return decodeWindows1252(bytes);
}

bool isUtf8(std::string_view bytes) {
  return decodeUtf8(bytes, nullptr, true);
}

std::string keptUtf8Text(std::string&& bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return std::move(bytes);
}

std::string decodeCsvText(std::string_view bytes) {
  if (auto marked = decodeByByteOrderMark(bytes)) return std::move(*marked);
  return decodeUtf8Lenient(bytes);
}

}  // namespace quorvial::readers
