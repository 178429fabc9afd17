#include "core/readers/x12.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "core/text/unicode.hpp"

namespace quorvial::readers {
namespace {

// A printable ASCII byte is never white space nor part of a longer
// character: a text that begins (ends) with one has nothing to trim there.
// Most segments and elements do, and skip the call into the full trim.
inline bool printableAscii(char c) {
  return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
}

inline std::string_view trimmedStart(std::string_view s) {
  return !s.empty() && printableAscii(s.front()) ? s : text::trimStart(s);
}

inline std::string_view trimmed(std::string_view s) {
  return !s.empty() && printableAscii(s.front()) && printableAscii(s.back()) ? s : text::trim(s);
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kIsaMinimumUnits = 106;
constexpr std::size_t kHeaderWindowUnits = 2000;

std::string_view withoutBom(std::string_view text) {
  return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAsciiAlnum(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code point at `pos` as its own UTF-8 bytes, and where the next begins.
std::string_view charAt(std::string_view text, std::size_t pos, std::size_t& next) {
  next = pos;
  text::decodeAt(text, next);
  return text.substr(pos, next - pos);
}

bool isLineEnd(char32_t cp) {
  return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029;
}

bool detectFromIsa(std::string_view text, Delimiters& out) {
  std::size_t isa = text.find("ISA");
  if (isa == std::string_view::npos || !text::hasUtf16Length(text.substr(isa), kIsaMinimumUnits))
    return false;
  std::size_t afterElement = 0;
  std::string_view element = charAt(text, isa + 3, afterElement);

  std::size_t found = 0;
  std::size_t sixteenth = std::string_view::npos;
  for (std::size_t at = isa + 3; found < 16;) {
    std::size_t hit = text.find(element, at);
    if (hit == std::string_view::npos) break;
    if (++found == 16) sixteenth = hit;
    at = hit + element.size();
  }
  if (found < 16) return false;

  std::size_t componentAt = sixteenth + element.size();
  if (componentAt >= text.size()) return false;
  std::size_t segmentAt = 0;
  std::string_view component = charAt(text, componentAt, segmentAt);
  if (segmentAt >= text.size()) return false;
  std::size_t afterSegment = 0;
  std::string_view segment = charAt(text, segmentAt, afterSegment);
  if (segment == "\r" && afterSegment < text.size() && text[afterSegment] == '\n') segment = "\n";

  // ISA11 is the twelfth piece of the header cut at the element separator.
  std::optional<std::string> repetition;
  std::string_view header = text.substr(isa, sixteenth - isa);
  std::size_t pieceStart = 0;
  for (int piece = 0; piece < 11; ++piece) {
    pieceStart = header.find(element, pieceStart);
    if (pieceStart == std::string_view::npos) break;
    pieceStart += element.size();
  }
  if (pieceStart != std::string_view::npos) {
    std::size_t pieceEnd = header.find(element, pieceStart);
    std::string_view isa11 =
        header.substr(pieceStart, pieceEnd == std::string_view::npos ? std::string_view::npos
                                                                     : pieceEnd - pieceStart);
    std::size_t pos = 0;
    if (!isa11.empty()) {
      char32_t cp = text::decodeAt(isa11, pos);
      bool single = pos == isa11.size() && cp < 0x10000;
      bool excluded = cp < 0x80 ? isAsciiAlnum(static_cast<char>(cp)) : false;
      if (single && !excluded && !text::isWhiteSpace(cp)) repetition = std::string(isa11);
    }
  }

  out = Delimiters{std::string(element), std::string(component), std::string(segment), repetition};
  return true;
}

// Separators that coincide cannot tell elements, components and segments
// apart: the header that names them is damaged.
bool separatorsCollide(const Delimiters& d) {
  return d.element == d.component || d.component == d.segment || d.element == d.segment;
}

// Looks for "ST", a character, three digits, a character, a run free of
// line ends, "~", "'" and "|", then "~", "'", LF or CR LF, starting at each
// "ST" from `from`. Returns the terminator, or "~" when no such place exists.
std::string findEnvelopeFreeTerminator(std::string_view text, std::size_t from) {
  std::size_t candidate = text.find("ST", from);
  while (candidate != std::string_view::npos) {
    std::size_t pos = candidate + 2;
    std::size_t retryFrom = candidate + 1;
    bool prefix = false;
    if (pos < text.size() && !isLineEnd(text::decodeAt(text, pos)) && pos + 3 <= text.size() &&
        isDigit(text[pos]) && isDigit(text[pos + 1]) && isDigit(text[pos + 2])) {
      pos += 3;
      prefix = pos < text.size() && !isLineEnd(text::decodeAt(text, pos));
    }
    if (prefix) {
      std::size_t runEnd = text.find_first_of("\r\n~'|", pos);
      if (runEnd != std::string_view::npos) {
        char end = text[runEnd];
        if (end == '~' || end == '\'') return std::string(1, end);
        if (end == '\n') return "\n";
        if (end == '\r' && runEnd + 1 < text.size() && text[runEnd + 1] == '\n') return "\n";
      } else {
        runEnd = text.size();
      }
      // Every "ST" whose run would begin before runEnd stops at the same
      // place and fails the same way, so skip past them.
      if (runEnd >= 6 && runEnd - 6 > retryFrom) retryFrom = runEnd - 6;
    }
    candidate = text.find("ST", retryFrom);
  }
  return "~";
}

bool detectFromTransaction(std::string_view text, Delimiters& out) {
  std::size_t st = text.find("ST");
  while (st != std::string_view::npos &&
         !(st + 2 < text.size() && std::strchr("*|^~", text[st + 2]) && text[st + 2] != '\0'))
    st = text.find("ST", st + 1);
  if (st == std::string_view::npos) return false;
  out = Delimiters{std::string(1, text[st + 2]), ":", findEnvelopeFreeTerminator(text, st),
                   std::nullopt};
  return true;
}

bool passesHeaderTest(std::string_view text) {
  std::string_view head = text::cutUtf16(text, kHeaderWindowUnits);
  for (std::size_t i = 0; i < head.size(); ++i) {
    std::size_t tagLength = 0;
    if (head.compare(i, 3, "ISA") == 0)
      tagLength = 3;
    else if (head.compare(i, 2, "GS") == 0 || head.compare(i, 2, "ST") == 0)
      tagLength = 2;
    if (tagLength == 0 || i + tagLength >= head.size()) continue;
    char after = head[i + tagLength];
    if (after != '*' && after != '|' && after != '^') continue;
    if (i == 0) return true;
    std::size_t start = 0;
    char32_t before = text::decodeBefore(head, i, start);
    if (text::isWhiteSpace(before) || before == '~' || before == '\'') return true;
  }
  return text.find("ISA") != std::string_view::npos;
}

bool digitsOfLength(std::string_view text, std::size_t length) {
  text = text::trim(text);
  if (text.size() != length) return false;
  for (char c : text)
    if (!isDigit(c)) return false;
  return true;
}

// Asked only of a file in which no ST was found: whether that is because
// its interchange header is damaged (cut short, the wrong number of
// elements, bytes changed), so the separators read from it are wrong. An
// intact header has its sixteen elements, with the date, time and control
// number as digits.
bool interchangeHeaderDamaged(std::string_view text, const SplitResult& split) {
  if (!split.hasIsa) {
    // An "ISA" followed by a separator whose header could not be read.
    for (std::size_t at = text.find("ISA"); at != std::string_view::npos;
         at = text.find("ISA", at + 1))
      if (at + 3 < text.size() && std::strchr("*|^", text[at + 3]) && text[at + 3] != '\0')
        return true;
    return false;
  }
  for (const Segment& s : split.segments) {
    if (s.id != "ISA") continue;
    if (s.elements.size() != 17 || !digitsOfLength(s.elements[9], 6) ||
        !digitsOfLength(s.elements[10], 4) || !digitsOfLength(s.elements[13], 9))
      return true;
    // Its elements are whole, but a transaction header stands in the text
    // and was not cut out as a segment: the terminator it gives is wrong.
    const std::string st = "ST" + split.delimiters.element;
    for (std::size_t at = text.find(st); at != std::string_view::npos; at = text.find(st, at + 1))
      if (at > 0 && !isAsciiAlnum(text[at - 1])) return true;
    return false;
  }
  return true;
}

bool isSegmentId(std::string_view id) {
  if (id.size() < 2 || id.size() > 3) return false;
  for (char c : id)
    if (!(isDigit(c) || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// What the scanner found of one piece: where its first element separator
// is (null when none) and how many it holds. They are counted only in a
// piece longer than an element view holds starts for (a shorter one cannot
// hold more), and are 0 in any other.
struct PieceSeparators {
  const char* first = nullptr;
  std::size_t count = 0;
};

// Finds the segment terminators of a text and counts the element
// separators before each, both one ASCII byte, in one pass of 64 bytes at a
// time: the bit masks of a block serve every piece that lies in it.
class PieceScanner {
 public:
  PieceScanner(std::string_view text, char terminator, char separator)
      : text_(text),
        terminator_(terminator),
        separator_(separator)
#if defined(__SSE2__)
        ,
        terminatorBytes_(_mm_set1_epi8(terminator)),
        separatorBytes_(_mm_set1_epi8(separator))
#elif defined(__wasm_simd128__)
        ,
        terminatorBytes_(wasm_i8x16_splat(terminator)),
        separatorBytes_(wasm_i8x16_splat(separator))
#endif
  {
  }

  // Where the piece from `start` ends (at its terminator, else at the end of
  // the text), with its separators in `found`.
  [[gnu::always_inline]] std::size_t next(std::size_t start, PieceSeparators& found) {
    found = PieceSeparators{};
    std::size_t block = start & ~std::size_t{63};
    std::uint64_t from = ~std::uint64_t{0} << (start - block);
    while (block < text_.size()) {
      if (block != loaded_) load(block);
      const std::uint64_t terminators = terminators_ & from;
      std::uint64_t separators = separators_ & from;
      if (terminators != 0) {
        const unsigned hit = static_cast<unsigned>(__builtin_ctzll(terminators));
        separators &= (std::uint64_t{1} << hit) - 1;
        if (block + hit - start <= Elements::kHeld) {
          if (separators != 0 && !found.first)
            found.first = text_.data() + block + static_cast<unsigned>(__builtin_ctzll(separators));
          found.count = 0;
        } else {
          take(block, separators, found);
        }
        return block + hit;
      }
      take(block, separators, found);
      block += 64;
      from = ~std::uint64_t{0};
    }
    return text_.size();
  }

 private:
  void take(std::size_t block, std::uint64_t separators, PieceSeparators& found) const {
    if (separators == 0) return;
    if (!found.first)
      found.first = text_.data() + block + static_cast<unsigned>(__builtin_ctzll(separators));
    found.count += bitCount(separators);
  }
#if defined(__SSE2__) || defined(__wasm_simd128__)
  // The terminators and separators among the sixteen bytes at p + at, as
  // bits from `at` on.
  void matchBoth(const char* p, unsigned at, std::uint64_t& terminators,
                 std::uint64_t& separators) const {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const auto t =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, terminatorBytes_)));
    const auto s = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separatorBytes_)));
#else
    const v128_t bytes = wasm_v128_load(p + at);
    const auto t =
        static_cast<unsigned>(wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, terminatorBytes_)));
    const auto s = static_cast<unsigned>(wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, separatorBytes_)));
