#pragma once
// Claims from a practice-management CSV export: which column holds which
// claim field (guessed from header phrases or taken from a saved template),
// the template record and its file form, and the rows turned into claims.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/readers/csv.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::readers {

struct CsvClaimField {
  std::string_view key;
  std::string_view label;
  bool required;
};

// In this order; every mapping pass goes through the fields in it.
inline constexpr std::array<CsvClaimField, 12> csvClaimFields{{
    {"pcn", "Claim # / Patient Control #", false},
    {"patientName", "Patient name (full)", false},
    {"patientLast", "Patient last name", false},
    {"patientFirst", "Patient first name", false},
    {"memberId", "Member / Insured ID", false},
    {"payer", "Payer / Insurance", false},
    {"dos", "Date of service", true},
    {"cpt", "CPT / HCPCS", true},
    {"modifiers", "Modifier(s)", false},
    {"charge", "Billed / charge amount", true},
    {"units", "Units", false},
    {"submitted", "Submitted / billed date", false},
}};

inline constexpr std::array<std::string_view, 6> pmSystems{
    "Auto-detect", "SimplePractice", "Tebra / Kareo", "Office Ally", "TherapyNotes", "Generic"};

bool isCsvClaimField(std::string_view key);

// Header phrases (already normalised), tried in the order given.
struct CsvFieldPhrases {
  std::string_view field;
  std::vector<std::string_view> phrases;
};
struct PmSystemPhrases {
  std::string_view system;
  std::string_view field;
  std::vector<std::string_view> phrases;
};
extern const std::vector<CsvFieldPhrases> csvHeaderSynonyms;
extern const std::vector<PmSystemPhrases> pmSystemSynonyms;

// Field key to 0-based column. Mappings built here never share a column.
using ColumnMapping = std::map<std::string, int, std::less<>>;

struct CsvTemplate {
  std::string id;
  std::string name;
  std::string pmSystem;
  // Field key to the header text of its column, in csvClaimFields order.
  std::vector<std::pair<std::string, std::string>> headersByField;
  std::string createdAt;

  bool operator==(const CsvTemplate&) const = default;
};

// A CSV file waiting for the user to confirm its column mapping.
struct PendingCsvImport {
  std::string name;
  CsvRows rows;
  ColumnMapping mapping;
  std::optional<std::string> matchedTemplateId;
};

// Trimmed, lower-cased, runs of "_"/"-" and then runs of white space made one
// blank each.
std::string normalizeHeader(std::string_view text);

ColumnMapping autoMapColumns(const std::vector<std::string>& header,
                             std::string_view system = "Auto-detect");

// `nowMs` is the creation time; `random4` the four base-36 characters of the
// new id (both come from the caller: the core reads no clock).
CsvTemplate makeCsvTemplate(std::string_view name, std::string_view system,
                            const std::vector<std::string>& header, const ColumnMapping& mapping,
                            std::int64_t nowMs, std::string_view random4,
                            std::optional<std::string> id = std::nullopt);
ColumnMapping applyCsvTemplate(const std::vector<std::string>& header, const CsvTemplate& tpl);
// The position of the best fitting template in `templates`, or none.
std::optional<std::size_t> pickCsvTemplate(const std::vector<std::string>& header,
                                           const std::vector<CsvTemplate>& templates);
// Templates from a template file (or a bare list of templates); empty when
// nothing valid is found. Never throws.
std::vector<CsvTemplate> importCsvTemplates(std::string_view jsonText, std::int64_t nowMs);
// The template file: {"version": 1, "templates": [...]}, indented by two.
std::string writeCsvTemplateFile(const std::vector<CsvTemplate>& templates);
// "quorvial_csv_templates_YYYY-MM-DD.json" for the UTC date of `nowMs`.
std::string csvTemplateFileName(std::int64_t nowMs);

// The saved template that fits the file, or the automatic mapping.
PendingCsvImport makePendingCsvImport(std::string name, CsvRows rows,
                                      const std::vector<CsvTemplate>& templates);

// ISO "YYYY-MM-DD" from Y-M-D, M/D/Y or YYYYMMDD text; "" for anything else,
// including dates that are not on the calendar.
std::string normalizeDate(std::string_view text);

// The rows (header first) as a SubmissionFile of kind "CSV" with id `fileId`.
SubmissionFile buildCsvClaims(const CsvRows& rows, const ColumnMapping& mapping,
                              std::string_view fileName, std::string_view fileId);

// Milliseconds since 1970 as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string isoTimestamp(std::int64_t ms);

void to_json(nlohmann::json& j, const CsvTemplate& tpl);
// Fields in the order of the template file (the page keeps key order).
nlohmann::ordered_json orderedTemplateJson(const CsvTemplate& tpl);
void to_json(nlohmann::json& j, const PendingCsvImport& pending);
nlohmann::json mappingJson(const ColumnMapping& mapping);
// Mapping from JSON {key: column}; entries that are not fields or not
// whole non-negative numbers are left out.
ColumnMapping mappingFromJson(const nlohmann::json& j);
// A template as the page hands it back (same checks as an imported one,
// without inventing an id or time).
std::optional<CsvTemplate> templateFromJson(const nlohmann::json& j);

}  // namespace quorvial::readers
