/*
 * Turns the rows of a parsed CSV export into claims in two steps: first decide which column holds
 * which field, then fold the data rows into claims by key. The mapping comes from the saved
 * template that fits the header best or, failing that, from phrase tables matched against
 * normalised header texts. It waits in a PendingCsvImport, and the claim builder later takes the
 * same rows with a mapping. Templates store header texts rather than column numbers, so they still
 * fit an export whose columns have moved. The rest reads and writes templates and mappings as JSON
 * and handles dates, with the current time always passed in by the caller.
 */
#include "core/readers/csv_import.hpp"

#include <cstdio>
#include <limits>

#include "core/money/money.hpp"
#include "core/readers/json.hpp"
#include "core/readers/x12.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::readers {

// Phrases are compared with the output of normalizeHeader, so they must be lower case with single
// blanks and no "_" or "-"; other signs such as "#" and "/" stay. Earlier phrases win, which is
// why broad words like "claim", "date" and "amount" stand last. Each field must be a key of
// csvClaimFields, because the lookup is indexed by its position there.
const std::vector<CsvFieldPhrases> csvHeaderSynonyms = {
    {"pcn",
     {"claim id", "claim #", "claim number", "claim no", "patient control number", "pcn", "clm01",
      "encounter id", "encounter #", "visit id", "invoice #", "invoice number", "claim"}},
    {"patientName", {"patient", "patient name", "client", "client name", "name"}},
    {"patientLast", {"patient last name", "last name", "client last name", "patient last"}},
    {"patientFirst", {"patient first name", "first name", "client first name", "patient first"}},
    {"memberId",
     {"member id", "insured id", "subscriber id", "policy number", "policy #", "insurance id",
      "member #"}},
    {"payer",
     {"payer", "payer name", "insurance", "insurance name", "primary insurance", "carrier",
      "insurance company", "plan"}},
    {"dos",
     {"date of service", "dos", "service date", "from date", "appointment date", "session date",
      "dos from", "visit date", "date"}},
    {"cpt",
     {"cpt", "cpt code", "procedure", "procedure code", "service code", "hcpcs", "code",
      "billing code"}},
    {"modifiers", {"modifier", "modifiers", "mod", "mod 1", "modifier 1", "mods"}},
    {"charge",
     {"charge", "charges", "billed", "billed amount", "amount billed", "charge amount", "fee",
      "total charge", "amount"}},
    {"units", {"units", "unit", "qty", "quantity", "days/units"}},
    {"submitted",
     {"submitted date", "date submitted", "billed date", "date billed", "claim date", "sent date",
      "submission date", "created date"}},
};

// One row per system and field. A field that a system leaves out, such as the member id for Office
// Ally, is still found by the generic table afterwards. "Auto-detect" and "Generic" have no rows
// here and so use the generic table alone.
const std::vector<PmSystemPhrases> pmSystemSynonyms = {
    {"SimplePractice", "pcn", {"claim number", "claim #", "invoice #", "claim id"}},
    {"SimplePractice", "patientName", {"client name", "client"}},
    {"SimplePractice", "payer", {"payer", "insurance payer", "insurance"}},
    {"SimplePractice", "dos", {"date of service", "appointment date", "session date"}},
    {"SimplePractice", "cpt", {"billing code", "service code", "cpt", "cpt code"}},
    {"SimplePractice", "charge", {"billed amount", "charge", "fee", "amount"}},
    {"SimplePractice", "submitted", {"date submitted", "submitted date", "date billed"}},
    {"SimplePractice", "memberId", {"member id", "insurance id", "policy number"}},
    {"Tebra / Kareo", "pcn", {"encounter id", "claim id", "claim #", "patient control number"}},
    {"Tebra / Kareo", "patientName", {"patient full name", "patient name", "patient"}},
    {"Tebra / Kareo", "payer", {"primary insurance", "insurance company", "payer name"}},
    {"Tebra / Kareo", "dos", {"service from date", "dos from", "from date", "date of service"}},
    {"Tebra / Kareo", "cpt", {"procedure code", "cpt code", "cpt"}},
    {"Tebra / Kareo", "charge", {"total charge", "charge amount", "billed"}},
    {"Tebra / Kareo",
     "submitted",
     {"claim created date", "billed date", "date billed", "created date"}},
    {"Office Ally", "pcn", {"claim #", "claim number", "patient control number", "pcn"}},
    {"Office Ally", "patientLast", {"patient last name", "last name"}},
    {"Office Ally", "patientFirst", {"patient first name", "first name"}},
    {"Office Ally", "payer", {"payer name", "insurance name", "payer"}},
    {"Office Ally", "dos", {"from dos", "dos", "service date", "date of service"}},
    {"Office Ally", "cpt", {"cpt/hcpcs", "cpt", "hcpcs", "procedure"}},
    {"Office Ally", "modifiers", {"mod 1", "modifier 1", "modifiers", "modifier"}},
    {"Office Ally", "charge", {"charges", "billed amount", "charge"}},
    {"Office Ally", "submitted", {"date sent", "sent date", "submission date"}},
    {"TherapyNotes", "pcn", {"claim id", "claim #", "claim"}},
    {"TherapyNotes", "patientName", {"client", "client name", "patient"}},
    {"TherapyNotes", "payer", {"insurer", "insurance", "payer"}},
    {"TherapyNotes", "dos", {"date of service", "dos", "date"}},
    {"TherapyNotes", "cpt", {"service code", "cpt", "billing code"}},
    {"TherapyNotes", "charge", {"charge", "billed", "amount"}},
    {"TherapyNotes", "submitted", {"submitted", "date submitted", "submitted date"}},
};

