/*
 * Lays text out from the top of a page downwards and writes the result as the bytes of a PDF. The
 * drawing methods append finished drawing operators to the last entry of pages_ and lower y_, the
 * baseline where the next piece goes. Page breaks come from ensureSpace, so it has to run before
 * the operators it makes room for are added. A table is measured in full by layoutRow before
 * drawRow puts down its first row. toBytes then reads pages_ without changing it, adds the footers
 * and numbers the objects.
 */
#include "core/exports/pdf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/money/money.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::exports {

namespace {

// Each colour is red, green and blue from 0 to 1, kept as text because it goes straight in front
// of an "rg" operator.
constexpr const char* kHeadingColour = "0.06 0.09 0.16";
constexpr const char* kSubheadingColour = "0.04 0.36 0.68";
constexpr const char* kTextColour = "0.10 0.12 0.18";
constexpr const char* kMutedColour = "0.35 0.40 0.48";
constexpr const char* kFooterColour = "0.45 0.50 0.56";
constexpr double kTableTextSize = 8.5;
constexpr double kDefaultCellWidth = 80;
constexpr double kSmallestTableTextSize = 4;
constexpr double kCellPadding = 4;      // between a column's edge and its text
constexpr double kRowHeight = 16;       // a row of one line
constexpr double kCellLineStep = 10.5;  // each further line of a row
// Room for a one-line table header (16) and a one-line first row (16 + 4), which is what table()
// asks for before it draws.
constexpr double kKeepWithSubheading = 36;

// Advance widths (thousandths of the font size) of the printable ASCII
// characters, space to tilde, in the standard encoding.
constexpr short kHelvetica[95] = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 222, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
// Indexed like the regular widths, by character minus 32. Text measured with this table has to be
// drawn in F2, or flush-right text misses its edge.
constexpr short kHelveticaBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 278, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 278, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// Coordinates keep exactly one decimal (744.0). Every y the layout produces
// is a multiple of a half point; only the x of text set flush right falls
// between, and a tenth of a point is finer than anyone can see.
std::string oneDecimal(double value) {
  // Works in whole tenths, with the sign written apart: -0.5 becomes -5 tenths, whose whole part
  // is 0 and would lose the minus. A value that rounds to zero gets no sign.
  long long tenths = std::llround(value * 10);
  std::string out = tenths < 0 ? "-" : "";
  long long magnitude = tenths < 0 ? -tenths : tenths;
  out += std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
  return out;
}

std::string shortest(double value) {
  return money::numberToScriptText(value);
}

std::string escapePdfText(std::string_view folded) {
  std::string out;
  out.reserve(folded.size() + 8);
  for (char c : folded) {
    // Parentheses delimit a PDF string and the backslash is its escape character, so each of the
    // three needs a backslash in front.
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c;
  }
  return out;
}

// `x` comes as text because most callers pass the fixed left margin. The text is folded before it
// is escaped; folding it a second time changes nothing, so lines that are already ASCII may be
// passed too.
std::string textOp(const char* font, double size, const char* colour, const std::string& x,
                   double y, std::string_view text) {
  return std::string("BT /") + font + " " + shortest(size) + " Tf " + colour + " rg " + x + " " +
         oneDecimal(y) + " Td (" + escapePdfText(pdfAscii(text)) + ") Tj ET";
}

// Width in thousandths of the size; the text is printable ASCII already.
long long textUnits(std::string_view folded, bool bold) {
  // The widths are looked up, not estimated: "$1,500.00" in the regular face is seven characters
  // of 556 and two of 278, 4448 units, or 37.8 points at size 8.5.
  const short* widths = bold ? kHelveticaBold : kHelvetica;
  long long units = 0;
  for (char c : folded)
    if (c >= 32 && c <= 126) units += widths[c - 32];
  return units;
}

// The whole text is one amount of money: "$1,500.00", "$-2.50".
bool isAmount(std::string_view text) {
  std::size_t i = 1;
  if (text.empty() || text[0] != '$') return false;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ',')) ++i;
  // At least one digit must follow the sign, and a comma can't come first. Where later commas
  // stand is not checked.
  if (i == digits || text[digits] == ',') return false;
  if (i < text.size() && text[i] == '.') {
    const std::size_t cents = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == cents) return false;
  }
  return i == text.size();
}

