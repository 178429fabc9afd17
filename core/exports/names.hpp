#pragma once
// The names exports are saved under. `utcDate` is the current UTC date
// (YYYY-MM-DD). With masking on, "_redacted" marks the files that carry
// tokens in place of identifiers; the calendar's name never changes.
#include <string>
#include <string_view>

#include "core/engine/records.hpp"
#include "core/privacy/redactor.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::exports {

std::string workbookFileName(bool masked, std::string_view utcDate);  // quorvial_2026-03-01.xlsx
std::string linesCsvFileName(bool masked,
                             std::string_view utcDate);   // quorvial_lines_2026-03-01.csv
std::string deadlinesFileName(std::string_view utcDate);  // quorvial_deadlines_2026-03-01.ics

// A layout name in lower case, every run of characters other than a–z and
// 0–9 made one underscore, none at either end; "export" when nothing is left.
std::string layoutSlug(std::string_view layoutName);
std::string layoutCsvFileName(std::string_view layoutName, bool masked, std::string_view utcDate);

// quorvial_monthly_report_2026-03-01.pdf
std::string monthlyReportFileName(bool masked, std::string_view utcDate);
// The claim's number as the views show it (its PCN token), only A-Z, a-z,
// 0-9, "_" and "-" kept, "claim" when nothing is left:
// quorvial_eob_PCN-3_redacted.pdf.
std::string claimExtractFileName(const readers::RemitClaim& claim, privacy::Redactor& redactor);
// quorvial_appeal_PCN-3.pdf or .docx (`extension` without its dot); never
// marked redacted: with masking on the letter itself carries the tokens.
std::string appealLetterFileName(const engine::WorkItem& item, privacy::Redactor& redactor,
                                 std::string_view extension);

}  // namespace quorvial::exports
