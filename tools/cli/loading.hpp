#pragma once
// The files and settings named on the command line, read the way the page
// reads drops of them: the same sniffing, file-id numbering and file cap.
// Files that cannot be used are reported on standard error and left out.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/engine/workspace.hpp"
#include "core/readers/ack.hpp"
#include "core/readers/dispatch.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::cli {

struct Loaded {
  std::vector<readers::RemitFile> remits;
  std::vector<readers::SubmissionFile> submissions;
  std::vector<readers::AckFile> acks;
};

bool isIsoDate(const std::string& s);

// Every file named, in order, as consecutive drops of at most 200 files
// (each one parse request, zip archives expanded) read through the
// dispatcher with one file-id counter, each record handed to `use`. Archives
// and members that cannot be opened, and the members of a drop beyond its
// cap, are reported on standard error.
void readInputs(const std::vector<std::string>& paths,
                const std::function<void(const std::string&, readers::ReadRecord&)>& use);

// The files read as readInputs reads them, claim CSV exports mapped
// automatically.
Loaded loadFiles(const std::vector<std::string>& paths);

// The analysis settings of a JSON file (an empty path gives the defaults)
// for the given day; throws std::invalid_argument when the file is not a JSON
// object.
engine::AnalysisOptions readAnalysisOptions(const std::string& settingsPath,
                                            const std::string& today);

// The active workspace of a settings file: its "workspace" entry in the
// stored form (name, TIN, item decisions), brought into shape as a restore
// does; the default workspace when there is none. Throws like
// readAnalysisOptions.
engine::Workspace readWorkspace(const std::string& settingsPath);

}  // namespace quorvial::cli
