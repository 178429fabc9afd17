#pragma once
// A small PDF 1.4 writer: text laid out top to bottom on US Letter pages in
// the three standard Type 1 fonts (never embedded), page breaks of its own, a
// footer with page numbers on every page, and an exact cross-reference table.
// Everything is folded to printable ASCII first, so one character is one byte.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::exports {

// Printable ASCII only: typographic quotes, dashes, arrows and a few symbols
// get their ASCII stand-ins; every other character (line breaks and tabs
// included) becomes one space per code point.
std::string pdfAscii(std::string_view text);

// Lines of at most `width` characters, filled greedily word by word; the
// text's own line breaks are kept (an empty or blank line stays empty), and a
// word longer than the width stands alone, whole.
std::vector<std::string> wrapText(std::string_view text, int width);

struct ParagraphOptions {
  double size = 10;
  bool mono = false;            // Courier instead of Helvetica
  bool muted = false;           // the grey text colour
  std::optional<int> maxChars;  // default: as many as fit the content width
};

inline ParagraphOptions textSize(double size) {
  ParagraphOptions options;
  options.size = size;
  return options;
}

inline ParagraphOptions mutedText(double size) {
  ParagraphOptions options = textSize(size);
  options.muted = true;
  return options;
}

enum class Align { automatic, left, right };

class PdfDoc {
 public:
  static constexpr double kPageWidth = 612;
  static constexpr double kPageHeight = 792;
  static constexpr double kMargin = 48;
  static constexpr double kContentWidth = 516;
  static constexpr double kTop = 744;

  PdfDoc();

  // Starts a new page when `height` would reach into the bottom margin.
  void ensureSpace(double height);
  void heading(std::string_view text, double size = 16);
  void subheading(std::string_view text, double size = 11);
  void paragraph(std::string_view text, const ParagraphOptions& options = {});
  void hr();
  // Header row on a band, then each row. Text too long for its column wraps
  // onto further lines within the row (a word wider than the column is
  // broken), so nothing is cut; an amount of money is never broken: it is
  // drawn smaller when it would not fit its column whole. Amounts stand at
  // the right of their column, and so does every cell of a column `align`
  // marks right (or whose cells are all amounts); a table continued on a
  // new page repeats its header row there.
  void table(const std::vector<std::string>& header,
             const std::vector<std::vector<std::string>>& rows,
             const std::vector<double>& widths = {}, const std::vector<Align>& align = {});

  std::string toBytes() const;

  double y() const { return y_; }
  const std::vector<std::vector<std::string>>& pages() const { return pages_; }

 private:
  struct Cell;
  struct Row;
  Row layoutRow(const std::vector<std::string>& cells, const std::vector<double>& widths,
                const std::vector<bool>& right, bool header) const;
  void drawRow(const Row& row, bool header);
  std::vector<std::string>& page() { return pages_.back(); }

  std::vector<std::vector<std::string>> pages_;
  double y_ = kTop;
};

}  // namespace quorvial::exports
