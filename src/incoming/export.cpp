/*
 * Turns a header value into a proposed file name, picks the dialog filter from that name's
 * extension, and writes the bytes to the chosen path, showing a message on failure.
 */
#include "src/incoming/export.hpp"

#include <string_view>

#include "src/incoming/files.hpp"
#include "src/incoming/scan.hpp"

namespace quorvial::incoming {
namespace {

struct FilterRow {
  std::string_view extension;
  std::string_view name;
};
// Keys stay lower case: export_filter lowers the extension before comparing, so a capital here
// would never match.
constexpr FilterRow kFilters[] = {
    {"xlsx", "Excel workbook"},
    {"docx", "Word document"},
    {"json", "JSON"},
    {"csv", "CSV"},
    {"pdf", "PDF"},
    {"ics", "Calendar"},
    {"iif", "QuickBooks IIF"},
    {"txt", "Text"},
};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string export_file_name(const std::optional<std::string>& header) {
  if (!header) return kDefaultExportName;
  std::string name;
  for (char c : *header) {
    auto byte = static_cast<unsigned char>(c);
    // One control or non-ASCII byte rejects the whole name, while separators are merely dropped:
    // "a/b:c.csv" gives "abc.csv".
    if ((byte < 0x20 || byte > 0x7E) && byte != '\t') return kDefaultExportName;
    if (c == '/' || c == ':' || c == '\\') continue;
    name.push_back(c);
  }
  // Only printable ASCII and TAB are left, so trimming those is enough.
  std::size_t first = name.find_first_not_of(" \t");
  // Dots are tested after separators are dropped, so "./.x" has become "..x" and is refused too.
  if (first == std::string::npos || name.find("..") != std::string::npos) return kDefaultExportName;
  return name;
}

std::optional<shell::FileFilter> export_filter(const std::string& name) {
  std::string ext = ascii_lower(file_extension(name));
  for (const FilterRow& row : kFilters)
    if (row.extension == ext)
      return shell::FileFilter{std::string(row.name), {std::string(row.extension)}};
  return std::nullopt;
}

void write_export(shell::Dialogs& dialogs, const std::string& path, const std::string& bytes,
                  const std::function<bool()>& abandoned) {
  auto error = write_file(path, bytes, abandoned);
  // Abandonment is told from real errors by its text alone, so write_file must pass
  // kWriteAbandoned on unchanged.
  if (error && *error != kWriteAbandoned)
    dialogs.message("Save failed", "Could not save file: " + *error, shell::MessageKind::Error,
                    {"OK"}, [](std::optional<std::size_t>) {});
}

}  // namespace quorvial::incoming