// The word holds an amount of money ("($1,234.00)"), which is never broken.
bool holdsAmount(std::string_view word) {
  // Looser than isAmount: the amount may have other characters around it. A dollar sign counts
  // only with a digit next, or a minus and then a digit, so "$-" alone does not.
  for (std::size_t i = 0; i + 1 < word.size(); ++i) {
    if (word[i] != '$') continue;
    const char next = word[i + 1] == '-' && i + 2 < word.size() ? word[i + 2] : word[i + 1];
    if (next >= '0' && next <= '9') return true;
  }
  return false;
}

double textWidth(std::string_view folded, bool bold, double size) {
  return static_cast<double>(textUnits(folded, bold)) * size / 1000;
}

// The views point into `folded`, which must outlive them. Runs of spaces give no empty words, and
// a space is the only separator needed because folding has already turned tabs and line breaks
// into spaces.
std::vector<std::string_view> wordsOf(std::string_view folded) {
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < folded.size();) {
    while (i < folded.size() && folded[i] == ' ') ++i;
    if (i >= folded.size()) break;
    std::size_t j = folded.find(' ', i);
    if (j == std::string_view::npos) j = folded.size();
    words.push_back(folded.substr(i, j - i));
    i = j;
  }
  return words;
}

// The lines of a cell's text in `room` points, filled greedily word by word;
// a word wider than the room is broken where it runs out, except one that
// holds an amount of money, which stands whole on its line.
std::vector<std::string> cellLines(std::string_view folded, double room, bool bold, double size) {
  std::vector<std::string> lines;
  std::string current;
  for (std::string_view word : wordsOf(folded)) {
    if (!current.empty()) {
      // The joined line is measured whole, with its space, so a line is accepted exactly when its
      // drawn width is within the room.
      const std::string joined = current + " " + std::string(word);
      if (textWidth(joined, bold, size) <= room) {
        current = joined;
        continue;
      }
      lines.push_back(std::move(current));
      // The string was just moved from, so it is cleared to give it a known state before it is
      // used again.
      current.clear();
    }
    if (!holdsAmount(word)) {
      while (word.size() > 1 && textWidth(word, bold, size) > room) {
        // One character is taken even if it is too wide, so the loop ends however narrow the room.
        // With ten "A"s of 5.67 points and 20 points of room, three fit each time: AAA, AAA, AAA,
        // and the last A stays in `current`, where the next word may join it.
        std::size_t fits = 1;
        while (fits + 1 < word.size() && textWidth(word.substr(0, fits + 1), bold, size) <= room)
          ++fits;
        lines.emplace_back(word.substr(0, fits));
        word.remove_prefix(fits);
      }
    }
    current.assign(word);
  }
  // Text without words still gives one empty line, so a cell has at least one line and its row a
  // height.
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

void appendAscii(std::string& out, char32_t cp) {
  switch (cp) {
    case 0x2018:
    case 0x2019:
      out += '\'';
      return;
    case 0x201C:
    case 0x201D:
      out += '"';
      return;
    case 0x2013:
    case 0x2014:
      out += '-';
      return;
    case 0x2192:
      out += "->";
      return;
    case 0x2264:
      out += "<=";
      return;
    case 0x2265:
      out += ">=";
      return;
    case 0x00D7:
      out += 'x';
      return;
    case 0x2713:
      out += "OK";
      return;
    case 0x2022:
      out += '*';
      return;
    case 0x03A3:
      out += "Sum ";
      return;
    default:
      out += (cp >= 0x20 && cp <= 0x7E) ? static_cast<char>(cp) : ' ';
  }
}

}  // namespace

