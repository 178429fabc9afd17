/*
 * Reads delimited text into rows of cells. The delimiter is sniffed from the first line, then one
 * pass over the bytes tracks whether it is inside quotes. The overload without warnings runs the
 * same parse and discards them.
 */
#include "core/readers/csv.hpp"

#include "core/text/unicode.hpp"

namespace quorvial::readers {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view withoutBom(std::string_view text) {
  return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

}  // namespace

// A tie goes to the earlier candidate, and a line with none gives a comma: one comma and two
// semicolons give a semicolon, two tabs and two semicolons a tab.
char sniffDelimiter(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const char candidates[] = {',', '\t', ';', '|'};
  int counts[4] = {0, 0, 0, 0};
  for (char c : line)
    for (int i = 0; i < 4; ++i)
      if (c == candidates[i]) ++counts[i];
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (counts[i] > counts[best]) best = i;
  return candidates[best];
}

CsvRows parseCsv(std::string_view input) {
  std::vector<std::string> ignored;
  return parseCsv(input, ignored);
}

CsvRows parseCsv(std::string_view input, std::vector<std::string>& warnings) {
  std::string_view text = withoutBom(input);
  std::size_t openedRow = 0;  // the row where the latest quotation mark opened
  const char delimiter = sniffDelimiter(text);
  CsvRows rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;

  auto endCell = [&] {
    row.push_back(std::move(cell));
    cell.clear();
  };
  auto endRow = [&] {
    endCell();
    // One non-blank cell keeps the row, so a line of bare delimiters is dropped. The break must
    // follow the move, which takes away the row being looped over.
    for (const std::string& c : row) {
      if (!text::isBlank(c)) {
        rows.push_back(std::move(row));
        break;
      }
    }
    row.clear();
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
      openedRow = rows.size() + 1;
    } else if (c == delimiter) {
      endCell();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
    } else {
      cell.push_back(c);
    }
  }
  // Ends a last row that has no line break; after a final line break it sees one empty cell and
  // adds nothing.
  endRow();
  if (quoted)
    warnings.push_back("Row " + std::to_string(openedRow) +
                       ": a quotation mark opened in this row is never closed, so the rest of the "
                       "file was read into one cell.");
  return rows;
}

}  // namespace quorvial::readers