namespace {

using Phrases = std::vector<std::string_view>;
// The phrases one table gives each field, or none.
using PhraseLookup = std::vector<const Phrases*>;

// The size of csvClaimFields stands for "no such key"; isCsvClaimField tests for it, so the two
// must change together.
std::size_t fieldIndex(std::string_view key) {
  for (std::size_t i = 0; i < csvClaimFields.size(); ++i)
    if (csvClaimFields[i].key == key) return i;
  return csvClaimFields.size();
}

// The lookup runs parallel to csvClaimFields and holds pointers into the constant table, so
// building it copies no phrases.
PhraseLookup genericPhrases() {
  PhraseLookup lookup(csvClaimFields.size(), nullptr);
  for (const auto& row : csvHeaderSynonyms) lookup[fieldIndex(row.field)] = &row.phrases;
  return lookup;
}

// An unknown system gives a lookup of null pointers only, which the caller reads as having no
// phrases of its own.
PhraseLookup systemPhrases(std::string_view system) {
  PhraseLookup lookup(csvClaimFields.size(), nullptr);
  for (const auto& row : pmSystemSynonyms)
    if (row.system == system) lookup[fieldIndex(row.field)] = &row.phrases;
  return lookup;
}

bool anyPhrases(const PhraseLookup& lookup) {
  for (const auto* p : lookup)
    if (p != nullptr) return true;
  return false;
}

// Hands out columns to fields. `used` runs parallel to `headers`, and map() updates it together
// with `mapping`; that pairing is what keeps two fields from getting the same column. Passes can
// follow one another, since what an earlier one settled is kept.
struct Mapper {
  std::vector<std::string> headers;  // normalised
  std::vector<bool> used;
  ColumnMapping mapping;

  explicit Mapper(const std::vector<std::string>& header) : used(header.size(), false) {
    headers.reserve(header.size());
    for (const auto& h : header) headers.push_back(normalizeHeader(h));
  }

  // The leftmost column not yet used that matches, or -1.
  template <typename Match>
  int find(Match&& match) const {
    for (std::size_t c = 0; c < headers.size(); ++c)
      if (!used[c] && match(headers[c])) return static_cast<int>(c);
    return -1;
  }

  // The column must come from find(), so that it is in range and free. The key must not be mapped
  // yet: emplace would keep the old entry while the column was still marked as used.
  void map(std::string_view key, int column) {
    mapping.emplace(std::string(key), column);
    used[static_cast<std::size_t>(column)] = true;
  }

