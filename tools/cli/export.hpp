#pragma once
// What every kind of `quorvial-core export` reads, and what it hands back.
#include <map>
#include <string>

#include "core/engine/analysis.hpp"
#include "core/engine/workspace.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"
#include "core/resident/resident.hpp"

namespace quorvial::cli {

// What every writer may read.
struct ExportContext {
  const privacy::WorkspaceScope& scope;
  const engine::AnalysisResult& analysis;
  privacy::Redactor& redactor;
  const resident::ResidentStore& store;
  std::string today;    // the analysis date
  std::string now;      // ISO 8601 UTC with milliseconds and Z
  std::string utcDate;  // the date of `now`
  bool masked = false;
  const engine::Workspace& workspace;          // the active workspace (name, TIN, decisions)
  std::map<std::string, std::string> options;  // the kind's own options
};

struct ExportOutput {
  std::string fileName;
  std::string bytes;
};

}  // namespace quorvial::cli
