#pragma once
// The exports of the current analysis, as the engine's exportFile command
// answers them: each names the analysis it was asked for, so a file is never
// written from an analysis other than the one on screen.
#include <memory>
#include <string_view>

#include "core/engine/layouts.hpp"
#include "core/exports/workbook.hpp"
#include "core/queries/engine_state.hpp"

namespace quorvial::queries {

// The workbook's package parts in their order (the page zips them).
ExportedFile exportWorkbook(EngineState& state, int analysisId, std::string_view nowIso);
// The same workbook's parts handed to `sink` as they are written; the answer
// has the file's name and type and no bytes.
ExportedFile streamWorkbook(EngineState& state, int analysisId, std::string_view nowIso,
                            exports::PartSink& sink);

// The same workbook written a step at a time: the file's name and type, and
// the writer, which reads the state's scope, analysis and Redactor until it
// ends (nothing may change them meanwhile).
struct SteppedWorkbook {
  ExportedFile file;
  std::unique_ptr<exports::WorkbookWriter> writer;
};
SteppedWorkbook beginWorkbook(EngineState& state, int analysisId, std::string_view nowIso);
ExportedFile exportLinesCsv(EngineState& state, int analysisId, std::string_view nowIso);
ExportedFile exportDeadlines(EngineState& state, int analysisId, std::string_view nowIso,
                             const ItemStates& states);
ExportedFile exportLayoutCsv(EngineState& state, int analysisId, const engine::ExportLayout& layout,
                             std::string_view nowIso);

// The monthly report over the active workspace's decisions (`states`).
ExportedFile exportMonthlyReport(EngineState& state, int analysisId, std::string_view nowIso,
                                 std::string_view workspaceName, std::string_view tin,
                                 const ItemStates& states);
// The appeal letter of the queue item whose `workItemKey` is `itemKey`, as
// PDF or as the word-processor document's parts.
ExportedFile exportAppealPdf(EngineState& state, int analysisId, std::string_view nowIso,
                             std::string_view itemKey, std::string_view workspaceName,
                             std::string_view tin);
ExportedFile exportAppealDocx(EngineState& state, int analysisId, std::string_view nowIso,
                              std::string_view itemKey, std::string_view workspaceName,
                              std::string_view tin);
// One remitted claim (by its id) with its payment header.
ExportedFile exportClaimExtract(EngineState& state, int analysisId, std::string_view nowIso,
                                std::string_view claimId);

}  // namespace quorvial::queries