#endif
    terminators |= static_cast<std::uint64_t>(t) << at;
    separators |= static_cast<std::uint64_t>(s) << at;
  }
#endif
  void load(std::size_t block) {
    loaded_ = block;
    const char* p = text_.data() + block;
    if (block + 64 <= text_.size()) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
      // Each sixteen bytes loaded once and compared with both bytes.
      std::uint64_t terminators = 0, separators = 0;
      matchBoth(p, 0, terminators, separators);
      matchBoth(p, 16, terminators, separators);
      matchBoth(p, 32, terminators, separators);
      matchBoth(p, 48, terminators, separators);
      terminators_ = terminators;
      separators_ = separators;
#else
      terminators_ = matchMask64(p, terminator_);
      separators_ = matchMask64(p, separator_);
#endif
      return;
    }
    terminators_ = separators_ = 0;
    for (std::size_t i = 0; block + i < text_.size(); ++i) {
      terminators_ |= static_cast<std::uint64_t>(p[i] == terminator_) << i;
      separators_ |= static_cast<std::uint64_t>(p[i] == separator_) << i;
    }
  }

  std::string_view text_;
  char terminator_;
  char separator_;
  std::size_t loaded_ = std::string_view::npos;
  std::uint64_t terminators_ = 0;
  std::uint64_t separators_ = 0;