  // Maps the fields that are still open from one phrase table and leaves the rest untouched.
  void pass(const PhraseLookup& lookup) {
    // All fields get their exact matches before any field may match by containment. With a header
    // "claim date", the exact round gives the column to "submitted"; otherwise "pcn", which comes
    // earlier in the field order, would take it through its phrase "claim".
    for (bool exact : {true, false}) {
      for (std::size_t f = 0; f < csvClaimFields.size(); ++f) {
        const Phrases* phrases = lookup[f];
        if (phrases == nullptr || mapping.count(csvClaimFields[f].key) != 0) continue;
        // The phrase order outranks the column order. With the columns "code" and "cpt", the field
        // "cpt" takes the second, because "cpt" is tried before "code"; the leftmost column
        // decides only between columns matching the same phrase.
        for (std::string_view phrase : *phrases) {
          int column = find([&](const std::string& h) {
            return exact ? h == phrase : h.find(phrase) != std::string::npos;
          });
          if (column >= 0) {
            map(csvClaimFields[f].key, column);
            break;
          }
        }
      }
    }
  }
};

// A missing key and an empty text look the same to the caller, which skips the field in both
// cases.
std::string headerOf(const std::vector<std::pair<std::string, std::string>>& headers,
                     std::string_view key) {
  for (const auto& [k, v] : headers)
    if (k == key) return v;
  return {};
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day is the last day of its
  // year, so month lengths need no leap-year case. Day 0 of 1970 becomes 719468: era 4, day 135080
  // of the era, year 369, day 306 of that year, month index 10, which comes out as 1970-01-01.
  z += 719468;
  // An era is 400 years or 146097 days. Division truncates toward zero, so negative values are
  // shifted first to round down; the day within the era then stays in 0 to 146096 and fits the
  // unsigned arithmetic below.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month index counted from March as 0; five months from March on take 153 days. Indexes 10 and
  // 11 are January and February, which belong to the next calendar year, hence the extra 1 added
  // to the year.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Rounds toward minus infinity where "/" rounds toward zero. For -1 ms and a day of 86400000 ms it
// gives -1 rather than 0, which places times before 1970 on the right day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Every charge is bounded by the money reader, but the rows of one claim
// add up without a limit on their number; past int64 the sum stops at the
// bound instead of wrapping round.
money::Cents addCharge(money::Cents sum, money::Cents charge) {
  money::Cents out = 0;
  // A sum can overflow only when both amounts have the same sign, so the sign of the new charge
  // tells which bound was passed.
  if (__builtin_add_overflow(sum, charge, &out))
    return charge > 0 ? std::numeric_limits<money::Cents>::max()
                      : std::numeric_limits<money::Cents>::min();
  return out;
}

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Up to `most` ASCII digits from `pos`; their count.
std::size_t digitRun(std::string_view s, std::size_t pos, std::size_t most) {
  // Stops at `most` even when more digits follow, so callers check the character after the run
  // themselves. A position at or past the end gives 0.
  std::size_t n = 0;
  while (n < most && pos + n < s.size() && isAsciiDigit(s[pos + n])) ++n;
  return n;
}

// Expects digits only and few enough for an int; the date code passes at most four. Empty text
// gives 0.
int digitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Calendar-checked year-month-day text; the year of three or four digits
// as written, month and day padded to two.
std::string isoFromParts(std::string_view year, std::string_view month, std::string_view day) {
  // A two-digit year must be widened before the call, as it is refused here. An empty result means
  // "no date" to the callers.
  if (year.size() != 3 && year.size() != 4) return "";
  int y = digitsValue(year), m = digitsValue(month), d = digitsValue(day);
  if (!isCalendarDate(y, m, d)) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "-%02d-%02d", m, d);
  return std::string(year) + buf;
}

// Splits at runs of characters for which `isCut` holds; empty parts dropped.
template <typename IsCut>
std::vector<std::string_view> splitRuns(std::string_view s, IsCut&& isCut) {
  // The parts are views into `s`, so the text must outlive them. Decoding whole code points keeps
  // a cut from landing inside a multi-byte character.
  std::vector<std::string_view> parts;
  std::size_t pos = 0, partStart = 0;
  while (pos < s.size()) {
    std::size_t cpStart = pos;
    char32_t cp = text::decodeAt(s, pos);
    if (isCut(cp)) {
      if (cpStart > partStart) parts.push_back(s.substr(partStart, cpStart - partStart));
      partStart = pos;
    }
  }
  if (s.size() > partStart) parts.push_back(s.substr(partStart));
  return parts;
}

// `count` may be less than the number of words, which is how the last word of a name is left out;
// 0 gives empty text.
std::string joinWords(const std::vector<std::string_view>& words, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back(' ');
    out.append(words[i]);
  }
  return out;
}

// The text up to the first white space, ":" or "-".
std::string_view procedureCode(std::string_view s) {
  // Drops a description or modifier written behind the code: "99213 - OFFICE VISIT" and "99213-25"
  // both give "99213". The result is a view into `s`.
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t cpStart = pos;
    char32_t cp = text::decodeAt(s, pos);
    if (cp == ':' || cp == '-' || text::isWhiteSpace(cp)) return s.substr(0, cpStart);
  }
  return s;
}

