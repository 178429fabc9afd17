/*
 * Turns remittance data and its analysis into the XML parts of a six-sheet spreadsheet package, in
 * memory or piece by piece through a sink. Each sheet has a head, a row count and a row template
 * that runs against either of two writers: one collects cells into a SheetSpec, the other writes
 * XML straight into a ByteOut. The streaming path keeps its place in WorkbookWriter::State, and
 * each step() writes the package head or carries one sheet on by slices of payments or queue
 * items. Row templates must make one call per column between begin() and end(), in the order of
 * the sheet's header.
 */
#include "core/exports/workbook.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "core/codes/carc.hpp"
#include "core/exports/csv.hpp"
#include "core/exports/remits.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::exports {

using privacy::TokenKind;

// Leaves the kind at SheetCell's default, so that default has to stay the text kind for this cell
// to be written as text.
SheetCell textCell(std::string text) {
  SheetCell cell;
  cell.text = std::move(text);
  return cell;
}

// An absent amount stays an absent cell, which the writers skip; it does not turn into 0.00.
std::optional<SheetCell> moneyCell(std::optional<money::Cents> cents) {
  if (!cents) return std::nullopt;
  SheetCell cell;
  cell.kind = SheetCell::Kind::money;
  cell.cents = *cents;
  return cell;
}

// Passes an absent number through as an absent cell, just as moneyCell does for amounts.
std::optional<SheetCell> numberCell(std::optional<double> number) {
  if (!number) return std::nullopt;
  SheetCell cell;
  cell.kind = SheetCell::Kind::number;
  cell.number = *number;
  return cell;
}

namespace {

// What escaping does with a byte: copies it, writes an entity for it, drops
// it (C0 controls other than tab, line feed and carriage return), or reads
// the UTF-8 sequence it begins.
enum ByteClass : unsigned char { kCopy, kAmp, kLt, kGt, kQuot, kDrop, kWide };

// Built at compile time, so classifying a byte is one table lookup. The loop sorts bytes by range,
// and the four characters that need an entity are set afterwards.
constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (std::size_t c = 0; c < classes.size(); ++c) {
    if (c >= 0x80)
      classes[c] = kWide;
    else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      classes[c] = kDrop;
    else
      classes[c] = kCopy;
  }
  // These come after the loop because it has already marked all four as plain copies; the other
  // way round they would go into the XML unescaped.
  classes['&'] = kAmp;
  classes['<'] = kLt;
  classes['>'] = kGt;
  classes['"'] = kQuot;
  return classes;
}();

// The most bytes escaping writes for one byte of text ("&quot;").
constexpr std::size_t kEscapedPerByte = 6;

// For string literals: N counts the closing zero byte, so N - 1 bytes are copied and the length is
// known at compile time. Like the overload below it checks no bounds; the caller must have
// reserved the room.
template <std::size_t N>
char* put(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + (N - 1);
}

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Multiplying a byte by kOnes repeats it in all eight bytes of a word, and kHighs picks out the
// top bit of each byte. Together they let one arithmetic step test eight characters.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether some byte of the word is zero.
constexpr bool anyZeroByte(std::uint64_t word) {
  // Subtracting 1 makes a zero byte borrow and sets its top bit, and ~word rules out bytes whose
  // top bit was set before. A borrow can wrongly flag a byte only above a real zero, so the answer
  // for the word as a whole is exact.
  return ((word - kOnes) & ~word & kHighs) != 0;
}

// Whether all eight bytes go into XML text as they stand: ASCII from the
// space on, none of the four escaped characters.
constexpr bool plainWord(std::uint64_t word) {
  // The first test rejects bytes from 0x80 up, the second bytes below the space: 0x0A - 0x20
  // leaves 0xEA, whose top bit is set. XOR with a repeated character turns a match into a zero
  // byte. Tab and line feed fail here too, which just sends them through the byte-by-byte path,
  // where they are copied.
  return (word & kHighs) == 0 && ((word - kOnes * 0x20) & ~word & kHighs) == 0 &&
         !anyZeroByte(word ^ (kOnes * '&')) && !anyZeroByte(word ^ (kOnes * '<')) &&
         !anyZeroByte(word ^ (kOnes * '>')) && !anyZeroByte(word ^ (kOnes * '"'));
}

// `value` escaped at `at`, which has room for kEscapedPerByte bytes per byte
// of it; returns the end of what was written. Eight plain bytes at a time
// are copied as one word.
char* putXmlEscaped(char* at, std::string_view value) {
  const char* const begin = value.data();
  const char* const end = begin + value.size();
  for (const char* s = begin; s < end;) {
    // The length check keeps the eight-byte read inside the value; a shorter tail is handled one
    // byte at a time.
    if (end - s >= 8) {
      std::uint64_t word;
      // Going through memcpy allows the read at any alignment. The byte order doesn't matter,
      // because the tests treat all eight bytes alike and the word is written back unchanged.
      std::memcpy(&word, s, sizeof word);
      if (plainWord(word)) {
        std::memcpy(at, &word, sizeof word);
        at += sizeof word;
        s += sizeof word;
        continue;
      }
    }
    // The cast to unsigned matters: where char is signed, a byte from 0x80 up would otherwise
    // become a negative value and index outside the table.
    const unsigned char c = static_cast<unsigned char>(*s);
    const unsigned char kind = kByteClasses[c];
    // A kDrop byte matches none of the branches below, so it is stepped over and nothing is
    // written for it.
    if (kind != kWide) {
      ++s;
      if (kind == kCopy)
        *at++ = static_cast<char>(c);
      else if (kind == kAmp)
        at = put(at, "&amp;");
      else if (kind == kLt)
        at = put(at, "&lt;");
      else if (kind == kGt)
        at = put(at, "&gt;");
      else if (kind == kQuot)
        at = put(at, "&quot;");
      continue;
    }
    // Malformed UTF-8 decodes as U+FFFD one byte at a time, and is written
    // so; the two noncharacters XML cannot hold are dropped.
    std::size_t next = static_cast<std::size_t>(s - begin);
    // decodeAt moves `next` past what it read, and the loop goes on from there. The sequence is
    // then copied from the source bytes, so it need not be encoded again.
    const char32_t code = text::decodeAt(value, next);
    if (code == 0xFFFD) {
      // These are the three UTF-8 bytes of U+FFFD. One malformed byte growing to three still fits
      // in the six reserved for it.
      at = put(at, "\xEF\xBF\xBD");
    } else if (code != 0xFFFE && code != 0xFFFF) {
      at = put(at, std::string_view(s, static_cast<std::size_t>(begin + next - s)));
    }
    s = begin + next;
  }
  return at;
}

}  // namespace

