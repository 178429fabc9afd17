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

}  // namespace quorvial::readers