// A missing key, a value that is not a string and a blank text all count as absent. The text comes
// back untrimmed, so callers trim where they need it.
std::optional<std::string> nonBlankText(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  const auto& s = it->get_ref<const std::string&>();
  if (text::isBlank(s)) return std::nullopt;
  return s;
}

// The field headers of a template object: field keys with non-blank texts,
// trimmed, in field order.
std::vector<std::pair<std::string, std::string>> fieldHeaders(const nlohmann::json& headers) {
  // Going through csvClaimFields instead of the JSON object drops unknown keys and makes the order
  // independent of the input.
  std::vector<std::pair<std::string, std::string>> kept;
  for (const auto& field : csvClaimFields) {
    auto it = headers.find(std::string(field.key));
    if (it == headers.end() || !it->is_string()) continue;
    std::string_view value = text::trim(it->get_ref<const std::string&>());
    if (!value.empty()) kept.emplace_back(std::string(field.key), std::string(value));
  }
  return kept;
}

}  // namespace

bool isCsvClaimField(std::string_view key) {
  return fieldIndex(key) < csvClaimFields.size();
}

// Both sides of a template comparison go through here, and the phrase tables are written in its
// output form, so a change to these rules must be carried into the tables.
std::string normalizeHeader(std::string_view input) {
  // A run mixing "_", "-" and white space ends up one blank either way: the
  // "_"/"-" runs become blanks, which then join the white-space run.
  const std::string lower = text::toLower(text::trim(input));
  // "Patient__Last - Name" becomes "patient last name". Trimming happens before "_" turns into a
  // blank, so "_DOS" becomes " dos" with its leading blank, which matches the phrase "dos" by
  // containment but not exactly.
  std::string out;
  out.reserve(lower.size());
  bool inRun = false;
  for (std::size_t pos = 0; pos < lower.size();) {
    const std::size_t cpStart = pos;
    const char32_t cp = text::decodeAt(lower, pos);
    if (cp == '_' || cp == '-' || text::isWhiteSpace(cp)) {
      if (!inRun) out.push_back(' ');
      inRun = true;
    } else {
      inRun = false;
      out.append(lower, cpStart, pos - cpStart);
    }
  }
  return out;
}

// The system's own phrases run through both rounds before the generic ones start, so even a
// containment match from them beats an exact generic match.
ColumnMapping autoMapColumns(const std::vector<std::string>& header, std::string_view system) {
  Mapper mapper(header);
  PhraseLookup own = systemPhrases(system);
  if (anyPhrases(own)) mapper.pass(own);
  mapper.pass(genericPhrases());
  return mapper.mapping;
}

// Stores the header text behind each mapped column. A field whose column is outside the header or
// has a blank header is left out, since there would be no text to find it by later.
CsvTemplate makeCsvTemplate(std::string_view name, std::string_view system,
                            const std::vector<std::string>& header, const ColumnMapping& mapping,
                            std::int64_t nowMs, std::string_view random4,
                            std::optional<std::string> id) {
  CsvTemplate tpl;
  // A given id is kept as it is; a new one is built from the time and the caller's random
  // characters.
  tpl.id = id ? *id : "csvtpl-" + std::to_string(nowMs) + "-" + std::string(random4);
  tpl.name = std::string(text::trim(name));
  tpl.pmSystem = system.empty() ? "Generic" : std::string(system);
  for (const auto& field : csvClaimFields) {
    auto it = mapping.find(field.key);
    if (it == mapping.end() || it->second < 0 ||
        static_cast<std::size_t>(it->second) >= header.size())
      continue;
    // Kept as the user's file spells it, apart from trimming; applyCsvTemplate normalises it when
    // comparing.
    std::string_view h = text::trim(header[static_cast<std::size_t>(it->second)]);
    if (!h.empty()) tpl.headersByField.emplace_back(std::string(field.key), std::string(h));
  }
  tpl.createdAt = isoTimestamp(nowMs);
  return tpl;
}