#if defined(__SSE2__)
  __m128i terminatorBytes_;
  __m128i separatorBytes_;
#elif defined(__wasm_simd128__)
  v128_t terminatorBytes_;
  v128_t separatorBytes_;
#endif
};

// Whether the scanner can cut text with these separators: one ASCII byte
// each, and an element separator that no trim or line-end strip can remove
// from a piece, so the separators it counts are the kept segment's.
bool scannable(const Delimiters& d) {
  return d.segment.size() == 1 && d.element.size() == 1 &&
         static_cast<unsigned char>(d.segment[0]) < 0x80 && printableAscii(d.element[0]) &&
         d.segment[0] != d.element[0];
}

// Keeps one piece of the text as a segment of `out` when its id passes;
// `base` is where the list's text begins. `known` is what the scanner found
// of the piece, or null.
void keepPiece(std::string_view piece, std::string_view element, const char* base, SegmentList& out,
               const PieceSeparators* known = nullptr) {
  piece = trimmedStart(piece);
  while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.remove_suffix(1);
  if (piece.empty()) return;
  std::size_t firstEnd = known
                             ? (known->first ? static_cast<std::size_t>(known->first - piece.data())
                                             : std::string_view::npos)
                         : element.size() == 1 ? piece.find(element[0])
                                               : piece.find(element);
  std::string_view first = trimmed(piece.substr(0, firstEnd));
  char idBuffer[3];
  std::string_view id;
  std::string mapped;
  if (first.size() <= 3) {
    // An id is two or three ASCII letters or digits; only other text needs
    // the full case mapping (which can turn "ß" into "SS").
    bool ascii = true;
    for (std::size_t i = 0; i < first.size(); ++i) {
      char c = first[i];
      if (static_cast<unsigned char>(c) >= 0x80) {
        ascii = false;
        break;
      }
      idBuffer[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (ascii) {
      id = std::string_view(idBuffer, first.size());
    } else {
      mapped = text::toUpper(first);
      id = mapped;
    }
  } else {
    mapped = text::toUpper(first);
    id = mapped;
  }
  if (!isSegmentId(id)) return;

  const std::size_t rawStart = static_cast<std::size_t>(piece.data() - base);
  if (known)
    out.add(id, rawStart, piece.size(), element, known->count);
  else
    out.add(id, rawStart, piece.size(), element);
}

// The bytes a segment id is written with (upper-case letters and digits),
// looked up rather than compared: every segment's id passes through here.
constexpr std::array<bool, 256> kIdCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  return table;
}();

bool isIdCharacter(char c) {
  return kIdCharacters[static_cast<unsigned char>(c)];
}

// Keeps the piece of `text` from `start` to `end` as `keepPiece` would when it
// has the shape of nearly every segment: nothing to trim before it, an id of
// two or three upper-case letters or digits standing before its first
// separator, and not an ISA or IEA (whose interchange the splitter follows).
// False, with nothing kept, for any other piece.
[[gnu::always_inline]] inline bool keepPlainPiece(std::string_view text, std::size_t start,
                                                  std::size_t end, const PieceSeparators& found,
                                                  std::size_t textOffset, std::uint32_t slot,
                                                  SegmentList& out) {
  const char* piece = text.data() + start;
  std::size_t length = end - start;
  if (length < 2 || !printableAscii(piece[0])) return false;
  // Line ends after it (a file of CR LF lines) are not part of the segment;
  // the scanner never counts a separator among them (a separator is printable).
  while (length > 0 && (piece[length - 1] == '\r' || piece[length - 1] == '\n')) --length;
  if (length < 2) return false;
  const std::size_t idLength = found.first ? static_cast<std::size_t>(found.first - piece) : length;
  if (idLength != 2 && idLength != 3) return false;
  if (!isIdCharacter(piece[0]) || !isIdCharacter(piece[1]) ||
      (idLength == 3 && !isIdCharacter(piece[2])))
    return false;
  if (idLength == 3 && piece[0] == 'I' && (piece[1] == 'S' || piece[1] == 'E') && piece[2] == 'A')
    return false;
  out.addPlain(textOffset + start, length, idLength, slot, found.count);
  return true;
}

// Keeps, from `start`, each piece that ends at a terminator and that
// keepPlainPiece keeps, up to the first other: one beginning with a byte that
// is not printable or with "I" (an ISA or an IEA, which the splitter
// follows), one keepPlainPiece refuses, or the text's last piece. Returns
// where that piece begins.
std::size_t keepPlainRun(PieceScanner& scanner, std::string_view text, std::size_t start,
                         std::size_t textOffset, std::uint32_t slot, SegmentList& out) {
  PieceSeparators found;
  while (start < text.size() && printableAscii(text[start]) && text[start] != 'I') {
    const std::size_t hit = scanner.next(start, found);
    if (hit == text.size() || !keepPlainPiece(text, start, hit, found, textOffset, slot, out))
      break;
    start = hit + 1;  // a scanned terminator is one byte
  }
  return start;
}

void cutTrimmedViews(std::string_view text, std::string_view separator,
                     std::vector<std::string_view>& parts) {
  parts.clear();
  if (separator.size() == 1) {
    // A composite is a few bytes: looked at byte by byte, not through a
    // library search per component.
    const char c = separator[0];
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text[at] != c) continue;
      parts.push_back(trimmed(text.substr(start, at - start)));
      start = at + 1;
    }
    parts.push_back(trimmed(text.substr(start)));
    return;
  }
  std::size_t start = 0;
  while (true) {
    std::size_t hit = text.find(separator, start);
    parts.push_back(trimmed(
        text.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start)));
    if (hit == std::string_view::npos) break;
    start = hit + separator.size();
  }
}

