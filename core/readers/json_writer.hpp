#pragma once
// Writing record JSON straight into one string. Large files hold hundreds of
// thousands of records, and building a JSON tree of them first costs several
// times the file's size in memory and most of the time. The text is what
// dumpJson would give for the same values (escapes and the replacement of
// invalid UTF-8 included), with the fields in the order they are written.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/money.hpp"
#include "core/readers/issue.hpp"
#include "core/readers/json.hpp"
#include "core/readers/short_text.hpp"
#include "core/readers/x12.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::readers::jsonout {

// Makes room for `n` more characters and gives where they go: one call per
// piece instead of one per character (the writers put out tens of millions).
inline char* grow(std::string& o, std::size_t n) {
  std::size_t at = o.size();
  o.resize(at + n);
  return o.data() + at;
}

// Whether the eight bytes at p are all printable ASCII other than '"' and
// '\\': what a text can hold without a byte to escape or decode.
inline bool plainAsciiWord(const char* p) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  // Whether any byte of w is below n (n at most 0x80).
  auto anyBelow = [](std::uint64_t w, std::uint64_t n) {
    return ((w - kOnes * n) & ~w & kHigh) != 0;
  };
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (w & kHigh) == 0 && !anyBelow(w, 0x20) && !anyBelow(w ^ (kOnes * '"'), 1) &&
         !anyBelow(w ^ (kOnes * '\\'), 1);
}

inline void putText(std::string& o, std::string_view s) {
  // Valid UTF-8 without characters to escape goes out as it is, as dumpJson
  // writes it; anything else takes dumpJson's own escapes and replacements.
  // Most texts are plain ASCII, passed over eight bytes at a time.
  std::size_t from = 0;
  while (from + 8 <= s.size() && plainAsciiWord(s.data() + from)) from += 8;
  bool plain = true;
  for (std::size_t i = from; i < s.size() && plain;) {
    unsigned char u = static_cast<unsigned char>(s[i]);
    if (u < 0x80) {
      plain = u >= 0x20 && u != '"' && u != '\\';
      ++i;
    } else {
      std::size_t at = i;
      if (text::decodeAt(s, i) == 0xFFFD) plain = s.substr(at, 3) == "\xEF\xBF\xBD";
    }
  }
  if (plain) {
    char* p = grow(o, s.size() + 2);
    p[0] = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
  } else {
    o += dumpJson(nlohmann::json(std::string(s)));
  }
}

// A double as dumpJson writes it: the shortest text that reads back the
// same, "null" when it is not finite.
inline void putDouble(std::string& o, double v) {
  if (!std::isfinite(v)) {
    o += "null";
    return;
  }
  char buffer[64];
  char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
  o.append(buffer, end);
}

inline void putInt(std::string& o, std::int64_t v) {
  // Digits written backwards into a small buffer: to_string goes through
  // snprintf, which is slow where there are millions of numbers to write.
  char buffer[24];
  char* end = buffer + sizeof buffer;
  char* p = end;
  std::uint64_t magnitude =
      v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) *--p = '-';
  o.append(p, end);
}
inline void putBool(std::string& o, bool v) {
  o += v ? "true" : "false";
}

// A text written out in pieces as it grows, instead of held whole: while a
// Spill is alive, the writers hand what `buffer` holds to `out` (and empty
// it) between list items once it reaches `at` bytes. Nothing keeps a place
// in the buffer across items, so the pieces join into the same text.
class Spill {
 public:
  Spill(std::string& buffer, std::ostream& out, std::size_t at = 1 << 20)
      : buffer_(buffer), out_(out), at_(at), outer_(active()) {
    active() = this;
  }
  ~Spill() { active() = outer_; }
  Spill(const Spill&) = delete;
  Spill& operator=(const Spill&) = delete;

  // Whatever is left, at the end.
  void flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    written_ += buffer_.size();
    buffer_.clear();
  }
  // Whether any of the text has been handed out.
  bool spilled() const { return written_ > 0; }
  static void between(std::string& o) {
    Spill* spill = active();
    if (spill != nullptr && &o == &spill->buffer_ && o.size() >= spill->at_) spill->flush();
  }

 private:
  static Spill*& active() {
    static thread_local Spill* current = nullptr;
    return current;
  }
  std::string& buffer_;
  std::ostream& out_;
  std::size_t at_;
  std::size_t written_ = 0;
  Spill* outer_;
};

// Writes the braces and the commas between fields. Closing the brace can
// run out of memory on a huge record: the destructor may then throw (the
// reader turns it into the file's error entry), except while an earlier
// failure is already unwinding, when the half-written text is dropped anyway.
class Obj {
 public:
  explicit Obj(std::string& o) : o_(o), failures_(std::uncaught_exceptions()) { o_ += '{'; }
  ~Obj() noexcept(false) {
    if (std::uncaught_exceptions() == failures_) o_ += '}';
  }
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;

