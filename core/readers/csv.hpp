#pragma once
// Delimiter-separated text into rows of cells, cells exactly as written.
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::readers {

using CsvRows = std::vector<std::vector<std::string>>;

// One of ',', '\t', ';', '|': the most frequent on the first line, ties in
// that order, ',' when none occurs.
char sniffDelimiter(std::string_view text);
CsvRows parseCsv(std::string_view text);
// The same, noting in `warnings` what the user should know about the text:
// a quotation mark that is never closed (the rest of the file is then one
// cell), with the row where it opened (rows counted from 1, blank rows not
// counted).
CsvRows parseCsv(std::string_view text, std::vector<std::string>& warnings);

}  // namespace quorvial::readers