std::vector<std::string> cutTrimmed(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> views;
  cutTrimmedViews(text, separator, views);
  return std::vector<std::string>(views.begin(), views.end());
}

int digitsValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

std::string isoDate(int year, int month, int day) {
  if (!isCalendarDate(year, month, day)) return "";
  // Written by hand: dates are read for every claim and line of large files.
  std::string out(10, '-');
  for (int i = 3; i >= 0; --i, year /= 10) out[i] = static_cast<char>('0' + year % 10);
  out[5] = static_cast<char>('0' + month / 10);
  out[6] = static_cast<char>('0' + month % 10);
  out[8] = static_cast<char>('0' + day / 10);
  out[9] = static_cast<char>('0' + day % 10);
  return out;
}

std::string eightDigitDate(std::string_view d) {
  return isoDate(digitsValue(d.substr(0, 4)), digitsValue(d.substr(4, 2)),
                 digitsValue(d.substr(6, 2)));
}

}  // namespace

Delimiters defaultDelimiters() {
  return Delimiters{"*", ":", "~", std::string("^")};
}

DetectedDelimiters detectDelimiters(std::string_view input) {
  std::string_view text = withoutBom(input);
  DetectedDelimiters result;
  if (detectFromIsa(text, result.delimiters)) {
    result.hasIsa = true;
  } else if (!detectFromTransaction(text, result.delimiters)) {
    result.delimiters = defaultDelimiters();
  }
  return result;
}

