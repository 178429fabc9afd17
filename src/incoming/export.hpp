#pragma once
// Saving an export where the user chooses: the proposed file name, the save
// dialog's filter, and the write that runs on the dialog's callback thread.
#include <functional>
#include <optional>
#include <string>

#include "src/shell/services.hpp"

namespace quorvial::incoming {

inline constexpr const char* kDefaultExportName = "quorvial_export.bin";

// The name the save dialog proposes for the "x-file-name" header value.
std::string export_file_name(const std::optional<std::string>& header);
// The one filter for the name's lower-cased extension, or none.
std::optional<shell::FileFilter> export_filter(const std::string& name);

// Writes `bytes` to `path`; a failure shows the "Save failed" message. A
// write abandoned because the program is closing leaves no partial file
// and shows nothing.
void write_export(shell::Dialogs& dialogs, const std::string& path, const std::string& bytes,
                  const std::function<bool()>& abandoned = {});

}  // namespace quorvial::incoming