// Unlike the automatic mapping, this takes only equal normalised headers, so a template never fits
// by a partial match. Fields whose header is not present stay unmapped, and the caller judges
// whether enough were found.
ColumnMapping applyCsvTemplate(const std::vector<std::string>& header, const CsvTemplate& tpl) {
  Mapper mapper(header);
  for (const auto& field : csvClaimFields) {
    const std::string stored = headerOf(tpl.headersByField, field.key);
    if (stored.empty()) continue;
    const std::string wanted = normalizeHeader(stored);
    // Without this check an empty text would match the first column that has no header.
    if (wanted.empty()) continue;
    // When two fields were saved with the same header text, the earlier field takes the leftmost
    // such column and the later one the next, because used columns are passed over.
    int column = mapper.find([&](const std::string& h) { return h == wanted; });
    if (column >= 0) mapper.map(field.key, column);
  }
  return mapper.mapping;
}

// A template fits only if it finds every required field: date of service, procedure and charge.
// Among those the one mapping the most fields wins, and on equal counts the earlier one stays
// because the comparison is strict.
std::optional<std::size_t> pickCsvTemplate(const std::vector<std::string>& header,
                                           const std::vector<CsvTemplate>& templates) {
  std::optional<std::size_t> best;
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < templates.size(); ++i) {
    ColumnMapping mapping = applyCsvTemplate(header, templates[i]);
    bool complete = true;
    for (const auto& field : csvClaimFields)
      if (field.required && mapping.count(field.key) == 0) complete = false;
    if (!complete) continue;
    if (!best || mapping.size() > bestCount) {
      best = i;
      bestCount = mapping.size();
    }
  }
  return best;
}

std::vector<CsvTemplate> importCsvTemplates(std::string_view jsonText, std::int64_t nowMs) {
  std::vector<CsvTemplate> accepted;
  // The `false` turns off exceptions, so malformed text comes back as a discarded value instead of
  // being thrown.
  nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
  if (doc.is_discarded()) return accepted;
  const nlohmann::json* candidates = nullptr;
  if (doc.is_array()) {
    candidates = &doc;
  } else if (doc.is_object()) {
    auto it = doc.find("templates");
    if (it != doc.end() && it->is_array()) candidates = &*it;
  }
  if (candidates == nullptr) return accepted;
  // Each candidate stands alone: one without a name or without any usable header is skipped and
  // the others still come in.
  for (const auto& candidate : *candidates) {
    if (!candidate.is_object()) continue;
    auto name = nonBlankText(candidate, "name");
    if (!name) continue;
    auto headers = candidate.find("headersByField");
    if (headers == candidate.end() || !headers->is_object()) continue;
    CsvTemplate tpl;
    tpl.headersByField = fieldHeaders(*headers);
    if (tpl.headersByField.empty()) continue;
    auto id = nonBlankText(candidate, "id");
    // The generated ids share one time, so the count of templates accepted so far tells them
    // apart; the first accepted one ends in "-0".
    tpl.id = id ? std::string(text::trim(*id))
                : "csvtpl-" + std::to_string(nowMs) + "-" + std::to_string(accepted.size());
    tpl.name = std::string(text::trim(*name));
    auto system = nonBlankText(candidate, "pmSystem");
    tpl.pmSystem = system ? std::string(text::trim(*system)) : "Generic";
    auto created = nonBlankText(candidate, "createdAt");
    // Kept exactly as found, with no check that it is a time.
    tpl.createdAt = created ? *created : isoTimestamp(nowMs);
    accepted.push_back(std::move(tpl));
  }
  return accepted;
}

nlohmann::ordered_json orderedTemplateJson(const CsvTemplate& tpl) {
  // Starting from an explicit object makes a template without headers come out as {} rather than
  // null. The ordered type keeps the keys in the order they are added, where the plain one sorts
  // them.
  nlohmann::ordered_json headers = nlohmann::ordered_json::object();
  for (const auto& [key, value] : tpl.headersByField) headers[key] = value;
  return nlohmann::ordered_json{{"id", tpl.id},
                                {"name", tpl.name},
                                {"pmSystem", tpl.pmSystem},
                                {"headersByField", headers},
                                {"createdAt", tpl.createdAt}};
}

std::string writeCsvTemplateFile(const std::vector<CsvTemplate>& templates) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& tpl : templates) list.push_back(orderedTemplateJson(tpl));
  nlohmann::ordered_json file{{"version", 1}, {"templates", list}};
  // Bytes that are not valid UTF-8, which may come from the CSV headers, are replaced; the default
  // handler would throw. Other non-ASCII text is written as it is, not escaped.
  return file.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string csvTemplateFileName(std::int64_t nowMs) {
  // The first ten characters of the timestamp are its date.
  return "quorvial_csv_templates_" + isoTimestamp(nowMs).substr(0, 10) + ".json";
}

