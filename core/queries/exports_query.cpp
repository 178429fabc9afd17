/*
 * Answers each export request by looking up the analysis by its id, then handing it to a builder
 * in the exports namespace and wrapping the outcome as a named, typed file. The lookup comes first
 * in each path, so a request for a replaced analysis fails before any content is built. CSV,
 * calendar and PDF exports carry their content as one body, while the workbook and the docx letter
 * are made of package parts. Contents go through the state's one Redactor, so the exports share
 * its tokens. A missing scope, queue item or claim ends the request with std::invalid_argument.
 */
#include "core/queries/exports_query.hpp"

#include <stdexcept>

#include "core/exports/appeal_letter.hpp"
#include "core/exports/claim_extract.hpp"
#include "core/exports/csv.hpp"
#include "core/exports/deadlines.hpp"
#include "core/exports/monthly_report.hpp"
#include "core/exports/names.hpp"
#include "core/exports/workbook.hpp"

namespace quorvial::queries {

namespace {

// Turns the state's nullable scope pointer into a reference, so the export functions need no null
// check of their own. The scope is not copied: the reference is to the object the state handed
// out.
const privacy::WorkspaceScope& scopeOf(EngineState& state) {
  const privacy::WorkspaceScope* scope = state.scope();
  if (scope == nullptr) throw std::invalid_argument("Nothing is loaded to export.");
  return *scope;
}

// Takes the first ten characters, which is the YYYY-MM-DD part of an ISO timestamp. Shorter text
// comes back whole, since substr from position 0 does not throw. The result is a view into the
// caller's text and must not outlive it.
std::string_view dateOf(std::string_view nowIso) {
  return nowIso.substr(0, 10);
}

// Finds the item by working out each item's key again and comparing, so the first match in
// analysis order wins. The key comes from the caller and may name an item the analysis does not
// hold, which is why running off the end throws. The scope is asked for only after a match, so an
// unknown key is reported before an empty scope.
exports::AppealContext appealContextOf(EngineState& state, int analysisId, std::string_view itemKey,
                                       std::string_view workspaceName, std::string_view tin) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  for (const engine::WorkItem& item : analysis.items)
    if (engine::workItemKey(item) == itemKey)
      return exports::appealContext(scopeOf(state), item, std::string(workspaceName),
                                    std::string(tin));
  throw std::invalid_argument("That item is no longer in the recovery queue.");
}

}  // namespace

// Runs the streaming export with a sink that collects the parts, so both forms share one path. The
// parts are moved out only after the stream has returned, because the sink fills during that call.
ExportedFile exportWorkbook(EngineState& state, int analysisId, std::string_view nowIso) {
  exports::CollectedParts collected;
  ExportedFile file = streamWorkbook(state, analysisId, nowIso, collected);
  file.parts = std::move(collected.parts);
  return file;
}

// The analysis and scope are resolved before writeWorkbook starts, so neither of those failures
// can leave a half-filled sink behind.
ExportedFile streamWorkbook(EngineState& state, int analysisId, std::string_view nowIso,
                            exports::PartSink& sink) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  privacy::Redactor& redactor = state.redactor();
  ExportedFile file;
  file.name = exports::workbookFileName(redactor.enabled(), dateOf(nowIso));
  file.mediaType = std::string(exports::kWorkbookMediaType);
  exports::writeWorkbook(scopeOf(state), analysis, redactor, nowIso, sink);
  return file;
}

// Sets up the same name and type as streamWorkbook but returns the writer for the caller to drive.
// Failed lookups throw here, before the caller holds a writer.
SteppedWorkbook beginWorkbook(EngineState& state, int analysisId, std::string_view nowIso) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  privacy::Redactor& redactor = state.redactor();
  SteppedWorkbook stepped;
  stepped.file.name = exports::workbookFileName(redactor.enabled(), dateOf(nowIso));
  stepped.file.mediaType = std::string(exports::kWorkbookMediaType);
  stepped.writer =
      std::make_unique<exports::WorkbookWriter>(scopeOf(state), analysis, redactor, nowIso);
  return stepped;
}

ExportedFile exportLinesCsv(EngineState& state, int analysisId, std::string_view nowIso) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  privacy::Redactor& redactor = state.redactor();
  // The braces fill the file by position, and the last empty pair leaves the parts empty because
  // the CSV is a single body.
  return {exports::linesCsvFileName(redactor.enabled(), dateOf(nowIso)),
          "text/csv;charset=utf-8",
          exports::buildLinesCsv(scopeOf(state), analysis, redactor),
          {}};
}

