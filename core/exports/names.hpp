#pragma once
// The names exports are saved under. `utcDate` is the current UTC date
// (YYYY-MM-DD). With masking on, "_redacted" marks the files that carry
// tokens in place of identifiers; the calendar's name never changes.
#include <string>
#include <string_view>

namespace quorvial::exports {

std::string workbookFileName(bool masked, std::string_view utcDate);  // quorvial_2026-03-01.xlsx
std::string linesCsvFileName(bool masked,
                             std::string_view utcDate);   // quorvial_lines_2026-03-01.csv
std::string deadlinesFileName(std::string_view utcDate);  // quorvial_deadlines_2026-03-01.ics

// A layout name in lower case, every run of characters other than a–z and
// 0–9 made one underscore, none at either end; "export" when nothing is left.
std::string layoutSlug(std::string_view layoutName);
std::string layoutCsvFileName(std::string_view layoutName, bool masked, std::string_view utcDate);

}  // namespace quorvial::exports