PendingCsvImport makePendingCsvImport(std::string name, CsvRows rows,
                                      const std::vector<CsvTemplate>& templates) {
  PendingCsvImport pending;
  pending.name = std::move(name);
  const std::vector<std::string> empty;
  // A reference into `rows`, with a local empty header standing in for a file without rows. It
  // must not be used once `rows` has been moved.
  const std::vector<std::string>& header = rows.empty() ? empty : rows.front();
  if (auto picked = pickCsvTemplate(header, templates)) {
    pending.mapping = applyCsvTemplate(header, templates[*picked]);
    pending.matchedTemplateId = templates[*picked].id;
  } else {
    pending.mapping = autoMapColumns(header, "Auto-detect");
  }
  // Moved last, because `header` still points into `rows` while the mapping is worked out.
  pending.rows = std::move(rows);
  return pending;
}

// Tries three shapes in turn. Once the separators and digit counts of one shape fit, its answer is
// final: an impossible date such as "2024-02-30" gives "" without trying the next.
std::string normalizeDate(std::string_view input) {
  const std::string_view s = text::trim(input);
  // YYYY-M-D, anything after ignored.
  if (digitRun(s, 0, 4) == 4 && s.size() > 4 && s[4] == '-') {
    // `m` and `d` are digit counts, not values. In "2024-3-7 10:00" the month run is 1 long, the
    // second "-" is at 6 and the day starts at 7, which gives "2024-03-07".
    std::size_t m = digitRun(s, 5, 2);
    if (m > 0 && 5 + m < s.size() && s[5 + m] == '-') {
      std::size_t d = digitRun(s, 6 + m, 2);
      if (d > 0) return isoFromParts(s.substr(0, 4), s.substr(5, m), s.substr(6 + m, d));
    }
  }
  // M/D/Y with a year of two to four digits, anything after ignored.
  if (std::size_t m = digitRun(s, 0, 2); m > 0 && m < s.size() && s[m] == '/') {
    // In "3/7/24" both runs are 1 long, the second "/" is at 3 and the year starts at 4.
    std::size_t d = digitRun(s, m + 1, 2);
    if (d > 0 && m + 1 + d < s.size() && s[m + 1 + d] == '/') {
      std::size_t yStart = m + 2 + d;
      std::size_t y = digitRun(s, yStart, 4);
      if (y >= 2) {
        std::string year(s.substr(yStart, y));
        // Two-digit years always fall in the 2000s: "24" becomes 2024 and "98" becomes 2098. Three
        // digits are passed on as written.
        if (y == 2) year = "20" + year;
        return isoFromParts(year, s.substr(0, m), s.substr(m + 1, d));
      }
    }
  }
  // Needs exactly eight digits; unlike the shapes above, nothing may follow.
  if (s.size() == 8 && digitRun(s, 0, 8) == 8)
    return isoFromParts(s.substr(0, 4), s.substr(4, 2), s.substr(6, 2));
  return "";
}

