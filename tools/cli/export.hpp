#pragma once
// quorvial-core export KIND …: one writer's file from the given files, built
// the way the page builds it (files registered, scoped to the workspace's
// TIN, analysed, masked through one shared Redactor seeded with the scope).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/workspace.hpp"
#include "core/storage/resident.hpp"

namespace quorvial::cli {

struct ExportInputs {
  storage::ResidentStore store;
  int scope = 0;
  const engine::AnalysisResult* analysis = nullptr;
  storage::Redactor* redactor = nullptr;
  engine::Workspace workspace;
  std::string today;  // YYYY-MM-DD (UTC)
  std::string now;    // ISO date and time (UTC)
  // The kind's own options (--item, --item-key, --claim, …) by name.
  std::map<std::string, std::string> options;

  const storage::WorkspaceScope& scoped() const { return store.scope(scope); }
};

struct ExportFile {
  std::string name;  // the file name the page would save it under
  std::string bytes;
};

struct ExportKind {
  const char* name;
  const char* options;  // usage text of the kind's own options
  std::vector<std::string> optionNames;
  std::function<ExportFile(ExportInputs&)> run;
};

// Thrown by a kind for a wrong option (a missing or unknown item or claim).
class ExportUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quorvial::cli
