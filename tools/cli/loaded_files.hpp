#pragma once
// The files named on the command line read the way the page reads a drop of
// them (the same sniffing, file-id numbering and 200-file cap; claim CSV
// exports mapped automatically), and the analysis settings of --settings.
// Files that cannot be used are reported on standard error and left out.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/readers/ack.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::cli {

struct LoadedFiles {
  std::vector<readers::RemitFile> remits;
  std::vector<readers::SubmissionFile> submissions;
  std::vector<readers::AckFile> acks;
};

LoadedFiles loadFiles(const std::vector<std::string>& paths);

// A real calendar date written YYYY-MM-DD.
bool isIsoDate(const std::string& text);

// The JSON object of a settings file ({} without a path), or nothing when
// the file holds something else; a file that cannot be read throws.
std::optional<nlohmann::json> readSettings(const std::string& path);

}  // namespace quorvial::cli