  std::string& key(std::string_view name) {
    char* p = grow(o_, name.size() + (first_ ? 3 : 4));
    if (!first_) *p++ = ',';
    first_ = false;
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p[name.size()] = '"';
    p[name.size() + 1] = ':';
    return o_;
  }
  void text(std::string_view name, std::string_view v) { putText(key(name), v); }
  void integer(std::string_view name, std::int64_t v) { putInt(key(name), v); }
  void boolean(std::string_view name, bool v) { putBool(key(name), v); }

 private:
  std::string& o_;
  int failures_;
  bool first_ = true;
};

// Any list with size() and operator[] (std::vector, InlineList).
template <typename List, typename Put>
void putList(std::string& o, const List& items, Put put) {
  o += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) o += ',';
    put(o, items[i]);
    Spill::between(o);
  }
  o += ']';
}

inline void putTexts(std::string& o, const std::vector<std::string>& items) {
  putList(o, items, [](std::string& out, const std::string& s) { putText(out, s); });
}

template <class Packed>
inline void putTexts(std::string& o, const BasicCodeList<Packed>& items) {
  o += '[';
  bool first = true;
  for (std::string_view item : items) {
    if (!first) o += ',';
    first = false;
    putText(o, item);
  }
  o += ']';
}

// Each segment as the list of its elements' texts.
inline void putSegments(std::string& o, const SegmentList& segments) {
  o += '[';
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) o += ',';
    const Segment segment = segments[i];
    o += '[';
    for (std::size_t e = 0; e < segment.elements.size(); ++e) {
      if (e > 0) o += ',';
      putText(o, segment.elements[e]);
    }
    o += ']';
    Spill::between(o);
  }
  o += ']';
}

inline void putIssue(std::string& o, const Issue& i) {
  Obj j(o);
  j.text("severity", severityName(i.severity));
  j.text("code", i.code);
  j.text("message", i.message);
  if (i.segmentIndex) j.integer("segmentIndex", *i.segmentIndex);
  if (i.hint) j.text("hint", *i.hint);
}

inline void putIssues(std::string& o, const std::vector<Issue>& issues) {
  putList(o, issues, putIssue);
}

inline void putName(std::string& o, const PersonName& n) {
  Obj j(o);
  j.text("last", n.last);
  j.text("first", n.first);
  j.text("middle", n.middle);
  j.text("idQualifier", n.idQualifier);
  j.text("id", n.id);
}

inline void putOptionalName(std::string& o, const std::optional<PersonName>& n) {
  if (n)
    putName(o, *n);
  else
    o += "null";
}

inline void putOptionalCents(std::string& o, const std::optional<money::Cents>& c) {
  if (c)
    putInt(o, *c);
  else
    o += "null";
}

// Rewrites every character outside ASCII in a JSON text as its \u escape
// (a surrogate pair above U+FFFF). The text parses to the same values; an
// all-ASCII text is decoded several times faster by the page's decoder, and
// a single non-ASCII character anywhere would cost that for the whole text.
// The text must be valid UTF-8, as every writer here makes it.
inline void escapeNonAscii(std::string& json) {
  // Expanded in place, from the back: a file's JSON can be hundreds of
  // megabytes, and a second buffer would double that.
  std::size_t extra = 0;
  for (std::size_t i = 0; i < json.size();) {
    if (static_cast<unsigned char>(json[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t at = i;
    char32_t cp = text::decodeAt(json, i);
    extra += (cp >= 0x10000 ? 12 : 6) - (i - at);
  }
  if (extra == 0) return;
  static const char kHex[] = "0123456789abcdef";
  std::size_t read = json.size();
  json.resize(json.size() + extra);
  std::size_t write = json.size();
  auto unit = [&](char32_t u) {  // written backwards, so last digit first
    for (int shift = 0; shift <= 12; shift += 4) json[--write] = kHex[(u >> shift) & 0xF];
    json[--write] = 'u';
    json[--write] = '\\';
  };
  while (read > 0 && write > read) {
    if (static_cast<unsigned char>(json[read - 1]) < 0x80) {
      json[--write] = json[--read];
      continue;
    }
    std::size_t start = 0;
    char32_t cp = text::decodeBefore(json, read, start);
    read = start;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xDC00 + (cp & 0x3FF));
      unit(0xD800 + (cp >> 10));
    } else {
      unit(cp);
    }
  }
}

// The tree form of a record, read back from the text `Put` writes, so the
// two forms never disagree.
template <typename T, void (*Put)(std::string&, const T&)>
void viaText(nlohmann::json& j, const T& value) {
  std::string text;
  Put(text, value);
  j = nlohmann::json::parse(text);
}

}  // namespace quorvial::readers::jsonout