namespace {

void splitInto(std::string_view input, SplitResult& result) {
  if (input.size() > SegmentList::maxTextSize) throw X12FatalError(kTooLargeMessage);
  std::string_view text = withoutBom(input);
  if (!passesHeaderTest(text)) throw X12FatalError(kNotX12Message);
  DetectedDelimiters detected = detectDelimiters(text);
  if (detected.hasIsa && separatorsCollide(detected.delimiters))
    throw X12FatalError(kDamagedHeaderMessage);

  result.delimiters = detected.delimiters;
  result.hasIsa = detected.hasIsa;
  // Pointers, not copies: a later interchange may switch them.
  const Delimiters* current = &result.delimiters;
  // Sized once from the terminators' count: a guess for a later interchange
  // with other separators, exact for everything else.
  result.segments.reserve(SegmentList::occurrences(text, current->segment) + 1);
  const char* base = input.data();
  std::size_t start = 0;
  // Whether an interchange is open: its ISA kept, its IEA not yet.
  bool open = false;
  std::optional<PieceScanner> scanner;
  // The slot of the scanner's element separator in the list.
  std::uint32_t slot = 0;
  if (scannable(*current)) {
    scanner.emplace(text, current->segment[0], current->element[0]);
    slot = result.segments.separatorSlot(current->element);
  }
  PieceSeparators found;
  const std::size_t textOffset = static_cast<std::size_t>(text.data() - base);
  while (start <= text.size()) {
    if (scanner) {
      start = keepPlainRun(*scanner, text, start, textOffset, slot, result.segments);
      // The piece from here is read below, whatever its shape.
    }
    // Whether the piece begins with a printable byte and not with "ISA": then
    // it brings no separators of its own, and may be kept by the short road.
    const bool plainStart = start < text.size() && printableAscii(text[start]) &&
                            !(text[start] == 'I' && start + 2 < text.size() &&
                              text[start + 1] == 'S' && text[start + 2] == 'A');
    // A later ISA brings its own separators, whether the interchange before
    // it ended with its IEA or not; read with the earlier ones, its segments
    // would not split and would be dropped without a word.
    if (!plainStart && result.hasIsa && !result.segments.empty()) {
      std::string_view rest = trimmedStart(text.substr(start));
      if (rest.substr(0, 3) == "ISA") {
        Delimiters next;
        if (detectFromIsa(rest, next) && next != *current && !separatorsCollide(next)) {
          result.changes.push_back({static_cast<int>(result.segments.size()), std::move(next)});
          current = &result.changes.back().delimiters;
          scanner.reset();
          if (scannable(*current)) {
            scanner.emplace(text, current->segment[0], current->element[0]);
            slot = result.segments.separatorSlot(current->element);
          }
        }
      }
    }
    const std::string& terminator = current->segment;
    std::size_t hit;
    if (scanner) {
      hit = scanner->next(start, found);
      if (hit == text.size()) hit = std::string_view::npos;
    } else {
      hit = terminator.size() == 1 ? text.find(terminator[0], start) : text.find(terminator, start);
    }
    std::size_t end = hit == std::string_view::npos ? text.size() : hit;
    if (scanner && plainStart &&
        keepPlainPiece(text, start, end, found, textOffset, slot, result.segments)) {
      if (hit == std::string_view::npos) break;
      start = hit + terminator.size();
      continue;
    }
    const std::size_t before = result.segments.size();
    keepPiece(text.substr(start, end - start), current->element, base, result.segments,
              scanner ? &found : nullptr);
    if (result.segments.size() > before) {
      const std::string_view id = result.segments.idAt(result.segments.size() - 1);
      if (id == "ISA" && open)
        result.issues.push_back(makeIssue(Severity::warning, "MISSING_IEA", kMissingIeaMessage,
                                          static_cast<int>(result.segments.size() - 1)));
      if (id == "ISA") open = true;
      if (id == "IEA") open = false;
    }
    if (hit == std::string_view::npos) break;
    start = hit + terminator.size();
  }

  bool hasSt = false;
  for (std::size_t i = 0; i < result.segments.size() && !hasSt; ++i)
    hasSt = result.segments.idAt(i) == "ST";
  if (!hasSt) {
    if (interchangeHeaderDamaged(text, result)) throw X12FatalError(kDamagedHeaderMessage);
    throw X12FatalError(kNoTransactionMessage);
  }
}

}  // namespace

