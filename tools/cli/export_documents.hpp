#pragma once
// The document kinds of `export`: the monthly report, the appeal letter of
// one queue item (PDF or word-processor document) and one claim's extract.
#include "tools/cli/export.hpp"

namespace quorvial::cli {

ExportFile exportMonthlyReport(ExportInputs& in);
ExportFile exportAppealPdf(ExportInputs& in);
ExportFile exportAppealDocx(ExportInputs& in);
ExportFile exportClaimExtract(ExportInputs& in);

}  // namespace quorvial::cli