// Grows the string to the worst case, writes without further checks, then cuts it to what was
// used: "a&" after an empty string reserves 12 bytes, fills 6 with "a&amp;" and ends at size 6.
// `value` must not point into `out`, because the first resize can move its bytes.
void appendXmlEscaped(std::string& out, std::string_view value) {
  const std::size_t from = out.size();
  out.resize(from + value.size() * kEscapedPerByte);
  char* const end = putXmlEscaped(out.data() + from, value);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string xmlEscape(std::string_view text) {
  std::string out;
  appendXmlEscaped(out, text);
  return out;
}

namespace {

// Column letters into a buffer of at least 14 characters (enough for any
// 64-bit index); returns the count written.
std::size_t writeColumnLetters(std::size_t index, char* buffer) {
  char reversed[16];
  std::size_t count = 0;
  // Letters count from 1 with no zero digit, hence the n - 1 in both places. Index 27 starts as n
  // = 28: 27 % 26 = 1 gives B, then n = 27 / 26 = 1 gives A, and reversed that is AB. Index 25
  // gives Z and stops, since 25 / 26 is 0.
  for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
    reversed[count++] = static_cast<char>('A' + (n - 1) % 26);
  for (std::size_t i = 0; i < count; ++i) buffer[i] = reversed[count - 1 - i];
  return count;
}

// Room for any unsigned 64-bit number.
constexpr std::size_t kDigitsRoom = 20;

// Needs kDigitsRoom bytes at `at`. The largest 64-bit value has exactly 20 digits, so to_chars
// cannot run out of room and its error code is not looked at. No closing zero is written.
char* putUnsigned(char* at, unsigned long long value) {
  return std::to_chars(at, at + kDigitsRoom, value).ptr;
}

void appendUnsigned(std::string& out, unsigned long long value) {
  char buffer[kDigitsRoom];
  out.append(buffer, putUnsigned(buffer, value));
}

// Cents as dollars with exactly two decimals: 12345 → 123.45, -1200 → -12.00.
constexpr std::size_t kDollarsRoom = kDigitsRoom + 4;
// The four bytes beyond the digits are the sign, the point and the two decimals.
char* putDollars(char* at, money::Cents cents) {
  // Negating in unsigned arithmetic gives the right magnitude even for the most negative value,
  // whose negation does not fit the signed type.
  const unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                                 : static_cast<unsigned long long>(cents);
  // The sign is written on its own because the whole part can be zero: -50 cents has magnitude 50,
  // whose dollars are 0, and must still come out as -0.50.
  if (cents < 0) *at++ = '-';
  at = putUnsigned(at, magnitude / 100);
  // Both decimal digits are written separately, so small fractions keep their leading zero: 1205
  // cents leaves fraction 5, written as 05, giving 12.05.
  const unsigned fraction = static_cast<unsigned>(magnitude % 100);
  *at++ = '.';
  *at++ = static_cast<char>('0' + fraction / 10);
  *at++ = static_cast<char>('0' + fraction % 10);
  return at;
}

// A number in its shortest form, as the page prints it; whole numbers (the
// counts, ranks and days) skip the general formatter.
void appendNumber(std::string& out, double value) {
  // Below 1e15 a whole double converts to long long exactly. NaN fails the equality and infinity
  // fails the size test, so neither reaches the cast, which would be undefined for them.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    const long long whole = static_cast<long long>(value);
    if (whole < 0) out += '-';
    appendUnsigned(out, whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                  : static_cast<unsigned long long>(whole));
    return;
  }
  out += money::numberToScriptText(value);
}

// Bytes written at a pointer: a writer asks once for the most room what it
// writes next can take, writes it without further checks, and says where it
// ended. The capacity only grows; clear() keeps it.
class ByteOut {
 public:
  explicit ByteOut(std::size_t capacity) { grow(capacity); }

  // Returns where to write at least `bytes` more bytes. The pointer holds until the next call that
  // grows the buffer, so it should not be kept across another room() or append().
  char* room(std::size_t bytes) {
    // Compares with the space left instead of adding to size_, so a huge request cannot wrap
    // around; size_ stays at or below capacity_.
    if (bytes > capacity_ - size_) grow(bytes);
    return data_.get() + size_;
  }
  // `end` must come from the latest room() pointer and lie within the bytes asked for, because the
  // size is taken from it unchecked.
  void wrote(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  void append(std::string_view text) { wrote(put(room(text.size()), text)); }

  // The view points into the buffer itself: growth leaves it dangling, and writes after clear()
  // change the bytes under it.
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  void grow(std::size_t bytes) {
    // At least doubling keeps the total copying in proportion to the bytes written. With capacity
    // 4096, size 4000 and 200 more bytes wanted, the candidates are 8192, 4200 and 4096, so it
    // becomes 8192.
    const std::size_t capacity = std::max({capacity_ * 2, size_ + bytes, std::size_t{4096}});
    // Plain new leaves the characters uninitialised, which avoids clearing a large buffer that is
    // about to be overwritten.
    std::unique_ptr<char[]> data(new char[capacity]);
    // On the first growth there is no old buffer, and the check keeps memcpy from being given a
    // null pointer.
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace

// The 16-character buffer covers the 14 letters that the longest index can need.
std::string columnLetters(std::size_t index) {
  char buffer[16];
  return std::string(buffer, writeColumnLetters(index, buffer));
}

namespace {

constexpr std::string_view kDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// A sheet's name, headers and column widths: everything before its rows.
struct SheetHead {
  std::string name;
  std::vector<std::string> header;
  // Without a list, or for a column past its end, the width is worked out from the header text.
  std::optional<std::vector<double>> widths;
};

// Writes one worksheet part straight into its buffer, row by row and cell by
// cell: begin() a row, one call per column (skip() for an absent cell),
// end() it; finish() closes the part. A text cell is one text() call, or
// openText(), its pieces with more() and moreDollars(), then closeText().
class SheetXmlWriter {
 public:
  // Writes everything up to and including the header row, so a new writer is ready for its first
  // data row. The head is read only here and just its column count is kept, so it may be a
  // temporary; the ByteOut must outlive the writer.
  SheetXmlWriter(ByteOut& out, const SheetHead& head) : out_(out), columns_(head.header.size()) {
    std::string start(kDeclaration);
    start += "\n<worksheet xmlns=\"";
    start += kMainNs;
    start += "\" xmlns:r=\"";
    start += kRelNs;
    // Freezes the first row, so the header stays in view while the data scrolls.
    start +=
        "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
        "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews><cols>";
    for (std::size_t i = 0; i < head.header.size(); ++i) {
      // The derived width is the header's length in UTF-16 units plus 2, held between 10 and 40:
      // "PCN" gives 5 and is raised to 10, a header of 23 characters gives 25.
      const double width =
          head.widths && i < head.widths->size()
              ? (*head.widths)[i]
              : static_cast<double>(std::min<std::size_t>(
                    40, std::max<std::size_t>(10, text::utf16Length(head.header[i]) + 2)));
      start += "<col min=\"";
      appendUnsigned(start, i + 1);
      start += "\" max=\"";
      appendUnsigned(start, i + 1);
      start += "\" width=\"";
      appendNumber(start, width);
      start += "\" customWidth=\"1\"/>";
    }
    start += "</cols><sheetData>";
    out_.append(start);
    // The cell openings for the declared columns are built before the first row, so that writing a
    // cell comes down to copying bytes.
    references(columns_);
    // The header row goes through the same text() as data; this switch gives it the bold, filled
    // style, and it must be set back before data rows follow.
    textStyle_ = '1';
    // These calls run in the base constructor, so they use this class's begin() and end(). A
    // PieceWriter therefore neither counts the header row as progress nor flushes after it.
    begin();
    for (const std::string& h : head.header) text(h);
    end();
    textStyle_ = '2';
  }

  // Row numbers start at 1, with the header as row 1 and the first data row as row 2. The digits
  // are formatted once here and reused by each cell of the row.
  void begin() {
    ++rows_;
    rowNumberSize_ = static_cast<std::size_t>(putUnsigned(rowNumber_, rows_) - rowNumber_);
    char* at = out_.room(kRowRoom);
    at = put(at, "<row r=\"");
    at = putRowNumber(at);
    at = put(at, "\">");
    out_.wrote(at);
    column_ = 0;
  }
  void end() { out_.wrote(put(out_.room(kRowRoom), "</row>")); }

  // Nothing is written for an absent cell. The next cell carries its own reference, so a reader of
  // the sheet can tell that a column was passed over.
  void skip() { ++column_; }

  // Reserves the worst case for the whole cell at once, so the opening, the escaped value and the
  // closing are written without asking for room again.
  void text(std::string_view value) {
    char* at = openTextAt(out_.room(kCellRoom + value.size() * kEscapedPerByte));
    at = putXmlEscaped(at, value);
    out_.wrote(put(at, "</t></is></c>"));
  }
  // Between this and closeText() only more() and moreDollars() may be called; another cell or
  // end() would land inside the open text element.
  void openText() { out_.wrote(openTextAt(out_.room(kCellRoom))); }
  void more(std::string_view piece) {
    out_.wrote(putXmlEscaped(out_.room(piece.size() * kEscapedPerByte), piece));
  }
  // The digits, sign and point need no escaping, so the amount goes straight into the text.
  void moreDollars(money::Cents cents) { out_.wrote(putDollars(out_.room(kDollarsRoom), cents)); }
  void closeText() { out_.wrote(put(out_.room(kCellRoom), "</t></is></c>")); }

  // Written as a true numeric cell with style 3, so the sheet shows it with two decimals and can
  // still add it up.
  void money(money::Cents cents) {
    char* at = reference(out_.room(kCellRoom));
    // The reference stops before its closing quote, so what follows it begins with one; the same
    // holds for number() and openTextAt().
    at = put(at, "\" s=\"3\"><v>");
    at = putDollars(at, cents);
    out_.wrote(put(at, "</v></c>"));
  }
  void money(std::optional<money::Cents> cents) {
    if (cents)
      money(*cents);
    else
      skip();
  }
  void number(double value) {
    // Takes the same branch as appendNumber but writes straight into the buffer. Number cells
    // carry no style attribute and so use style 0.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
      const long long whole = static_cast<long long>(value);
      char* at = reference(out_.room(kCellRoom));
      at = put(at, "\"><v>");
      if (whole < 0) *at++ = '-';
      at = putUnsigned(at, whole < 0 ? 0ULL - static_cast<unsigned long long>(whole)
                                     : static_cast<unsigned long long>(whole));
      out_.wrote(put(at, "</v></c>"));
      return;
    }
    // The cache is keyed by the bit pattern rather than by the double, because NaN does not equal
    // itself and as a key would be added again on each call.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // One lookup serves both cases: a new value gets an empty string that the next line fills, a
    // known one gets its finished text.
    auto [found, added] = numberTexts_.try_emplace(bits);
    if (added) found->second = money::numberToScriptText(value);
    const std::string& written = found->second;
    char* at = reference(out_.room(kCellRoom + written.size()));
    at = put(at, "\"><v>");
    at = put(at, written);
    out_.wrote(put(at, "</v></c>"));
  }
  void number(std::optional<double> value) {
    if (value)
      number(*value);
    else
      skip();
  }

  std::size_t rows() const { return rows_; }

  // Closes the part with a filter over the used range. Nine columns and 120 data rows give
  // A1:I121, since rows_ includes the header; with no columns the range falls back to column A
  // instead of wrapping below zero.
  void finish() {
    char* at = out_.room(kRowRoom);
    at = put(at, "</sheetData><autoFilter ref=\"A1:");
    at += writeColumnLetters(columns_ == 0 ? 0 : columns_ - 1, at);
    at = putUnsigned(at, rows_);
    out_.wrote(put(at, "\"/></worksheet>"));
  }

 private:
  // `<c r="` and a column's letters, copied as a whole Reference.
  struct Reference {
    // Six bytes of opening plus up to 14 column letters fit, and the fixed size lets reference()
    // copy the whole array without a length.
    char bytes[24];
    std::size_t size;
  };
  // Room for a row's opening or closing, or the cell around a value,
  // including the whole-buffer copies of a reference and a row number.
  static constexpr std::size_t kRowRoom = 96;
  // Covers the markup around one value together with the 24-byte copies that reach past their used
  // part. Text and formatted numbers add their own length on top, so longer markup here means
  // checking this figure again.
  static constexpr std::size_t kCellRoom = 160;

  // Appends the missing columns only, so it can be called again with a larger count when a row
  // turns out wider than the header.
  void references(std::size_t count) {
    while (references_.size() < count) {
      Reference r{};
      char* at = put(r.bytes, "<c r=\"");
      at += writeColumnLetters(references_.size(), at);
      r.size = static_cast<std::size_t>(at - r.bytes);
      references_.push_back(r);
    }
  }

  char* putRowNumber(char* at) const {
    // Copies all 24 bytes but moves on by the digits in use, since a copy of fixed size is cheaper
    // than one of variable length. The surplus is overwritten by the next write or left outside
    // the size, but there has to be room for it.
    std::memcpy(at, rowNumber_, sizeof rowNumber_);
    return at + rowNumberSize_;
  }

  // `<c r="`, the column letters and the row number (C7), the column
  // then moving on.
  char* reference(char* at) {
    // Reached when a row has more cells than the header has columns; the table then grows instead
    // of being read past its end.
    if (column_ >= references_.size()) references(column_ + 1);
    const Reference& r = references_[column_++];
    std::memcpy(at, r.bytes, sizeof r.bytes);
    // The row number starts right after the letters, over the unused tail of the copied array.
    // Column 2 in row 7 gives C7.
    return putRowNumber(at + r.size);
  }

  // A text cell's opening: style 1 in the header row, 2 below it.
  char* openTextAt(char* at) {
    // The inlineStr type keeps the text in the cell itself, so the package needs no shared string
    // table.
    at = put(reference(at), "\" t=\"inlineStr\" s=\"");
    *at++ = textStyle_;
    return put(at, "\"><is><t xml:space=\"preserve\">");
  }

  ByteOut& out_;
  std::size_t columns_;
  std::vector<Reference> references_;
  char textStyle_ = '2';
  // A number that is not whole (a weight) is formatted once per value.
  std::unordered_map<std::uint64_t, std::string> numberTexts_;
  // Counts the header row too, which is what finish() relies on for its last row number.
  std::size_t rows_ = 0;
  std::size_t column_ = 0;
  char rowNumber_[24] = {};
  std::size_t rowNumberSize_ = 0;
};

// The same calls as SheetXmlWriter, collected into a SheetSpec's rows.
class SheetSpecWriter {
 public:
  // Keeps a reference to the sheet and adds to its rows, so the sheet must outlive the writer.
  explicit SheetSpecWriter(SheetSpec& sheet) : sheet_(sheet) {}

  // The cell calls add to the last row, so begin() has to come before any of them; on a sheet with
  // no rows, back() would be undefined.
  void begin() { sheet_.rows.emplace_back(); }
  void end() {}
  // Adds an empty optional, so the cells after it keep their column position in the row.
  void skip() { sheet_.rows.back().emplace_back(); }
  void text(std::string_view value) { sheet_.rows.back().push_back(textCell(std::string(value))); }
  // Pieces gather in held_ until closeText() turns them into one cell. They stay unescaped here,
  // as escaping happens when the sheet is written as XML.
  void openText() { held_.clear(); }
  void more(std::string_view piece) { held_ += piece; }
  void moreDollars(money::Cents cents) { appendDollars(held_, cents); }
  void closeText() { text(held_); }
  void money(money::Cents cents) { sheet_.rows.back().push_back(moneyCell(cents)); }
  void money(std::optional<money::Cents> cents) { sheet_.rows.back().push_back(moneyCell(cents)); }
  void number(double value) { sheet_.rows.back().push_back(numberCell(value)); }
  void number(std::optional<double> value) { sheet_.rows.back().push_back(numberCell(value)); }

 private:
  SheetSpec& sheet_;
  std::string held_;
};

// Replays stored rows through the XML writer, so a SheetSpec is formatted by the same code as a
// streamed sheet.
void writeSpecRows(SheetXmlWriter& writer, const SheetSpec& sheet) {
  for (const SheetRow& row : sheet.rows) {
    writer.begin();
    for (const std::optional<SheetCell>& cell : row) {
      if (!cell) {
        writer.skip();
        continue;
      }
      switch (cell->kind) {
        case SheetCell::Kind::text:
          writer.text(cell->text);
          break;
        case SheetCell::Kind::money:
          writer.money(cell->cents);
          break;
        case SheetCell::Kind::number:
          writer.number(cell->number);
          break;
      }
    }
    writer.end();
  }
}

}  // namespace

std::string sheetXml(const SheetSpec& sheet) {
  // A starting estimate to avoid regrowth, at 64 bytes a cell: 100 rows of 10 columns start at
  // 1024 + 100 * 656 = 66624 bytes. Longer content just makes the buffer grow.
  ByteOut out(1024 + sheet.rows.size() * (sheet.header.size() * 64 + 16));
  SheetXmlWriter writer(out, SheetHead{sheet.name, sheet.header, sheet.widths});
  writeSpecRows(writer, sheet);
  writer.finish();
  return std::string(out.view());
}

namespace {

// Everything of the package before the worksheet parts.
PackageParts packageHead(const std::vector<std::string>& sheetNames) {
  // Sheet i, counted from 1, is tied together by number across the parts: sheet<i>.xml in the
  // content types, sheetId and rId<i> in the workbook, and the same rId<i> in its relationships.
  // Changing one of these means changing the others.
  const std::size_t n = sheetNames.size();
  PackageParts parts;

  std::string types(kDeclaration);
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  for (std::size_t i = 1; i <= n; ++i)
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" "
             "ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  types += "</Types>";
  parts.push_back({"[Content_Types].xml", std::move(types)});

  std::string rels(kDeclaration);
  rels += "<Relationships xmlns=\"";
  rels += kPackageRelNs;
  rels += "\"><Relationship Id=\"rId1\" Type=\"";
  rels += kRelNs;
  rels += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  parts.push_back({"_rels/.rels", std::move(rels)});

  std::string workbook(kDeclaration);
  workbook += "<workbook xmlns=\"";
  workbook += kMainNs;
  workbook += "\" xmlns:r=\"";
  workbook += kRelNs;
  workbook += "\"><sheets>";
  for (std::size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i + 1);
    // The name is cut to 31 UTF-16 units, the longest a sheet name may be, and then escaped.
    // Escaping first could let the cut fall in the middle of an entity.
    workbook += "<sheet name=\"" + xmlEscape(text::cutUtf16(sheetNames[i], 31)) + "\" sheetId=\"" +
                number + "\" r:id=\"rId" + number + "\"/>";
  }
  workbook += "</sheets></workbook>";
  parts.push_back({"xl/workbook.xml", std::move(workbook)});

  std::string workbookRels(kDeclaration);
  workbookRels += "<Relationships xmlns=\"";
  workbookRels += kPackageRelNs;
  workbookRels += "\">";
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string number = std::to_string(i);
    workbookRels += "<Relationship Id=\"rId" + number + "\" Type=\"" + std::string(kRelNs) +
                    "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
  }
  // The styles take the id after the last sheet, rId7 for six sheets, so it cannot clash with a
  // sheet's id.
  workbookRels += "<Relationship Id=\"rId" + std::to_string(n + 1) + "\" Type=\"" +
                  std::string(kRelNs) + "/styles\" Target=\"styles.xml\"/></Relationships>";
  parts.push_back({"xl/_rels/workbook.xml.rels", std::move(workbookRels)});

  std::string styles(kDeclaration);
  styles += "<styleSheet xmlns=\"";
  styles += kMainNs;
  // Cells refer to the cellXfs entries by position: 0 is plain, 1 the bold, filled header, 2 text,
  // 3 money through the #,##0.00 format. SheetXmlWriter has these numbers in its markup, so
  // entries may be added at the end but not reordered, and each count must match its list.
  styles +=
      "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts>"
      "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
      "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFE8EEF7\"/><bgColor "
      "indexed=\"64\"/>"
      "</patternFill></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"/></cellStyleXfs>"
      "<cellXfs count=\"4\">"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
      "applyFill=\"1\" applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\"/>"
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\"/>"
      "</cellXfs>"
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
      "</styleSheet>";
  parts.push_back({"xl/styles.xml", std::move(styles)});
  return parts;
}

// Must give the same paths that packageHead lists in the content types and relationships, or the
// sheets will not be found.
std::string sheetPath(std::size_t number) {
  return "xl/worksheets/sheet" + std::to_string(number) + ".xml";
}

}  // namespace

// Builds the package wholly in memory from finished sheets. Names and sheet parts follow the order
// of `sheets`, which keeps the numbering in the head in step with the paths.
PackageParts zipWorkbook(const std::vector<SheetSpec>& sheets) {
  std::vector<std::string> names;
  for (const SheetSpec& sheet : sheets) names.push_back(sheet.name);
  PackageParts parts = packageHead(names);
  for (std::size_t i = 0; i < sheets.size(); ++i)
    parts.push_back({sheetPath(i + 1), sheetXml(sheets[i])});
  return parts;
}

namespace {

// Borrowed pointers into the scope's files, so the scope has to outlive the list.
struct ScopedPayment {
  const readers::RemitFile* file;
  const readers::Payment* payment;
};

struct Sources {
  // All that the row templates read. The struct owns nothing, so copying it for each slice costs
  // little, but what it refers to must outlive it.
  const privacy::WorkspaceScope& scope;
  const engine::AnalysisResult& analysis;
  privacy::Redactor& red;
  std::string_view now;
  // A slice of a sheet: its payments (of `payments`) or queue items
  // [from, to); unsliced, the whole sheet.
  bool sliced = false;
  // Read only when `sliced` is set, and then it must not be null.
  const std::vector<ScopedPayment>* payments = nullptr;
  // May be null; the service lines sheet then builds a lookup of its own.
  const AnalysedLines* lines = nullptr;
  std::size_t from = 0;
  std::size_t to = 0;
};

// The sheet's payments of this slice, in file and transaction order.
template <class Fn>
void forEachPaymentOf(const Sources& s, Fn&& fn) {
  // An unsliced call walks the scope directly and needs no payment list.
  if (!s.sliced) return forEachPayment(s.scope, fn);
  // The range is also limited by the list's size, so a slice that reaches past the end yields
  // fewer payments.
  for (std::size_t i = s.from; i < s.to && i < s.payments->size(); ++i)
    fn(*(*s.payments)[i].file, *(*s.payments)[i].payment);
}

std::string_view yesNo(bool value) {
  return value ? "Yes" : "No";
}

// The patient's display name ("Last, First", or the masked name) as a text
// cell.
template <class W>
void nameText(W& w, privacy::Redactor& red, std::string_view last, std::string_view first,
              std::string& held) {
  // A masked name comes whole from the redactor. Otherwise the parts go straight into the cell
  // with no joined string, and the comma appears only when both are present.
  if (red.enabled()) {
    held = red.displayName(last, first);
    w.text(held);
    return;
  }
  w.openText();
  w.more(last);
  if (!last.empty() && !first.empty()) w.more(", ");
  w.more(first);
  w.closeText();
}

// Codes joined by a space as a text cell.
template <class W, class Words>
void wordsText(W& w, const Words& words) {
  // An empty list still writes an empty text cell, so the columns after it keep their place.
  w.openText();
  bool first = true;
  for (std::string_view word : words) {
    if (!first) w.more(" ");
    first = false;
    w.more(word);
  }
  w.closeText();
}

// Each sheet is its head, a count of its data rows (to size the buffer) and
// its rows, written through either writer.

SheetHead summaryHead() {
  return {"Summary", {"Metric", "Value", "Notes"}, std::vector<double>{36, 18, 70}};
}

std::size_t summaryCount(const Sources& s) {
  // The 20 covers the fixed rows: 18 figures and statements, the blank row and the payer heading.
  // It has to change along with summaryRows, since streaming progress is measured against it.
  return 20 + s.analysis.payers.size();
}

template <class W>
void summaryRows(const Sources& s, W& w) {
  const engine::AnalysisSummary& m = s.analysis.summary;
  // A note is the last column, so an empty one can be left out with no skip().
  auto count = [&](std::string_view metric, double value, std::string_view note = {}) {
    w.begin();
    w.text(metric);
    w.number(value);
    if (!note.empty()) w.text(note);
    w.end();
  };
  auto amount = [&](std::string_view metric, money::Cents value, std::string_view note = {}) {
    w.begin();
    w.text(metric);
    w.money(value);
    if (!note.empty()) w.text(note);
    w.end();
  };
  auto words = [&](std::string_view metric, std::string_view value, std::string_view note = {}) {
    w.begin();
    w.text(metric);
    w.text(value);
    if (!note.empty()) w.text(note);
    w.end();
  };
  count("Files", m.files, "835 files reconciled locally in the browser");
  count("Payments (ST/SE)", m.payments);
  count("Claims", m.claims);
  count("Service lines", m.serviceLines);
  amount("Total billed (ΣCLP03)", m.billed);
  amount("Total paid on claims (ΣCLP04)", m.paid);
  amount("PLB adjustments (ΣPLB)", m.plb, "Positive = taken back from the deposit");
  amount("Deposits (ΣBPR02)", m.deposits, "BPR02 = ΣCLP04 − ΣPLB");
  count("Unbalanced payments", m.unbalancedPayments);
  amount("Patient responsibility (PR)", m.patientResp);
  amount("Contractual CO-45", m.co45);
  amount("Estimated recoverable (queue)", m.recoverable,
         "Estimates; confirm against contract before appealing");
  amount("Suspected underpaid / downcoded", m.suspectedUnderpaid);
  count("Ghost A/R claims", m.ghostCount, "Submitted with no 835 after the threshold");
  amount("Ghost A/R billed", m.ghostAmount);
  count("Rejected before adjudication", m.frontEndRejects,
        "277CA / 999 rejections with no 835 — correct and resubmit");
  words("Redaction",
        s.red.enabled() ? "PHI masked (deterministic tokens)" : "Not redacted — contains PHI");
  words("Generated", s.now, "Generated locally by Quorvial; no data left this device");
  // One empty text cell makes the blank row that sets the totals apart from the payer table.
  w.begin();
  w.text("");
  w.end();
  // A second heading inside the data: from here on the three columns hold a payer, its paid amount
  // and its other figures in one text.
  words("Payer", "Paid", "Billed / PLB / Deposits / Recoverable");
  for (const engine::PayerRow& p : s.analysis.payers) {
    w.begin();
    w.text(p.payer);
    w.money(p.paid);
    w.text("billed " + centsPlain(p.billed) + " · PLB " + centsPlain(p.plb) + " · deposits " +
           centsPlain(p.deposits) + " · recoverable " + centsPlain(p.recoverable));
    w.end();
  }
}

SheetHead claimsHead() {
  // These headers match the calls in claimsRows by position alone, so a column added here needs
  // its call at the same place there. Without widths, each column is sized from its header.
  return {"Claims",
          {"File", "Payer", "Check/EFT Trace (TRN02)", "Payment Date", "PCN (CLP01)",
           "Status (CLP02)", "Patient", "Member ID", "Payer ICN (CLP07)", "Billed (CLP03)",
           "Paid (CLP04)", "Patient Resp (CLP05)", "Statement From", "Statement To", "Balanced",
           "Balance Diff", "Claim CAS"},
          std::nullopt};
}

// The rows a sheet of payment records will have: the sum over the payments.
template <class Fn>
std::size_t countPerPayment(const Sources& s, Fn&& rowsOf) {
  // Covers the whole scope even when the sources describe a slice, because the counts size a sheet
  // and the overall progress.
  std::size_t n = 0;
  forEachPayment(s.scope, [&](const readers::RemitFile&, const readers::Payment& payment) {
    n += rowsOf(payment);
  });
  return n;
}

std::size_t claimsCount(const Sources& s) {
  return countPerPayment(s, [](const readers::Payment& payment) { return payment.claims.size(); });
}

template <class W>
void claimsRows(const Sources& s, W& w) {
  std::string held;
  // Kept apart from `held` because the shown trace may point into it and is used for all claims of
  // the payment, while `held` is overwritten from cell to cell.
  std::string trace;
  forEachPaymentOf(s, [&](const readers::RemitFile& file, const readers::Payment& payment) {
    const std::string_view traceShown =
        shownToken(s.red, TokenKind::trace, payment.traceNumber, trace);
    for (const readers::RemitClaim& c : payment.claims) {
      w.begin();
      w.text(file.name);
      w.text(payment.payer.name);
      w.text(traceShown);
      w.text(payment.paymentDate);
      w.text(shownToken(s.red, TokenKind::pcn, c.pcn, held));
      w.text(c.status);
      nameText(w, s.red, c.patient.last, c.patient.first, held);
      w.text(shownToken(s.red, TokenKind::member, c.patient.id, held));
      w.text(shownToken(s.red, TokenKind::icn, c.payerClaimControl, held));
      w.money(c.charge);
      w.money(c.paid);
      w.money(c.patientResponsibility);
      w.text(c.statementFrom);
      w.text(c.statementTo);
      w.text(yesNo(c.balanced()));
      w.money(c.balanceDiff);
      // The claim-level adjustments: "CO-45 12.00; PR-2 5.00".
      w.openText();
      // The separator goes before each adjustment but the first, so the text has no trailing one;
      // a claim without adjustments gets an empty text cell.
      bool first = true;
      for (const readers::Adjustment& a : c.adjustments) {
        if (!first) w.more("; ");
        first = false;
        w.more(a.group());
        w.more("-");
        w.more(a.carc());
        w.more(" ");
        w.moreDollars(a.amount);
      }
      w.closeText();
      w.end();
    }
  });
}

SheetHead serviceLinesHead() {
  return {"ServiceLines",
          {"PCN", "Payer", "Patient", "DOS", "Paid CPT (SVC01)", "Modifiers", "Billed CPT (SVC06)",
           "Units", "Billed (SVC02)", "Allowed (AMT*B6)", "Paid (SVC03)", "Patient Resp",
           "Line Control (REF*6R)", "RARC", "Classification", "Reason", "Balanced"},
          std::nullopt};
}

std::size_t serviceLinesCount(const Sources& s) {
  return countPerPayment(s, [](const readers::Payment& payment) {
    std::size_t n = 0;
    for (const readers::RemitClaim& c : payment.claims) n += c.serviceLines.size();
    return n;
  });
}

template <class W>
void serviceLinesRows(const Sources& s, W& w) {
  std::optional<AnalysedLines> own;
  // The lookup is built here only when none was handed in. A streamed export calls this once per
  // payment, and the shared one spares it from indexing the whole analysis each time.
  const AnalysedLines& analysed = s.lines ? *s.lines : own.emplace(s.analysis);
  // `pcn` and `patient` hold values reused by all lines of a claim, so they must not share the
  // `held` string that single cells overwrite.
  std::string pcn;
  std::string patient;
  std::string held;
  forEachPaymentOf(s, [&](const readers::RemitFile&, const readers::Payment& payment) {
    for (const readers::RemitClaim& c : payment.claims) {
      const std::string_view pcnShown = shownToken(s.red, TokenKind::pcn, c.pcn, pcn);
      // The masked name once per claim; unmasked, it is written from its parts.
      if (s.red.enabled()) patient = s.red.displayName(c.patient.last, c.patient.first);
      for (const readers::ServiceLine& l : c.serviceLines) {
        // Can be null for a line that the analysis does not list. Its patient share is then
        // written as 0.00 and its classification and reason as empty text, so the row stays
        // complete.
        const engine::AnalysedLine* a = analysed.find(l.id);
        w.begin();
        w.text(pcnShown);
        w.text(payment.payer.name);
        if (s.red.enabled())
          w.text(patient);
        else
          nameText(w, s.red, c.patient.last, c.patient.first, held);
        // A line without its own date shows the start of the claim's statement period.
        w.text(l.serviceDate.empty() ? std::string_view(c.statementFrom)
                                     : std::string_view(l.serviceDate));
        w.text(l.procedure);
        wordsText(w, l.modifiers);
        w.text(l.originalProcedure());
        w.text(l.units);
        w.money(l.charge);
        w.money(l.allowed);
        w.money(l.paid);
        w.money(a ? a->patientResp : 0);
        w.text(shownToken(s.red, TokenKind::ctrl, l.controlNumber, held));
        wordsText(w, l.remarks);
        w.text(a ? engine::labelOf(a->cls) : std::string_view());
        w.text(a ? std::string_view(a->reason) : std::string_view());
        w.text(yesNo(l.balanced()));
        w.end();
      }
    }
  });
}

SheetHead casHead() {
  return {"CAS_Adjustments",
          {"PCN", "Payer", "Level", "CPT", "Group", "CARC", "Amount", "Quantity", "Description"},
          std::vector<double>{16, 30, 8, 10, 8, 8, 12, 10, 70}};
}

std::size_t casCount(const Sources& s) {
  return countPerPayment(s, [](const readers::Payment& payment) {
    std::size_t n = 0;
    for (const readers::RemitClaim& c : payment.claims) {
      // Adjustments count at both levels: a claim with 2 of its own and three lines with 1 each
      // makes 5 rows.
      n += c.adjustments.size();
      for (const readers::ServiceLine& l : c.serviceLines) n += l.adjustments.size();
    }
    return n;
  });
}

template <class W>
void casRows(const Sources& s, W& w) {
  std::string pcn;
  forEachPaymentOf(s, [&](const readers::RemitFile&, const readers::Payment& payment) {
    for (const readers::RemitClaim& c : payment.claims) {
      const std::string_view pcnShown = shownToken(s.red, TokenKind::pcn, c.pcn, pcn);
      // One row layout for both levels, so claim and line adjustments cannot drift apart in their
      // columns.
      auto add = [&](std::string_view level, std::string_view cpt, const readers::Adjustment& a) {
        w.begin();
        w.text(pcnShown);
        w.text(payment.payer.name);
        w.text(level);
        w.text(cpt);
        w.text(a.group());
        w.text(a.carc());
        w.money(a.amount);
        w.text(a.quantity());
        // "CO-45: " and the code's title, or "CO-45" for a code the table lacks.
        w.openText();
        w.more(a.group());
        w.more("-");
        w.more(a.carc());
        if (const codes::CarcEntry* entry = codes::carcLookup(a.carc())) {
          w.more(": ");
          w.more(entry->title);
        }
        w.closeText();
        w.end();
      };
      // Claim-level rows come first and have no procedure, so their CPT cell is empty text; the
      // adjustments of each line follow in line order.
      for (const readers::Adjustment& a : c.adjustments) add("Claim", "", a);
      for (const readers::ServiceLine& l : c.serviceLines)
        for (const readers::Adjustment& a : l.adjustments) add("Line", l.procedure, a);
    }
  });
}

SheetHead plbHead() {
  return {"PLB_Adjustments",
          {"File", "Payer", "Trace (TRN02)", "Payment Date", "Provider ID", "Fiscal Period",
           "Reason", "Reference", "Amount"},
          std::nullopt};
}

std::size_t plbCount(const Sources& s) {
  return countPerPayment(s, [](const readers::Payment& payment) {
    std::size_t n = 0;
    for (const readers::PlbRecord& plb : payment.plbs) n += plb.adjustments.size();
    return n;
  });
}

template <class W>
void plbRows(const Sources& s, W& w) {
  // One string can serve all the tokens in a row because each is written out before the next one
  // replaces it.
  std::string held;
  forEachPaymentOf(s, [&](const readers::RemitFile& file, const readers::Payment& payment) {
    for (const readers::PlbRecord& plb : payment.plbs)
      for (const readers::PlbAdjustment& a : plb.adjustments) {
        w.begin();
        w.text(file.name);
        w.text(payment.payer.name);
        w.text(shownToken(s.red, TokenKind::trace, payment.traceNumber, held));
        w.text(payment.paymentDate);
        w.text(shownToken(s.red, TokenKind::payee, plb.providerId, held));
        w.text(plb.fiscalPeriodDate);
        w.text(a.reason);
        // An empty reference skips the redactor and stays an empty cell, so no token is made for a
        // missing value.
        w.text(a.reference.empty() ? std::string_view()
                                   : shownToken(s.red, TokenKind::icn, a.reference, held));
        w.money(a.amount);
        w.end();
      }
  });
}

SheetHead queueHead() {
  return {"Recovery_Queue",
          {"Rank", "Type", "Payer", "PCN", "Patient", "Procedure", "DOS", "Billed", "Paid",
           "Allowed", "Expected", "Recoverable (est.)", "Appealability", "Deadline", "Days Left",
           "Score", "Codes", "Reason / Next step", "Rule"},
          std::vector<double>{6, 22, 30, 14, 16, 18, 12, 12, 12, 12, 12, 16, 12, 12, 10, 12, 20, 80,
                              24}};
}

std::size_t queueCount(const Sources& s) {
  return s.analysis.items.size();
}

template <class W>
void queueRows(const Sources& s, W& w) {
  std::string held;
  const std::size_t n = s.analysis.items.size();
  // Unsliced, it runs over all the items; sliced, over [from, to) limited to the list's size.
  for (std::size_t i = s.sliced ? s.from : 0; i < (s.sliced ? std::min(s.to, n) : n); ++i) {
    const engine::WorkItem& item = s.analysis.items[i];
    w.begin();
    // The rank comes from the position in the whole list, so numbering carries on across slices:
    // the slice from 4 to 5 writes rank 5.
    w.number(static_cast<double>(i + 1));
    w.text(engine::labelOf(item.type));
    w.text(item.payer);
    // With masking off the identifier and the reason are the item's own.
    if (s.red.enabled())
      w.text(held = s.red.itemPcn(item));
    else
      w.text(item.pcn);
    w.text(s.red.patientKeyDisplay(item.patientKey));
    w.text(item.procedure);
    w.text(item.serviceDate);
    w.money(item.billed);
    w.money(item.paid);
    w.money(item.allowed);
    w.money(item.expected);
    w.money(item.recoverable);
    w.number(item.appealability);
    w.text(item.deadline);
    // No day count leaves the cell absent, which keeps it apart from a real 0.
    if (item.daysLeft)
      w.number(static_cast<double>(*item.daysLeft));
    else
      w.skip();
    // The score is rounded to whole cents and shown as money, so a score of 1234.2 appears as
    // 12.34.
    w.money(static_cast<money::Cents>(engine::roundHalfUp(item.score)));
    wordsText(w, item.codes);
    if (s.red.enabled())
      w.text(held = s.red.itemReason(item));
    else
      w.text(item.reason);
    w.text(item.ruleLabel);
    w.end();
  }
}

// The sheets' heads and row counts, in sheet order; sheetRows below keeps
// the same order.
struct SheetKind {
  SheetHead (*head)();
  std::size_t (*count)(const Sources&);
};
// The position here sets the sheet number, tab order and file path. State::slices also relies on
// the summary being first and the queue last.
constexpr SheetKind sheetKinds[] = {
    {summaryHead, summaryCount}, {claimsHead, claimsCount}, {serviceLinesHead, serviceLinesCount},
    {casHead, casCount},         {plbHead, plbCount},       {queueHead, queueCount}};
constexpr std::size_t kSheets = std::size(sheetKinds);

// Being a template on the writer, it resolves each call by the writer's own type, which is how
// PieceWriter's end() gets called although nothing is virtual.
template <class W>
void sheetRows(std::size_t which, const Sources& s, W& w) {
  switch (which) {
    case 0:
      return summaryRows(s, w);
    case 1:
      return claimsRows(s, w);
    case 2:
      return serviceLinesRows(s, w);
    case 3:
      return casRows(s, w);
    case 4:
      return plbRows(s, w);
    // Any index past 4 lands on the queue, so a new sheet needs a case here as well as an entry in
    // sheetKinds.
    default:
      return queueRows(s, w);
  }
}

// Hands the sheet's XML to the sink in pieces: a row is appended to the one
// buffer, and once the buffer holds a piece's worth it goes out and the
// buffer starts again, keeping its capacity.
class PieceWriter : public SheetXmlWriter {
 public:
  struct Progress {
    // Counts data rows over all the sheets, with headers left out of both figures.
    std::size_t done = 0;
    std::size_t total = 0;
  };

  // The base constructor puts the sheet's opening and header row into the buffer, where they wait
  // for the first flush and go out with the first rows.
  PieceWriter(ByteOut& buffer, const SheetHead& head, PartSink& sink, std::size_t pieceBytes,
              Progress& progress)
      : SheetXmlWriter(buffer, head),
        buffer_(buffer),
        sink_(&sink),
        pieceBytes_(pieceBytes),
        progress_(progress) {}

  // Hides the base method rather than overriding it, so rows must be written through the
  // PieceWriter type; through a base reference nothing would be flushed or counted.
  void end() {
    SheetXmlWriter::end();
    ++progress_.done;
    // Checked at row ends, so a piece does not break off inside a row, though it can exceed
    // pieceBytes_ by the last row it took in.
    if (buffer_.size() >= pieceBytes_) flush();
  }

  // Sends what is left whatever its size, which also leaves the shared buffer empty for the next
  // sheet.
  void finish() {
    SheetXmlWriter::finish();
    flush();
  }

  // The sink is held as a pointer so that it can be replaced: each step() may be given a different
  // one.
  void setSink(PartSink& sink) { sink_ = &sink; }
  // The pieces handed over so far.
  std::size_t pieces() const { return pieces_; }

 private:
  void flush() {
    if (buffer_.size() == 0) return;
    // The sink gets a view of the buffer that is about to be reused, so it has to consume or copy
    // the bytes before returning.
    sink_->bytes(buffer_.view());
    buffer_.clear();
    ++pieces_;
    // The ratio is capped at 1 in case more rows are written than were counted, and a total of
    // zero reports 1 instead of dividing by it.
    sink_->progress(progress_.total == 0
                        ? 1.0
                        : static_cast<double>(std::min(progress_.done, progress_.total)) /
                              static_cast<double>(progress_.total));
  }

  ByteOut& buffer_;
  PartSink* sink_;
  std::size_t pieceBytes_;
  Progress& progress_;
  std::size_t pieces_ = 0;
};

}  // namespace

// Collects all the sheets as cells in memory, with the same row templates that the streamed export
// uses.
std::vector<SheetSpec> workbookSheets(const privacy::WorkspaceScope& scope,
                                      const engine::AnalysisResult& analysis,
                                      privacy::Redactor& redactor, std::string_view nowIso) {
  // The slice fields keep their defaults, so each template writes its whole sheet.
  const Sources sources{scope, analysis, redactor, nowIso};
  std::vector<SheetSpec> sheets;
  for (std::size_t which = 0; which < kSheets; ++which) {
    SheetHead head = sheetKinds[which].head();
    SheetSpec sheet{std::move(head.name), std::move(head.header), std::move(head.widths), {}};
    // The count only reserves space here; a wrong figure would cost a reallocation, not rows.
    sheet.rows.reserve(sheetKinds[which].count(sources));
    SheetSpecWriter writer(sheet);
    sheetRows(which, sources, writer);
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

PackageParts buildWorkbook(const privacy::WorkspaceScope& scope,
                           const engine::AnalysisResult& analysis, privacy::Redactor& redactor,
                           std::string_view nowIso) {
  CollectedParts collected;
  writeWorkbook(scope, analysis, redactor, nowIso, collected);
  // The move is written out because a member of a local variable is not moved on return by itself.
  return std::move(collected.parts);
}

void writeWorkbook(const privacy::WorkspaceScope& scope, const engine::AnalysisResult& analysis,
                   privacy::Redactor& redactor, std::string_view nowIso, PartSink& sink,
                   std::size_t pieceBytes) {
  WorkbookWriter writer(scope, analysis, redactor, nowIso, pieceBytes);
  // The work happens in the condition: each step sends its output to the sink until one returns
  // false.
  while (writer.step(sink)) {
  }
}

// Holds everything that has to survive between steps. `sources` points at the members `now`,
// `payments` and `lines`, so a State must stay at one address; WorkbookWriter keeps it behind a
// unique_ptr.
struct WorkbookWriter::State {
  State(const privacy::WorkspaceScope& scope, const engine::AnalysisResult& analysis,
        privacy::Redactor& redactor, std::string_view nowIso, std::size_t pieceBytes)
      : now(nowIso),
        sources{scope, analysis, redactor, now},
        lines(analysis),
        pieceBytes(pieceBytes),
        buffer(pieceBytes + (64U << 10)) {
    // Flattens the payments of all files into one list, so that a slice can be named by an index.
    forEachPayment(scope, [&](const readers::RemitFile& file, const readers::Payment& payment) {
      payments.push_back({&file, &payment});
    });
    sources.payments = &payments;
    sources.lines = &lines;
    for (std::size_t which = 0; which < kSheets; ++which)
      progress.total += sheetKinds[which].count(sources);
  }

  // A sheet's slices: the summary is one, the queue one per item, the
  // others one per payment.
  std::size_t slices(std::size_t which) const {
    // The summary is short and not divided by payment or item, so it is written in one go.
    if (which == 0) return 1;
    if (which == kSheets - 1) return sources.analysis.items.size();
    return payments.size();
  }

  // An owned copy of the timestamp. It must stay declared before `sources`, which takes a view of
  // it during construction.
  std::string now;
  Sources sources;
  std::vector<ScopedPayment> payments;
  AnalysedLines lines;
  std::size_t pieceBytes;
  // Shared by the writers of all sheets, so progress runs on from one sheet to the next.
  PieceWriter::Progress progress;
  // One buffer for every piece of every sheet, with room for the row
  // that takes it past a piece's size.
  ByteOut buffer;
  bool headWritten = false;
  std::size_t which = 0;
  // The next slice of the current sheet to write; it goes back to 0 when a sheet is finished.
  std::size_t position = 0;
  // Holds a value while a sheet is under way and is empty between sheets, which is how step()
  // knows to open the next part.
  std::optional<PieceWriter> writer;
};

WorkbookWriter::WorkbookWriter(const privacy::WorkspaceScope& scope,
                               const engine::AnalysisResult& analysis, privacy::Redactor& redactor,
                               std::string_view nowIso, std::size_t pieceBytes)
    : state_(std::make_unique<State>(scope, analysis, redactor, nowIso, pieceBytes)) {}

// Defined here because the unique_ptr needs the complete State to delete it.
WorkbookWriter::~WorkbookWriter() = default;

// The first call sends the package head. Later calls go on with the current sheet until at least
// one piece has gone out or the sheet is finished, and return true while work remains. The call
// that finishes the last sheet reports full progress and returns false.
bool WorkbookWriter::step(PartSink& sink) {
  State& st = *state_;
  if (!st.headWritten) {
    std::vector<std::string> names;
    for (std::size_t which = 0; which < kSheets; ++which)
      names.push_back(sheetKinds[which].head().name);
    for (const PackagePart& head : packageHead(names)) {
      sink.part(head.path);
      sink.bytes(head.bytes);
    }
    st.headWritten = true;
    return true;
  }
  while (st.which < kSheets) {
    if (!st.writer) {
      // The part is announced before the writer exists, so its path reaches the sink ahead of its
      // bytes.
      sink.part(sheetPath(st.which + 1));
      st.writer.emplace(st.buffer, sheetKinds[st.which].head(), sink, st.pieceBytes, st.progress);
    }
    PieceWriter& writer = *st.writer;
    // A writer left from an earlier step still points at that step's sink, so it is given the
    // current one before anything can be flushed.
    writer.setSink(sink);
    const std::size_t before = writer.pieces();
    const std::size_t slices = st.slices(st.which);
    while (st.position < slices) {
      Sources slice = st.sources;
      // The summary ignores slices, so its single round runs with slicing off.
      slice.sliced = st.which != 0;
      slice.from = st.position;
      // The position moves on before the rows are written, so a return below resumes at the next
      // slice and repeats nothing.
      slice.to = ++st.position;
      sheetRows(st.which, slice, writer);
      // Checked between slices, so a payment with many rows can send several pieces in one step.
      // Rows still in the buffer wait there for the next call.
      if (writer.pieces() > before) return true;
    }
    // Also reached directly when a sheet has no slices, as with no payments, or when the last
    // slice ended the previous step; the part then gets its closing markup, and in the first case
    // holds just the header row.
    writer.finish();
    st.writer.reset();
    ++st.which;
    st.position = 0;
    // After the last sheet the loop ends without returning, so completion is reported in the same
    // call.
    if (st.which < kSheets) return true;
  }
  sink.progress(1.0);
  return false;
}

}  // namespace quorvial::exports