// Works from the items and their states alone, so unlike the other exports it never asks for the
// scope. The file name takes just the day, with no masking flag, while the contents still go
// through the Redactor.
ExportedFile exportDeadlines(EngineState& state, int analysisId, std::string_view nowIso,
                             const ItemStates& states) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  return {exports::deadlinesFileName(dateOf(nowIso)),
          "text/calendar",
          exports::buildDeadlinesIcs(analysis.items, states, state.redactor(), nowIso),
          {}};
}

ExportedFile exportLayoutCsv(EngineState& state, int analysisId, const engine::ExportLayout& layout,
                             std::string_view nowIso) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  privacy::Redactor& redactor = state.redactor();
  return {exports::layoutCsvFileName(layout.name, redactor.enabled(), dateOf(nowIso)),
          "text/csv;charset=utf-8",
          exports::buildLayoutCsv(layout, scopeOf(state), analysis, redactor),
          {}};
}

ExportedFile exportMonthlyReport(EngineState& state, int analysisId, std::string_view nowIso,
                                 std::string_view workspaceName, std::string_view tin,
                                 const ItemStates& states) {
  const engine::AnalysisResult& analysis = state.analysis(analysisId);
  privacy::Redactor& redactor = state.redactor();
  // The name and the report body get the same ten-character day, so the two agree.
  return {exports::monthlyReportFileName(redactor.enabled(), dateOf(nowIso)),
          "application/pdf",
          exports::buildMonthlyReport(workspaceName, tin, scopeOf(state), analysis, states,
                                      redactor, dateOf(nowIso)),
          {}};
}

ExportedFile exportAppealPdf(EngineState& state, int analysisId, std::string_view nowIso,
                             std::string_view itemKey, std::string_view workspaceName,
                             std::string_view tin) {
  const exports::AppealContext context =
      appealContextOf(state, analysisId, itemKey, workspaceName, tin);
  privacy::Redactor& redactor = state.redactor();
  // The letter is built before the file name, as in the docx form. Both calls use the Redactor, so
  // keeping one order means it meets the values in the same sequence for either format.
  std::string bytes = exports::appealLetterPdf(context, redactor, dateOf(nowIso));
  return {exports::appealLetterFileName(context.item, redactor, "pdf"),
          "application/pdf",
          std::move(bytes),
          {}};
}

ExportedFile exportAppealDocx(EngineState& state, int analysisId, std::string_view nowIso,
                              std::string_view itemKey, std::string_view workspaceName,
                              std::string_view tin) {
  const exports::AppealContext context =
      appealContextOf(state, analysisId, itemKey, workspaceName, tin);
  privacy::Redactor& redactor = state.redactor();
  ExportedFile file;
  file.parts = exports::appealLetterDocxParts(context, redactor, dateOf(nowIso));
  file.name = exports::appealLetterFileName(context.item, redactor, "docx");
  file.mediaType = exports::kDocxMediaType;
  return file;
}

ExportedFile exportClaimExtract(EngineState& state, int analysisId, std::string_view nowIso,
                                std::string_view claimId) {
  // Naming the analysis refuses a stale request before anything is looked up.
  state.analysis(analysisId);
  privacy::Redactor& redactor = state.redactor();
  // The search covers only payments in scope, so a claim present in a loaded file but outside the
  // scope ends in the exception below. If an id occurs more than once, the first in scope order is
  // exported.
  for (const privacy::ScopedRemit& scoped : scopeOf(state).remits)
    for (std::size_t p : scoped.payments) {
      // The scope lists positions in the file's payments, not the payments themselves. The payment
      // is kept at hand because the extract needs it beside the claim.
      const readers::Payment& payment = scoped.file->payments[p];
      for (const readers::RemitClaim& claim : payment.claims)
        if (claim.id == claimId)
          return {exports::claimExtractFileName(claim, redactor),
                  "application/pdf",
                  exports::claimExtractPdf(payment, claim, redactor, dateOf(nowIso)),
                  {}};
    }
  throw std::invalid_argument("That claim is not in the loaded remittances.");
}

}  // namespace quorvial::queries