// Rows with the same key become lines of one claim, even when other rows stand between them.
// Claims keep the order in which their first accepted row appears. Skipped rows are reported in
// the file's issues rather than failing the import.
SubmissionFile buildCsvClaims(const CsvRows& rows, const ColumnMapping& mapping,
                              std::string_view fileName, std::string_view fileId) {
  SubmissionFile file;
  file.id = std::string(fileId);
  file.name = std::string(fileName);
  file.kind = "CSV";

  // An unmapped field, a column outside the row and a blank cell all read as empty text, so rows
  // shorter than the header need no special case.
  const auto cell = [&](const std::vector<std::string>& row, std::string_view key) -> std::string {
    auto it = mapping.find(key);
    if (it == mapping.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= row.size())
      return {};
    return std::string(text::trim(row[static_cast<std::size_t>(it->second)]));
  };

  // Holds positions rather than pointers, since the claims vector may move its elements as it
  // grows.
  std::map<std::string, std::size_t> claimByKey;
  // Every claim holds the one text of the file's name, and the claims of a
  // run naming the same payer hold one text of it.
  const SharedText sourceFile(file.name);
  SharedText payer;
  // Rows that cannot make a line are counted, so that the user learns how
  // much of the export did not come in.
  std::size_t withoutProcedure = 0, withoutDate = 0;
  // Adding on the left avoids `rows.size() - 1`, which would wrap round for an empty file. Row 0
  // is the header.
  for (std::size_t n = 0; n + 1 < rows.size(); ++n) {
    const auto& row = rows[n + 1];
    const std::string procedure = text::toUpper(cell(row, "cpt"));
    const std::string dos = normalizeDate(cell(row, "dos"));
    // A row lacking both procedure and date counts only here, so each skipped row is counted once
    // and the two counts can be added for the total.
    if (procedure.empty()) {
      ++withoutProcedure;
      continue;
    }
    if (dos.empty()) {
      ++withoutDate;
      continue;
    }

    std::string last = cell(row, "patientLast");
    std::string first = cell(row, "patientFirst");
    const std::string full = cell(row, "patientName");
    // The full name is used only when there is no separate last name, and it then replaces the
    // first name as well.
    if (last.empty() && !full.empty()) {
      if (auto comma = full.find(','); comma != std::string::npos) {
        last = std::string(text::trim(std::string_view(full).substr(0, comma)));
        // Only the text between the first two commas is the first name: "LAST, FIRST, JR" gives
        // "LAST" and "FIRST", and the rest is dropped.
        auto second = full.find(',', comma + 1);
        first = std::string(text::trim(std::string_view(full).substr(
            comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1)));
      } else {
        // Without a comma the last word is the last name: "FIRST MIDDLE LAST" gives "LAST" and
        // "FIRST MIDDLE". A single word leaves the first name empty.
        auto words = splitRuns(full, [](char32_t cp) { return text::isWhiteSpace(cp); });
        if (!words.empty()) {
          last = std::string(words.back());
          first = joinWords(words, words.size() - 1);
        }
      }
    }

    const std::string pcn = cell(row, "pcn");
    // Without a claim number, rows with the same name and service date are taken as one claim;
    // upper-casing keeps a difference in letter case from splitting it. A claim number is compared
    // exactly as written, and then rows of different dates can share a claim.
    const std::string key =
        pcn.empty() ? text::toUpper(last) + "|" + text::toUpper(first) + "|" + dos : pcn;

    const std::string chargeText = cell(row, "charge");
    // Parsed before the claim is looked up, so that a row with a bad charge cannot leave behind a
    // claim without lines.
    std::optional<money::Cents> charge = money::tryParseCents(chargeText);
    if (!charge) {
      // Counted from 1 with the header as row 1, so the first data row (n = 0) is reported as row
      // 2.
      file.issues.push_back(makeIssue(Severity::warning, "CSV_BAD_CHARGE",
                                      "Row " + std::to_string(n + 2) + ": charge \"" + chargeText +
                                          "\" is not a number; row skipped."));
      continue;
    }

    // The size before the push is the position the new claim will get. For a known key emplace
    // changes nothing and `found` gives the existing position.
    auto [found, created] = claimByKey.emplace(key, file.claims.size());
    // Patient, payer and submission date come from the claim's first accepted row; later rows add
    // only charges, lines and possibly an earlier service date.
    if (created) {
      SubmittedClaim claim;
      claim.id = file.id + ":c" + std::to_string(file.claims.size());
      claim.source = "CSV";
      claim.sourceFile = sourceFile;
      claim.pcn = pcn;
      claim.charge = 0;
      const std::string submitted = normalizeDate(cell(row, "submitted"));
      // Falls back to this row's service date, and is not changed if a later row turns out to be
      // earlier.
      claim.submittedDate = submitted.empty() ? dos : submitted;
      const std::string payerName = cell(row, "payer");
      if (payer != payerName) payer = SharedText(payerName);
      claim.payerName = payer;
      claim.patient = PersonName{last, first, "", "MI", cell(row, "memberId")};
      claim.frequency = "1";
      claim.serviceDate = dos;
      file.claims.push_back(std::move(claim));
    }
    // Taken only after the push, which may move the claims and would leave an older reference
    // dangling.
    SubmittedClaim& claim = file.claims[found->second];
    claim.charge = addCharge(claim.charge, *charge);
    // With four-digit years, ISO dates sort as text in calendar order, so the claim ends up with
    // the earliest date of its lines.
    if (dos < claim.serviceDate) claim.serviceDate = dos;

    SubmittedLine line;
    line.procedure = std::string(procedureCode(procedure));
    // Needs a variable of its own: splitRuns returns views into it, and a temporary would be gone
    // before the loop body ran.
    const std::string modifiers = cell(row, "modifiers");
    // "25, 59" and "25:59" both give two modifiers, while "2559" stays one, since only these
    // separators cut.
    for (std::string_view part : splitRuns(modifiers, [](char32_t cp) {
           return cp == ',' || cp == ';' || cp == ':' || cp == '|' || text::isWhiteSpace(cp);
         })) {
      std::string_view trimmed = text::trim(part);
      if (!trimmed.empty()) line.modifiers.push_back(text::toUpper(trimmed));
    }
    line.charge = *charge;
    const std::string units = cell(row, "units");
    // Blank units count as one; other text is passed on without being checked as a number.
    line.units = units.empty() ? "1" : units;
    line.serviceDate = dos;
    claim.lines.push_back(std::move(line));
  }
  // One warning covers both counts, for example "3 rows skipped: 2 without a procedure code, 1
  // without a readable date of service." Rows with a bad charge have warnings of their own and are
  // not included.
  if (withoutProcedure + withoutDate > 0) {
    auto rowsText = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); };
    std::string why;
    if (withoutProcedure > 0) why = std::to_string(withoutProcedure) + " without a procedure code";
    if (withoutDate > 0)
      why += (why.empty() ? "" : ", ") + std::to_string(withoutDate) +
             " without a readable date of service";
    file.issues.push_back(
        makeIssue(Severity::warning, "CSV_ROWS_SKIPPED",
                  rowsText(withoutProcedure + withoutDate) + " skipped: " + why + "."));
  }
  return file;
}

