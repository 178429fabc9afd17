#pragma once
// The analysis as a spreadsheet workbook of six sheets (Office Open XML),
// every part written here as text: inline strings, money as numbers with a
// two-decimal format, a frozen header row and a filter on every sheet.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/analysis.hpp"
#include "core/exports/package.hpp"
#include "core/money/money.hpp"
#include "core/privacy/redactor.hpp"
#include "core/privacy/scope.hpp"

namespace quorvial::exports {

inline constexpr std::string_view kWorkbookMediaType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

struct SheetCell {
  enum class Kind { text, money, number };
  Kind kind = Kind::text;
  std::string text;
  money::Cents cents = 0;
  double number = 0;

  bool operator==(const SheetCell&) const = default;
};

// An absent cell writes nothing: the row has no cell for that column.
using SheetRow = std::vector<std::optional<SheetCell>>;

SheetCell textCell(std::string text);
std::optional<SheetCell> moneyCell(std::optional<money::Cents> cents);
std::optional<SheetCell> numberCell(std::optional<double> number);

struct SheetSpec {
  std::string name;
  std::vector<std::string> header;            // fixes the column count
  std::optional<std::vector<double>> widths;  // character units; absent = from the headers
  std::vector<SheetRow> rows;
};

// Text for XML content and attributes: & < > and the double quote escaped,
// characters XML cannot hold removed (C0 controls other than tab, line feed
// and carriage return; U+FFFE, U+FFFF), malformed UTF-8 replaced by U+FFFD.
std::string xmlEscape(std::string_view text);
void appendXmlEscaped(std::string& out, std::string_view text);

// 0 → A, 25 → Z, 26 → AA, 52 → BA.
std::string columnLetters(std::size_t index);

// One worksheet part.
std::string sheetXml(const SheetSpec& sheet);

// The package of any list of sheets: content types, relationships, the
// workbook, its relationships, the styles, then the sheets in order.
PackageParts zipWorkbook(const std::vector<SheetSpec>& sheets);

// Summary, Claims, ServiceLines, CAS_Adjustments, PLB_Adjustments and
// Recovery_Queue of the scoped files. `nowIso` is the moment stamped on the
// Summary (ISO 8601 UTC with milliseconds and Z).
std::vector<SheetSpec> workbookSheets(const privacy::WorkspaceScope& scope,
                                      const engine::AnalysisResult& analysis,
                                      privacy::Redactor& redactor, std::string_view nowIso);

// The same package as zipWorkbook(workbookSheets(…)), with only one sheet's
// cells in memory at a time.
PackageParts buildWorkbook(const privacy::WorkspaceScope& scope,
                           const engine::AnalysisResult& analysis, privacy::Redactor& redactor,
                           std::string_view nowIso);

// The same parts handed to `sink` as they are written, a worksheet in pieces
// of about `pieceBytes` from one reused buffer, with the share written after
// every piece.
void writeWorkbook(const privacy::WorkspaceScope& scope, const engine::AnalysisResult& analysis,
                   privacy::Redactor& redactor, std::string_view nowIso, PartSink& sink,
                   std::size_t pieceBytes = std::size_t{1} << 20);

// The same, a step at a time, so that other work can run between the steps:
// each step writes on until a piece has gone to the sink (or a part ends).
// The scope, analysis and redactor must outlive the writer unchanged.
class WorkbookWriter {
 public:
  WorkbookWriter(const privacy::WorkspaceScope& scope, const engine::AnalysisResult& analysis,
                 privacy::Redactor& redactor, std::string_view nowIso,
                 std::size_t pieceBytes = std::size_t{1} << 20);
  ~WorkbookWriter();
  WorkbookWriter(const WorkbookWriter&) = delete;
  WorkbookWriter& operator=(const WorkbookWriter&) = delete;

  // False once the package has ended (the share 1 told).
  bool step(PartSink& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvial::exports
