#include "core/exports/names.hpp"

#include "core/text/unicode.hpp"

namespace quorvial::exports {
namespace {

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
  for (char c : text::toLower(layoutName)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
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

}  // namespace quorvial::exports
