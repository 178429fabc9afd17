// Feeds arbitrary bytes to the claims CSV import the way a dropped export
// travels: decoded as CSV text, split into rows, mapped (by a system's
// phrases, through a saved template and through a hand-corrected mapping the
// dialog could hand back), confirmed into claims. The same bytes are also
// read as a template file. Besides crashes and sanitizer reports it checks
// what the mapping dialog and the engine rely on: a mapping never gives one
// column to two fields and names only columns of the header, templates
// survive their file form, claim ids count up, a claim's charge is the sum of
// its lines, every data row is accounted for (a line, a bad-charge warning
// or the skipped-rows count), dates are calendar dates, and the JSON the
// page receives is valid JSON.
// fuzz-seeds: core/fuzz/seeds/csv_import
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "core/fuzz/fuzz_check.hpp"
#include "core/readers/csv.hpp"
#include "core/readers/csv_import.hpp"
#include "core/readers/decode.hpp"
#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"
#include "core/text/unicode.hpp"

namespace {

using namespace quorvial::readers;
using quorvial::fuzz::isIsoDate;
using quorvial::fuzz::require;
namespace money = quorvial::money;

constexpr std::int64_t kNowMs = 1704067200123;  // 2024-01-01T00:00:00.123Z

void checkMapping(const ColumnMapping& mapping, std::size_t width) {
  std::set<int> used;
  for (const auto& [key, column] : mapping) {
    require(isCsvClaimField(key), "a mapping holds claim fields only");
    require(column >= 0 && static_cast<std::size_t>(column) < width,
            "a mapping names columns of the header");
    require(used.insert(column).second, "no column serves two fields");
  }
}

// What applying a template may give: only fields it stores, each on a column
// whose header reads as the stored one.
void checkApplied(const ColumnMapping& mapping, const std::vector<std::string>& header,
                  const CsvTemplate& tpl) {
  checkMapping(mapping, header.size());
  for (const auto& [key, column] : mapping) {
    std::string stored;
    for (const auto& [k, v] : tpl.headersByField)
      if (k == key) stored = v;
    require(!stored.empty(), "an applied field is stored in the template");
    require(normalizeHeader(header[static_cast<std::size_t>(column)]) == normalizeHeader(stored),
            "an applied field's column carries the stored header");
  }
}

void checkTemplate(const CsvTemplate& tpl) {
  std::size_t previous = 0;
  bool first = true;
  for (const auto& [key, value] : tpl.headersByField) {
    require(isCsvClaimField(key), "template keys are claim fields");
    require(!value.empty() && value == std::string(quorvial::text::trim(value)),
            "template headers are trimmed and not empty");
    std::size_t at = 0;
    while (csvClaimFields[at].key != key) ++at;
    require(first || at > previous, "template headers in field order, once each");
    previous = at;
    first = false;
  }
}

// The digits a message begins with ("3 rows skipped: …" gives 3).
std::size_t leadingNumber(const std::string& text) {
  std::size_t n = 0, i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
  require(i > 0, "the skipped-rows message begins with the count");
  return n;
}

void checkClaims(const SubmissionFile& file, const CsvRows& rows, std::string_view fileId) {
  require(file.id == fileId && file.kind == "CSV" && file.name == "fuzz.csv", "file fields");
  std::size_t lines = 0, badCharges = 0, skipped = 0;
  for (std::size_t k = 0; k < file.claims.size(); ++k) {
    const SubmittedClaim& claim = file.claims[k];
    require(claim.id == std::string(fileId) + ":c" + std::to_string(k), "claim ids in order");
    require(claim.source == "CSV" && claim.sourceFile == "fuzz.csv", "claim source");
    require(claim.frequency == "1" && claim.patient.idQualifier == "MI", "claim defaults");
    require(!claim.billType && !claim.gsControl && !claim.stControl && !claim.originalIcn,
            "a CSV claim carries no X12 controls");
    require(!claim.lines.empty(), "a claim has the line of its first row");
    require(isIsoDate(claim.serviceDate, true) && isIsoDate(claim.submittedDate, true),
            "claim dates");
    // Wide enough that no row count can overflow it.
    __int128 sum = 0;
    std::string earliest = claim.lines.front().serviceDate;
    for (const SubmittedLine& line : claim.lines) {
      sum += line.charge;
      require(line.charge > -money::kMaxExactCents && line.charge < money::kMaxExactCents,
              "line charge range");
      require(isIsoDate(line.serviceDate, true), "line date of service");
      if (line.serviceDate < earliest) earliest = line.serviceDate;
      require(!line.units.empty(), "units default to 1");
      for (std::string_view m : line.modifiers)
        require(!m.empty() && m.find_first_of(",;:| \t") == std::string::npos,
                "modifiers are cut at their separators");
    }
    require(sum == claim.charge || claim.charge == std::numeric_limits<money::Cents>::max() ||
                claim.charge == std::numeric_limits<money::Cents>::min(),
            "a claim's charge is the sum of its lines, or stops at a bound");
    require(claim.serviceDate == earliest, "a claim's date is its earliest line's");
    lines += claim.lines.size();
  }
  for (const Issue& issue : file.issues) {
    require(issue.severity == Severity::warning && !issue.segmentIndex && !issue.hint,
            "CSV issues are warnings without a segment or hint");
    if (issue.code == "CSV_BAD_CHARGE") {
      require(issue.message.rfind("Row ", 0) == 0, "bad charge message");
      ++badCharges;
    } else {
      require(issue.code == "CSV_ROWS_SKIPPED", "only the import's issue codes");
      require(skipped == 0, "one skipped-rows issue at most");
      skipped = leadingNumber(issue.message);
      require(skipped > 0, "skipped rows are counted");
    }
  }
  const std::size_t dataRows = rows.empty() ? 0 : rows.size() - 1;
  require(lines + badCharges + skipped == dataRows, "every data row is accounted for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The same bytes as a template file: never throws, keeps only usable ones.
  for (const CsvTemplate& tpl : importCsvTemplates(bytes, kNowMs)) {
    require(!tpl.id.empty() && !tpl.name.empty() && !tpl.pmSystem.empty() && !tpl.createdAt.empty(),
            "an imported template is complete");
    require(!tpl.headersByField.empty(), "an imported template maps a field");
    checkTemplate(tpl);
  }

  std::vector<std::string> warnings;
  const CsvRows rows = parseCsv(decodeCsvText(bytes), warnings);
  for (const auto& row : rows) {
    require(!row.empty(), "a row has a cell");
    for (const std::string& cell : row) {
      const std::string date = normalizeDate(cell);
      require(date.empty() || isIsoDate(date, true),
              "normalizeDate gives a calendar date or nothing");
    }
  }
  const std::vector<std::string> noHeader;
  const std::vector<std::string>& header = rows.empty() ? noHeader : rows.front();
  for (const std::string& h : header) {
    const std::string n = normalizeHeader(h);
    require(n.find("  ") == std::string::npos && n.find_first_of("_-") == std::string::npos,
            "a normalised header has single blanks and no _ or -");
  }

  std::vector<CsvTemplate> templates;
  // The default choice and one named system (which one varies with the
  // input), each mapped, saved as a template and applied again.
  for (const std::size_t s : {std::size_t{0}, 1 + size % (pmSystems.size() - 1)}) {
    const std::string_view system = pmSystems[s];
    const ColumnMapping mapping = autoMapColumns(header, system);
    checkMapping(mapping, header.size());
    require(mappingFromJson(mappingJson(mapping)) == mapping, "a mapping survives its JSON");
    CsvTemplate tpl =
        makeCsvTemplate(" fuzz ", system, header, mapping, kNowMs, "ab1" + std::to_string(s));
    require(tpl.name == "fuzz" && tpl.pmSystem == system, "template name and system");
    checkTemplate(tpl);
    checkApplied(applyCsvTemplate(header, tpl), header, tpl);
    require(templateFromJson(nlohmann::json(tpl)) == tpl, "a template survives its JSON");
    if (!tpl.headersByField.empty()) templates.push_back(std::move(tpl));
  }
  // The template file gives back what was written.
  const std::string fileText = writeCsvTemplateFile(templates);
  require(importCsvTemplates(fileText, 0) == templates, "templates survive their file");

  // The confirm path: a picked template or the automatic mapping.
  PendingCsvImport pending = makePendingCsvImport("fuzz.csv", rows, templates);
  checkMapping(pending.mapping, header.size());
  if (pending.matchedTemplateId) {
    for (const auto& field : csvClaimFields)
      require(!field.required || pending.mapping.count(field.key) == 1,
              "a picked template maps the required fields");
  } else {
    require(pending.mapping == autoMapColumns(header), "without a template, the automatic map");
  }
  require(nlohmann::json::accept(dumpJson(nlohmann::json(pending))), "pending JSON is valid");

  SubmissionFile claims = buildCsvClaims(rows, pending.mapping, "fuzz.csv", "csv0");
  checkClaims(claims, rows, "csv0");
  require(nlohmann::json::accept(submissionFileJson(claims)), "claims JSON is valid");

  // A mapping as a user could correct it: fields on any column, shared
  // columns, columns past the end of short rows.
  ColumnMapping corrected;
  for (std::size_t k = 0; k < csvClaimFields.size(); ++k) {
    const int column = static_cast<int>((k * 7 + size) % (header.size() + 2));
    if (column > 0) corrected.emplace(std::string(csvClaimFields[k].key), column - 1);
  }
  SubmissionFile handMapped = buildCsvClaims(rows, corrected, "fuzz.csv", "csv1");
  checkClaims(handMapped, rows, "csv1");
  require(nlohmann::json::accept(submissionFileJson(handMapped)), "claims JSON is valid");
  return 0;
}