SplitResult splitSegments(std::string_view input) {
  SplitResult result;
  result.segments = SegmentList(input);
  splitInto(input, result);
  return result;
}

SplitResult splitSegments(std::shared_ptr<const std::string> input) {
  SplitResult result;
  result.segments = SegmentList(std::move(input));
  splitInto(result.segments.text(), result);
  return result;
}

const Delimiters& delimitersAt(const Delimiters& first, const std::vector<DelimiterChange>& changes,
                               int index) {
  // The last change that starts at or before the segment.
  auto after = std::upper_bound(
      changes.begin(), changes.end(), index,
      [](int at, const DelimiterChange& change) { return at < change.segmentStart; });
  return after == changes.begin() ? first : std::prev(after)->delimiters;
}

bool transactionTruncated(const SegmentList& segments, std::size_t st) {
  for (std::size_t i = st + 1; i < segments.size(); ++i) {
    if (segments.idAt(i) == "SE") return false;
    if (segments.idAt(i) == "ST") return true;
  }
  return true;
}

std::size_t skippedSetEnd(const SegmentList& segments, std::size_t st, bool& hasSe) {
  hasSe = false;
  for (std::size_t i = st + 1; i < segments.size(); ++i) {
    const std::string_view id = segments.idAt(i);
    if (id == "SE") {
      hasSe = true;
      return i + 1;
    }
    if (id == "ST" || id == "GE" || id == "IEA") return i;
  }
  return segments.size();
}

Issue skippedSetWithoutSeIssue(const Segment& st, std::string_view notA) {
  return makeIssue(Severity::warning, "NO_SE",
                   "Skipped transaction set " + elementAt(&st, 1) + " (" + std::string(notA) +
                       "), which has no SE segment; reading went on after it.",
                   st.index);
}

bool strayOutsideTransaction(std::string_view id) {
  return id != "ISA" && id != "IEA" && id != "GS" && id != "GE" && id != "TA1";
}

Issue strayIssue(const Segment& segment) {
  return makeIssue(Severity::warning, "OUTSIDE_TRANSACTION",
                   "Segment " + std::string(segment.id) +
                       " stands outside any transaction set (before its ST or after its SE), so "
                       "it was not read.",
                   segment.index);
}

Issue truncatedIssue(const Segment& st, std::string hint) {
  return makeIssue(Severity::error, "TRUNCATED",
                   "Transaction ST*" + elementAt(&st, 1) + "*" + elementAt(&st, 2) +
                       " has no matching SE segment. The file appears truncated.",
                   st.index, std::move(hint));
}

std::string elementAt(const Segment* segment, std::size_t position) {
  return std::string(elementView(segment, position));
}

std::vector<std::string> splitComposite(std::string_view text, const Delimiters& delimiters) {
  return cutTrimmed(text, delimiters.component);
}

void splitCompositeViews(std::string_view text, const Delimiters& delimiters,
                         std::vector<std::string_view>& parts) {
  cutTrimmedViews(text, delimiters.component, parts);
}

const char* splitCompositeLenient(std::string_view text, const Delimiters& delimiters,
                                  std::vector<std::string_view>& parts) {
  cutTrimmedViews(text, delimiters.component, parts);
  if (parts.size() > 1 || text.empty()) return nullptr;
  for (const char* fallback : componentFallbacks) {
    if (fallback == delimiters.component || fallback == delimiters.element ||
        fallback == delimiters.segment)
      continue;
    if (text.find(fallback) == std::string_view::npos) continue;
    cutTrimmedViews(text, fallback, parts);
    return fallback;
  }
  return nullptr;
}

LenientComposite splitCompositeLenient(std::string_view text, const Delimiters& delimiters) {
  std::vector<std::string_view> parts;
  const char* mismatch = splitCompositeLenient(text, delimiters, parts);
  LenientComposite result{std::vector<std::string>(parts.begin(), parts.end()), std::nullopt};
  if (mismatch) result.mismatch = mismatch;
  return result;
}

