#include "core/queries/exports_query.hpp"

#include <stdexcept>

#include "core/exports/csv.hpp"
#include "core/exports/deadlines.hpp"
#include "core/exports/names.hpp"
#include "core/exports/workbook.hpp"

namespace quorvial::queries {

namespace {

const storage::WorkspaceScope& scopeOf(EngineState& state) {
  const storage::WorkspaceScope* scope = state.scope();
  if (scope == nullptr) throw std::invalid_argument("Nothing is loaded to export.");
  return *scope;
}

std::string_view dateOf(std::string_view nowIso) { return nowIso.substr(0, 10); }

}  // namespace

ExportedFile exportWorkbook(EngineState& state, int analysisId, std::string_view nowIso) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  storage::Redactor& redactor = state.redactor();
  ExportedFile file;
  file.name = exports::workbookFileName(redactor.enabled(), dateOf(nowIso));
  file.mediaType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  file.parts = exports::buildWorkbook(scopeOf(state), analysis, redactor, nowIso);
  return file;
}

ExportedFile exportLinesCsv(EngineState& state, int analysisId, std::string_view nowIso) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  storage::Redactor& redactor = state.redactor();
  return {exports::linesCsvFileName(redactor.enabled(), dateOf(nowIso)), "text/csv;charset=utf-8",
          exports::buildLinesCsv(scopeOf(state), analysis, redactor), {}};
}

ExportedFile exportDeadlines(EngineState& state, int analysisId, std::string_view nowIso) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  return {exports::deadlinesFileName(dateOf(nowIso)), "text/calendar",
          exports::buildDeadlinesIcs(analysis.items, state.redactor(), nowIso), {}};
}

ExportedFile exportLayoutCsv(EngineState& state, int analysisId, const engine::ExportLayout& layout,
                             std::string_view nowIso) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  storage::Redactor& redactor = state.redactor();
  return {exports::layoutCsvFileName(layout.name, redactor.enabled(), dateOf(nowIso)),
          "text/csv;charset=utf-8",
          exports::buildLayoutCsv(layout, scopeOf(state), analysis, redactor), {}};
}

}  // namespace quorvial::queries
