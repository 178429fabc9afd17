/*
 * Composes the download names of the exports. Dated names share stamped, while the claim extract
 * and the appeal letter are named by claim number instead. That number is masked first and
 * filtered to file-name characters afterwards, with "claim" standing in when nothing is left.
 */
#include "core/exports/names.hpp"

#include "core/text/unicode.hpp"

namespace quorvial::exports {
namespace {

// Keeps A-Z, a-z, 0-9, "_" and "-" of a number that goes into a file name.
std::string fileNamePart(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-')
      out += c;
  return out;
}

// The stem must bring its own closing underscore, since the date follows directly:
// "quorvial_lines_", "2026-03-01", "_redacted", ".csv".
std::string stamped(std::string_view stem, bool masked, std::string_view utcDate,
                    std::string_view extension) {
  std::string name(stem);
  name += utcDate;
  if (masked) name += "_redacted";
  name += extension;
  return name;
}

}  // namespace

std::string workbookFileName(bool masked, std::string_view utcDate) {
  return stamped("quorvial_", masked, utcDate, ".xlsx");
}

std::string linesCsvFileName(bool masked, std::string_view utcDate) {
  return stamped("quorvial_lines_", masked, utcDate, ".csv");
}

std::string deadlinesFileName(std::string_view utcDate) {
  return stamped("quorvial_deadlines_", false, utcDate, ".ics");
}

std::string layoutSlug(std::string_view layoutName) {
  std::string slug;
  bool gap = false;
  // Lowercased first, because a capital would otherwise count as a gap.
  for (char c : text::toLower(layoutName)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The underscore waits for the next kept character, so runs give one and the ends give none:
      // "Denials - Q1 (new)" becomes "denials_q1_new".
      if (gap && !slug.empty()) slug += '_';
      gap = false;
      slug += c;
    } else {
      gap = true;
    }
  }
  return slug.empty() ? "export" : slug;
}

std::string layoutCsvFileName(std::string_view layoutName, bool masked, std::string_view utcDate) {
  return stamped("quorvial_" + layoutSlug(layoutName) + "_", masked, utcDate, ".csv");
}

std::string monthlyReportFileName(bool masked, std::string_view utcDate) {
  return stamped("quorvial_monthly_report_", masked, utcDate, ".pdf");
}

std::string claimExtractFileName(const readers::RemitClaim& claim, privacy::Redactor& redactor) {
  std::string number = fileNamePart(redactor.token(privacy::TokenKind::pcn, claim.pcn));
  if (number.empty()) number = "claim";
  return "quorvial_eob_" + number + (redactor.enabled() ? "_redacted" : "") + ".pdf";
}

// The extension comes without its dot, which is added here, unlike the ones passed to stamped.
std::string appealLetterFileName(const engine::WorkItem& item, privacy::Redactor& redactor,
                                 std::string_view extension) {
  std::string number = item.pcn.empty() ? "" : fileNamePart(redactor.itemPcn(item));
  if (number.empty()) number = "claim";
  return "quorvial_appeal_" + number + "." + std::string(extension);
}

}  // namespace quorvial::exports