std::string isoTimestamp(std::int64_t ms) {
  const std::int64_t days = floorDiv(ms, 86400000);
  // Because the days were rounded down, this lies between 0 and 86399999 even before 1970: -1 ms
  // gives 1969-12-31T23:59:59.999Z.
  const std::int64_t rest = ms - days * 86400000;
  int y = 0;
  unsigned m = 0, d = 0;
  civilFromDays(days, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", y, m, d,
                static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
  return buf;
}

void to_json(nlohmann::json& j, const CsvTemplate& tpl) {
  // Goes through text to turn the ordered type into the plain one. The plain type sorts its keys,
  // so code that needs the file's order must call orderedTemplateJson itself.
  j = nlohmann::json::parse(orderedTemplateJson(tpl).dump());
}

nlohmann::json mappingJson(const ColumnMapping& mapping) {
  // Keeps an empty mapping as {} instead of null, which mappingFromJson would also read as empty.
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, column] : mapping) j[key] = column;
  return j;
}

void to_json(nlohmann::json& j, const PendingCsvImport& pending) {
  j = nlohmann::json{{"name", pending.name}, {"rows", pending.rows}};
  j["mapping"] = mappingJson(pending.mapping);
  // The key is present even when no template matched; its value is then null.
  j["matchedTemplateId"] =
      pending.matchedTemplateId ? nlohmann::json(*pending.matchedTemplateId) : nlohmann::json();
}

ColumnMapping mappingFromJson(const nlohmann::json& j) {
  ColumnMapping mapping;
  if (!j.is_object()) return mapping;
  for (const auto& field : csvClaimFields) {
    auto it = j.find(std::string(field.key));
    if (it == j.end() || !it->is_number()) continue;
    // Read as a double so that 3.0 is accepted and 2.5 refused. The range is tested first because
    // converting a double outside the range of int is undefined. Columns are not compared with a
    // header or with each other here; buildCsvClaims reads one beyond the row as blank.
    const double v = it->get<double>();
    if (v >= 0 && v <= 1e9 && v == static_cast<double>(static_cast<int>(v)))
      mapping.emplace(std::string(field.key), static_cast<int>(v));
  }
  return mapping;
}

// Only a value that is not an object is refused. Missing or non-string texts become empty and the
// others are not trimmed, so the result may lack a name, an id or headers, where
// importCsvTemplates would skip the entry or fill the id in.
std::optional<CsvTemplate> templateFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  CsvTemplate tpl;
  const auto text = [&](const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  tpl.id = text("id");
  tpl.name = text("name");
  tpl.pmSystem = text("pmSystem");
  tpl.createdAt = text("createdAt");
  auto headers = j.find("headersByField");
  if (headers != j.end() && headers->is_object()) tpl.headersByField = fieldHeaders(*headers);
  return tpl;
}

}  // namespace quorvial::readers