std::vector<std::string> compositeModifiers(std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (std::size_t i = 2; i < parts.size() && i < 6; ++i)
    if (!parts[i].empty()) out.push_back(std::move(parts[i]));
  return out;
}

bool isCalendarDate(int year, int month, int day) {
  if (year < 100 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

std::string normalizeX12Date(std::string_view input) {
  // Almost every date is eight digits as they stand, with nothing to trim.
  if (input.size() == 8 && allDigits(input)) return eightDigitDate(input);
  std::string_view d = text::trim(input);
  if (d.size() == 8 && allDigits(d)) return eightDigitDate(d);
  if (d.size() == 6 && allDigits(d)) {
    int yy = digitsValue(d.substr(0, 2));
    return isoDate(yy > 70 ? 1900 + yy : 2000 + yy, digitsValue(d.substr(2, 2)),
                   digitsValue(d.substr(4, 2)));
  }
  if (d.size() == 17 && d[8] == '-' && allDigits(d.substr(0, 8)) && allDigits(d.substr(9)))
    return eightDigitDate(d.substr(0, 8));
  return "";
}

std::string rangeStartDate(std::string_view text) {
  return normalizeX12Date(text.substr(0, text.find('-')));
}

std::string readDate(const Segment& segment, std::size_t position, std::string_view label,
                     std::vector<Issue>& issues, bool range) {
  std::string_view value = elementView(&segment, position);
  std::string date = range ? rangeStartDate(value) : normalizeX12Date(value);
  if (date.empty() && !value.empty()) {
    char pos[8];
    std::snprintf(pos, sizeof pos, "%02zu", position);
    issues.push_back(makeIssue(Severity::warning, "BAD_DATE",
                               std::string(segment.id) + pos + " (" + std::string(label) + " \"" +
                                   std::string(value) + "\") is not a valid calendar date.",
                               segment.index));
  }
  return date;
}

namespace {

// Whether the eight bytes of `value` are all digits, read as one word: a
// digit is 0x30 to 0x39, a byte whose high half is 3 and stays 3 with 6
// added (no byte can carry into the next). `digits` gets each byte's value,
// the text's first in the lowest byte (every target built for is
// little-endian).
bool eightDigits(std::string_view value, std::uint64_t& digits) {
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ULL;
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  std::uint64_t word;
  std::memcpy(&word, value.data(), 8);
  digits = word - kZeros;
  return (word & kHighHalves) == kZeros && ((word + 0x0606060606060606ULL) & kHighHalves) == kZeros;
}

}  // namespace

DateText readDateText(const Segment& segment, std::size_t position, std::string_view label,
                      std::vector<Issue>& issues) {
  const std::string_view value = elementView(&segment, position);
  if (std::uint64_t d = 0; value.size() == 8 && eightDigits(value, d)) {
    const auto at = [d](unsigned k) { return static_cast<int>(d >> (8 * k) & 0xFF); };
    const int year = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
    const int month = at(4) * 10 + at(5);
    const int day = at(6) * 10 + at(7);
    // Every month has 28 days: only a later day needs its month's length.
    const bool plainDay = year >= 100 && month >= 1 && month <= 12 && day >= 1 && day <= 28;
    if (plainDay || isCalendarDate(year, month, day))
      return DateText::calendarDay(year, month, day);
  }
  return DateText(readDate(segment, position, label, issues));
}

PersonName emptyName() {
  return PersonName{};
}

PersonName readName(const Segment& segment) {
  return PersonName{elementView(&segment, 3), elementView(&segment, 4), elementView(&segment, 5),
                    elementView(&segment, 8), elementView(&segment, 9)};
}

namespace {

// The amount almost every element holds, digits with an optional minus and
// at most two decimals, read where it stands; false for anything else
// (blanks, signs, "$", more decimals), which the full reader takes.
[[gnu::always_inline]] inline bool readCommonAmount(std::string_view value, money::Cents& out) {
  const char* at = value.data();
  const char* const end = at + value.size();
  const bool negative = at != end && *at == '-';
  at += negative;
  // Nearly every amount has whole digits, a point and two decimals: with the
  // point's place known, the digits are read without looking for it.
  const std::size_t rest = static_cast<std::size_t>(end - at);
  if (rest >= 4 && rest <= 16 && end[-3] == '.') {
    std::uint64_t whole = 0;
    bool digits = true;
    for (const char* p = at; p != end - 3; ++p) {
      const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
      digits &= digit <= 9;
      whole = whole * 10 + digit;
    }
    const unsigned tens = static_cast<unsigned>(static_cast<unsigned char>(end[-2])) - '0';
    const unsigned ones = static_cast<unsigned>(static_cast<unsigned char>(end[-1])) - '0';
    if (digits && tens <= 9 && ones <= 9) {
      const auto amount = static_cast<money::Cents>(whole * 100 + tens * 10 + ones);
      out = negative ? -amount : amount;
      return true;
    }
  }
  const char* const wholeStart = at;
  // Unsigned, so that a long run of digits wraps instead of overflowing; such
  // a run is refused below. Up to 13 digits, so no bound of the full reader
  // can apply (and no sum can overflow).
  std::uint64_t whole = 0;
  for (unsigned digit; at != end && (digit = static_cast<unsigned char>(*at) - '0') <= 9; ++at)
    whole = whole * 10 + digit;
  const std::size_t wholeDigits = static_cast<std::size_t>(at - wholeStart);
  if (wholeDigits > 13) return false;
  std::uint64_t cents = 0;
  std::size_t decimals = 0;
  if (at != end && *at == '.') {
    ++at;
    for (unsigned digit;
         decimals < 2 && at != end && (digit = static_cast<unsigned char>(*at) - '0') <= 9;
         ++at, ++decimals)
      cents = cents * 10 + digit;
    if (decimals == 1) cents *= 10;
  }
  if (at != end || (wholeDigits == 0 && decimals == 0)) return false;
  const auto amount = static_cast<money::Cents>(whole * 100 + cents);
  out = negative ? -amount : amount;
  return true;
}

}  // namespace

std::optional<money::Cents> tryReadAmount(std::string_view value) {
  if (money::Cents amount = 0; readCommonAmount(value, amount)) return amount;
  return money::tryParseCents(value);
}

namespace {

// The shape nearly every amount has, an optional minus, one to eight whole
// digits, a point and two decimals, read without a loop: the eight bytes
// before the point are taken as one word (the bytes before the digits, still
// within the segment, made zeros) and its digits combined pairwise. False,
// with nothing read, for any other shape, or where those eight bytes would
// begin before `segmentStart`.
[[gnu::always_inline]] inline bool readPointAmount(std::string_view value, const char* segmentStart,
                                                   money::Cents& out) {
  const std::size_t size = value.size();
  if (size < 4) return false;
  const char* const point = value.data() + size - 3;
  if (*point != '.') return false;
  const bool negative = value[0] == '-';
  const std::size_t whole = size - 3 - negative;
  if (whole == 0 || whole > 8 || point - 8 < segmentStart) return false;
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ULL;
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  std::uint64_t word;
  std::memcpy(&word, point - 8, 8);
  // The text's first byte is the word's lowest (every target built for is
  // little-endian): the bytes before the digits are the low ones.
  const std::uint64_t digitBytes = ~std::uint64_t{0} << (8 * (8 - whole));
  word = (word & digitBytes) | (kZeros & ~digitBytes);
  const unsigned tens = static_cast<unsigned>(static_cast<unsigned char>(point[1])) - '0';
  const unsigned ones = static_cast<unsigned>(static_cast<unsigned char>(point[2])) - '0';
  // A digit is 0x30 to 0x39: its high half is 3 and stays 3 with 6 added (no
  // byte carries into the next).
  if ((word & kHighHalves) != kZeros || ((word + 0x0606060606060606ULL) & kHighHalves) != kZeros ||
      tens > 9 || ones > 9)
    return false;
  std::uint64_t digits = word - kZeros;
  // Neighbouring digits into pairs, pairs into fours, fours into the eight.
  digits = digits * 10 + (digits >> 8);
  digits = ((digits & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
            ((digits >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))) >>
           32;
  const auto amount = static_cast<money::Cents>(digits * 100 + tens * 10 + ones);
  out = negative ? -amount : amount;
  return true;
}

// An amount of any other shape, and the issue for one that is not money:
// kept out of readAmount, whose common case then saves and restores
// nothing around it.
[[gnu::noinline]] money::Cents readOtherAmount(const Segment& segment, std::size_t position,
                                               std::string_view value, std::vector<Issue>& issues) {
  if (money::Cents amount = 0; readCommonAmount(value, amount)) return amount;
  try {
    return money::parseCents(value);
  } catch (const money::InvalidAmountError&) {
    char pos[8];
    std::snprintf(pos, sizeof pos, "%02zu", position);
    issues.push_back(makeIssue(
        Severity::error, "BAD_AMOUNT",
        std::string(segment.id) + pos + " has a non-numeric amount \"" + std::string(value) + "\"",
        segment.index));
    return 0;
  }
}

}  // namespace

money::Cents readAmount(const Segment& segment, std::size_t position, std::vector<Issue>& issues) {
  const std::string_view value = elementView(&segment, position);
  if (money::Cents amount = 0; readPointAmount(value, segment.raw.data(), amount)) return amount;
  return readOtherAmount(segment, position, value, issues);
}

}  // namespace quorvial::readers
