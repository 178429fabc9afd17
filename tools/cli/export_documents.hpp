#pragma once
// The document kinds of `export`: the monthly report, the appeal letter of
// one queue item (PDF or word-processor document) and one claim's extract.
// A wrong item or claim throws std::invalid_argument.
#include "tools/cli/export.hpp"

namespace quorvial::cli {

ExportOutput monthlyReportExport(const ExportContext& c);
ExportOutput appealPdfExport(const ExportContext& c);
ExportOutput appealDocxExport(const ExportContext& c);
ExportOutput claimExtractExport(const ExportContext& c);

}  // namespace quorvial::cli