std::string pdfAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // Read as unsigned because char may be signed, and a byte above 0x7F would then be negative
    // and pass for ASCII.
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      out += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : ' ';
      ++pos;
      continue;
    }
    // decodeAt has to move `pos` past the character; nothing else in this branch does, and the
    // loop would not end.
    appendAscii(out, text::decodeAt(text, pos));
  }
  return out;
}

// Counts characters, not points. Text that is empty gives one empty line, and a line break at the
// very end gives an empty last line: "a\n" becomes "a" and "".
std::vector<std::string> wrapText(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    std::string_view line =
        text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (text::isBlank(line)) {
      lines.emplace_back();
    } else {
      const std::string folded = pdfAscii(line);
      std::string current;
      // A line that isn't blank can still fold to nothing but spaces, as "é" does. It then has no
      // words and is kept as an empty line.
      bool any = false;
      for (std::size_t i = 0; i < folded.size();) {
        while (i < folded.size() && folded[i] == ' ') ++i;
        if (i >= folded.size()) break;
        std::size_t j = folded.find(' ', i);
        if (j == std::string::npos) j = folded.size();
        std::string_view word(folded.data() + i, j - i);
        // Compared as signed numbers, so a negative width is not turned into a huge one. With
        // width 5, "aa bb" fits (2 + 1 + 2) and a following "cc" starts a new line.
        if (current.empty() || static_cast<long long>(current.size() + 1 + word.size()) <= width) {
          if (!current.empty()) current += ' ';
          current += word;
        } else {
          lines.push_back(std::move(current));
          current.assign(word);
        }
        any = true;
        i = j;
      }
      if (any)
        lines.push_back(std::move(current));
      else
        lines.emplace_back();
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

PdfDoc::PdfDoc() {
  // page() takes the last page, so there must be one from the start; a document with nothing drawn
  // also gets its page this way.
  pages_.emplace_back();
}

void PdfDoc::ensureSpace(double height) {
  // y grows upwards in a PDF, so going down subtracts. Landing exactly on the margin still fits:
  // at y 60 a height of 12 stays on the page.
  if (y_ - height < kMargin) {
    pages_.emplace_back();
    y_ = kTop;
  }
}

void PdfDoc::heading(std::string_view text, double size) {
  // Asks for a little more than the step below it: at size 16 it needs 30 points free and moves
  // down 24.
  ensureSpace(size + 14);
  page().push_back(textOp("F2", size, kHeadingColour, "48", y_, text));
  y_ -= size + 8;
}

void PdfDoc::subheading(std::string_view text, double size) {
  // With room for what it heads (a table's header and first row), so that it
  // never stands alone at the foot of a page.
  ensureSpace(size + 12 + kKeepWithSubheading);
  y_ -= 4;
  page().push_back(textOp("F2", size, kSubheadingColour, "48", y_, text));
  y_ -= size + 6;
}

void PdfDoc::paragraph(std::string_view text, const ParagraphOptions& options) {
  const double size = options.size;
  // Counts 0.52 of the size for each character rather than measuring: at size 10 that is 516 /
  // 5.2, so 99 characters.
  const int maxChars = options.maxChars
                           ? *options.maxChars
                           : static_cast<int>(std::floor(kContentWidth / (size * 0.52)));
  const double lineHeight = size + 4;
  const char* font = options.mono ? "F3" : "F1";
  const char* colour = options.muted ? kMutedColour : kTextColour;
  for (const std::string& line : wrapText(text, maxChars)) {
    // Asked line by line, so a long paragraph runs on over a page break. An empty line draws
    // nothing but still takes its height.
    ensureSpace(lineHeight);
    if (!line.empty()) page().push_back(textOp(font, size, colour, "48", y_, line));
    y_ -= lineHeight;
  }
  y_ -= 4;
}

void PdfDoc::hr() {
  ensureSpace(12);
  page().push_back("0.85 0.88 0.92 RG 0.7 w 48 " + oneDecimal(y_ + 2) + " m 564.0 " +
                   oneDecimal(y_ + 2) + " l S");
  y_ -= 10;
}

struct PdfDoc::Cell {
  std::vector<std::string> lines;
  double size = kTableTextSize;
  double left = 0;   // where the column starts
  double width = 0;  // of the column
  bool right = false;
};

// `lines` is the line count of the tallest cell and never below 1, which keeps the unsigned
// subtraction in extra() from wrapping. A row of three lines has 21 points extra, a height of 37
// and needs 41.
struct PdfDoc::Row {
  std::vector<Cell> cells;
  std::size_t lines = 1;

  // The lines below the first widen the row, its band and the space it needs.
  double extra() const { return static_cast<double>(lines - 1) * kCellLineStep; }
  double height() const { return kRowHeight + extra(); }
  double needs() const { return height() + 4; }
};

// Measures without drawing, so table() knows the heights before it chooses a page. `header` picks
// the bold widths here and the bold font in drawRow, and must be the same in both.
PdfDoc::Row PdfDoc::layoutRow(const std::vector<std::string>& cells,
                              const std::vector<double>& widths, const std::vector<bool>& right,
                              bool header) const {
  Row row;
  double left = kMargin;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Cell cell;
    cell.left = left;
    cell.width = i < widths.size() ? widths[i] : kDefaultCellWidth;
    left += cell.width;
    const std::string folded = pdfAscii(cells[i]);
    const double room = std::max(1.0, cell.width - 2 * kCellPadding);
    // An amount wider than its column is drawn smaller, never broken or cut.
    for (std::string_view word : wordsOf(folded)) {
      // The size has to be settled before the text is split into lines, and it holds for the whole
      // cell. With several amounts, the one that needs the smallest size decides.
      if (!holdsAmount(word)) continue;
      // "$1,500.00" is 4448 units wide. In a column of 40 points the room is 32, and 32000 / 4448
      // = 7.19 is rounded down to 7.1 so that it still fits. The size stops at 4, however wide the
      // amount.
      const double units = static_cast<double>(textUnits(word, header));
      if (units * cell.size / 1000 > room)
        cell.size = std::max(kSmallestTableTextSize, std::floor(room * 1000 / units * 10) / 10);
    }
    cell.lines = cellLines(folded, room, header, cell.size);
    // A cell that is one amount goes right on its own account, whatever its column is set to.
    cell.right = (i < right.size() && right[i]) || isAmount(folded);
    row.lines = std::max(row.lines, cell.lines.size());
    row.cells.push_back(std::move(cell));
  }
  return row;
}

void PdfDoc::drawRow(const Row& row, bool header) {
  // For a two-line row at y 700 the lower edge is 685.5, the band reaches up to 712, and the
  // baselines are 700 and 689.5. The next row starts at 673.5, so its top, 12 points higher, meets
  // this edge.
  const double bottom = y_ - 4 - row.extra();
  if (header)
    page().push_back("0.94 0.96 0.98 rg 48 " + oneDecimal(bottom) + " 516 " +
                     shortest(row.height()) + " re f");
  const char* font = header ? "F2" : "F1";
  for (const Cell& cell : row.cells) {
    double baseline = y_;
    for (const std::string& line : cell.lines) {
      double x = cell.left + kCellPadding;
      if (cell.right) {
        // Flush right; text wider than its column keeps to its left edge.
        const double ends = cell.left + cell.width - kCellPadding;
        // In a column from 48 to 128 the text ends at 124, so an amount 37.8 points wide starts at
        // 86.2.
        x = std::max(x, ends - textWidth(line, header, cell.size));
      }
      page().push_back(textOp(font, cell.size, kTextColour, oneDecimal(x), baseline, line));
      baseline -= kCellLineStep;
    }
  }
  page().push_back("0.88 0.90 0.93 RG 0.4 w 48 " + oneDecimal(bottom) + " m 564.0 " +
                   oneDecimal(bottom) + " l S");
  y_ -= row.height();
}

void PdfDoc::table(const std::vector<std::string>& header,
                   const std::vector<std::vector<std::string>>& rows,
                   const std::vector<double>& widths, const std::vector<Align>& align) {
  // Without widths the content width is shared evenly by the header's columns, 129 points each for
  // four. Given widths are used as they are, and a column beyond them gets the default width in
  // layoutRow.
  std::vector<double> used = widths;
  if (used.empty() && !header.empty())
    used.assign(header.size(), kContentWidth / static_cast<double>(header.size()));
  // A column is flush right when asked, or when it holds amounts and nothing
  // else but dashes for absent ones.
  std::size_t columns = header.size();
  for (const auto& row : rows) columns = std::max(columns, row.size());
  std::vector<bool> right(columns, false);
  for (std::size_t i = 0; i < columns; ++i) {
    const Align asked = i < align.size() ? align[i] : Align::automatic;
    if (asked != Align::automatic) {
      right[i] = asked == Align::right;
      continue;
    }
    // Blank cells and lone dashes don't decide anything, and a long dash folds to "-" first. A
    // column of dashes alone therefore stays left.
    bool amounts = false;
    bool others = false;
    for (const auto& row : rows) {
      if (i >= row.size()) continue;
      const std::string folded = pdfAscii(row[i]);
      if (isAmount(folded))
        amounts = true;
      else if (!text::isBlank(folded) && folded != "-")
        others = true;
    }
    right[i] = amounts && !others;
  }

  const Row head = layoutRow(header, used, right, true);
  // All rows are laid out before the header is drawn, because the header's page depends on the
  // height of the first row.
  std::vector<Row> body;
  body.reserve(rows.size());
  for (const auto& cells : rows) body.push_back(layoutRow(cells, used, right, false));
  // The header never stands alone at the foot of a page.
  ensureSpace(head.height() + (body.empty() ? 4 : body.front().needs()));
  drawRow(head, true);
  for (const Row& row : body) {
    // ensureSpace doesn't report a page break, so a changed page count is what shows that the
    // header must be repeated.
    const std::size_t before = pages_.size();
    ensureSpace(row.needs());
    if (pages_.size() != before) drawRow(head, true);
    drawRow(row, false);
  }
  y_ -= 8;
}

std::string PdfDoc::toBytes() const {
  const std::size_t pageCount = pages_.size();
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // The cross-reference table takes `offsets` in order, so objects must be written in the order of
  // their numbers, from 1 without gaps. The offset is noted before the object is appended.
  auto object = [&](std::size_t number, const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t k = 0; k < pageCount; ++k) {
    if (k) kids += ' ';
    // Page k is object 6 + 2k and its content 7 + 2k, after the catalog, the page tree and three
    // fonts. Two pages are listed as "6 0 R 8 0 R".
    kids += std::to_string(6 + 2 * k) + " 0 R";
  }
  object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
  object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
  object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  for (std::size_t k = 0; k < pageCount; ++k) {
    object(6 + 2 * k,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
           "/F2 4 0 R "
           "/F3 5 0 R >> >> /Contents " +
               std::to_string(7 + 2 * k) + " 0 R >>");
    std::string content;
    for (const std::string& op : pages_[k]) {
      content += op;
      content += '\n';
    }
    // The footer is added here because the total number of pages is known only now. It stands at y
    // 26, below the bottom margin of 48.
    content += "BT /F1 8 " + std::string("Tf ") + kFooterColour +
               " rg 48 26 Td (Generated locally by Quorvial - 0 bytes uploaded | Page " +
               std::to_string(k + 1) + " of " + std::to_string(pageCount) + ") Tj ET";
    // The length covers the content alone; the line break before "endstream" is not part of it.
    object(7 + 2 * k, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
  }
  // Taken before the table is appended, because startxref must give the position of the word
  // "xref" itself.
  const std::size_t xref = out.size();
  const std::size_t count = offsets.size();
  // Object 0 is the fixed free entry, so the table has one entry more than there are objects: 10
  // for two pages.
  out += "xref\n0 " + std::to_string(count + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    // An entry must be exactly 20 bytes, which is why there is a space before the line break.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(count + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace quorvial::exports
