/*
 * Finds the amount a payer should have allowed for a service line, and reads the contract rates it
 * is compared with. A CSV fee schedule becomes FeeRate rows, FeeIndex groups them by procedure,
 * and a lookup picks the most specific row that fits the payer and modifiers. Only when no
 * contract row fits, and the payer counts as Medicare, is a price computed from the built-in MPFS
 * tables. The result carries its source and a label, so the two kinds of evidence stay apart.
 * Codes, payers and modifiers are trimmed and upper-cased on both sides before they are compared.
 */
#include "core/engine/pricing.hpp"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/engine/records.hpp"
#include "core/readers/csv.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::engine {
namespace {

// Index keys and lookup keys must both pass through this, or codes that differ only in case or
// outer blanks would miss each other.
std::string normalised(std::string_view s) {
  return text::toUpper(text::trim(s));
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

const MpfsRvu* findRvu(std::string_view code) {
  std::string key = normalised(code);
  for (const MpfsRvu& row : mpfsRvus)
    if (key == row.code) return &row;
  return nullptr;
}

// Quotes the pattern and modifier as they were entered, not in their normalised form, so the user
// can recognise the row.
std::string rateLabel(const FeeRate& row) {
  if (row.modifier && !text::isBlank(*row.modifier))
    return "Contract fee schedule (" + row.payerPattern + " \xC2\xB7 mod " + *row.modifier + ")";
  return "Contract fee schedule (" + row.payerPattern + ")";
}

}  // namespace

const MpfsSchedule mpfsSchedule{
    "CY 2026",
    "2026-01-01",
    "2026-12-31",
    "CMS CY 2026 MPFS Final Rule",
    "https://www.cms.gov/medicare/physician-fee-schedule/search",
    "29 high-frequency outpatient E/M, behavioral health, and PT/OT CPTs across 21 select MAC "
    "localities"};

// The three numbers are the work, practice expense and malpractice GPCIs, in that order. A value
// of 1 leaves that part of the price unscaled.
const std::vector<MpfsLocality> mpfsLocalities = {
    {"National average (1.000 / 1.000 / 1.000)", 1, 1, 1},
    {"Manhattan, NY", 1.069, 1.183, 1.564},
    {"NYC Suburbs / Long Island, NY", 1.055, 1.167, 1.482},
    {"Los Angeles, CA", 1.051, 1.174, 0.728},
    {"San Francisco / Bay Area, CA", 1.093, 1.337, 0.625},
    {"Rest of California", 1.028, 1.061, 0.665},
    {"Chicago, IL", 1.021, 1.056, 1.662},
    {"Dallas / Fort Worth, TX", 1.012, 1.029, 0.892},
    {"Houston, TX", 1.019, 1.026, 0.941},
    {"Rest of Texas", 1, 0.949, 0.858},
    {"Miami, FL", 1, 1.033, 2.138},
    {"Fort Lauderdale, FL", 1, 1.029, 1.644},
    {"Rest of Florida", 1, 0.967, 1.385},
    {"Metropolitan Boston, MA", 1.047, 1.153, 0.858},
    {"Seattle (King County), WA", 1.045, 1.148, 0.871},
    {"Atlanta, GA", 1, 1.008, 1.158},
    {"Phoenix / Arizona", 1, 0.985, 0.964},
    {"DC + MD/VA Suburbs", 1.053, 1.176, 1.132},
    {"Denver / Colorado", 1.012, 1.038, 0.895},
    {"Philadelphia, PA", 1.022, 1.069, 1.347},
    {"Detroit, MI", 1, 0.987, 1.448},
};

// After the code come work, non-facility PE, facility PE and malpractice RVUs. The values are set
// by position, so swapping the two PE columns would compile and price wrongly. A code without a
// row has no MPFS price.
const std::vector<MpfsRvu> mpfsRvus = {
    {"99202", 0.93, 1.14, 0.43, 0.09, "Office visit, new, straightforward"},
    {"99203", 1.6, 1.56, 0.72, 0.16, "Office visit, new, low MDM"},
    {"99204", 2.6, 2.13, 1.17, 0.23, "Office visit, new, moderate MDM"},
    {"99205", 3.5, 2.69, 1.61, 0.31, "Office visit, new, high MDM"},
    {"99211", 0.18, 0.48, 0.08, 0.01, "Office visit, est., minimal"},
    {"99212", 0.7, 0.91, 0.31, 0.06, "Office visit, est., straightforward"},
    {"99213", 1.3, 1.32, 0.59, 0.11, "Office visit, est., low MDM"},
    {"99214", 1.92, 1.78, 0.87, 0.14, "Office visit, est., moderate MDM"},
    {"99215", 2.8, 2.33, 1.29, 0.22, "Office visit, est., high MDM"},
    {"90791", 3, 2.12, 1.15, 0.16, "Psychiatric diagnostic evaluation"},
    {"90792", 3.25, 2.41, 1.38, 0.21, "Psychiatric diag eval w/ medical"},
    {"90832", 1.5, 0.78, 0.48, 0.08, "Psychotherapy, 30 min"},
    {"90834", 2, 1.01, 0.65, 0.11, "Psychotherapy, 45 min"},
    {"90837", 3, 1.44, 0.96, 0.16, "Psychotherapy, 60 min"},
    {"90846", 2.4, 0.56, 0.48, 0.11, "Family psychotherapy w/o patient"},
    {"90847", 2.5, 0.62, 0.53, 0.12, "Family psychotherapy w/ patient"},
    {"90853", 0.59, 0.23, 0.16, 0.03, "Group psychotherapy"},
    {"96130", 2.5, 1.16, 0.82, 0.11, "Psych testing eval, first hr"},
    {"96136", 0.7, 0.59, 0.23, 0.03, "Psych/neuropsych test admin, 30 min"},
    {"97110", 0.45, 0.43, 0.43, 0.02, "Therapeutic exercises, 15 min"},
    {"97112", 0.5, 0.5, 0.5, 0.02, "Neuromuscular re-education, 15 min"},
    {"97116", 0.45, 0.43, 0.43, 0.02, "Gait training, 15 min"},
    {"97140", 0.43, 0.37, 0.37, 0.02, "Manual therapy, 15 min"},
    {"97161", 1.2, 1.72, 1.72, 0.06, "PT evaluation, low complexity"},
    {"97162", 1.2, 1.72, 1.72, 0.06, "PT evaluation, moderate complexity"},
    {"97163", 1.2, 1.72, 1.72, 0.06, "PT evaluation, high complexity"},
    {"97164", 0.75, 1.23, 1.23, 0.04, "PT re-evaluation"},
    {"97530", 0.44, 0.65, 0.65, 0.02, "Therapeutic activities, 15 min"},
    {"97535", 0.45, 0.52, 0.52, 0.02, "Self-care / home management training"},
};

// False only when the date starts with a numeric year other than 2026: "2025-03-01" fails, while
// an empty or unreadable date passes. A missing date therefore doesn't block pricing.
bool mpfsYearCheck(std::string_view serviceDate) {
  if (text::utf16Length(serviceDate) < 4) return true;
  std::string_view year = text::cutUtf16(serviceDate, 4);
  // Four characters that are not a year (blanks included) pass.
  std::string_view trimmed = text::trim(year);
  if (trimmed.empty()) return true;
  int value = 0;
  for (char c : trimmed) {
    if (c < '0' || c > '9') return true;
    value = value * 10 + (c - '0');
  }
  return value == 2026;
}

// Each RVU is scaled by its GPCI, and the sum is multiplied by the conversion factor. With all
// GPCIs at 1, 99213 comes to 1.3 + 1.32 + 0.11 = 2.73 units outside a facility and 1.3 + 0.59 +
// 0.11 = 2.00 inside one.
std::optional<Cents> mpfsPrice(std::string_view code, const MpfsSettings& settings) {
  const MpfsRvu* rvu = findRvu(code);
  if (rvu == nullptr) return std::nullopt;
  double pe = settings.nonFacility ? rvu->peNonFacility : rvu->peFacility;
  double factor = settings.qpp ? mpfsConversionFactors.qpp : mpfsConversionFactors.nonQpp;
  double dollars =
      (rvu->work * settings.workGpci + pe * settings.peGpci + rvu->mp * settings.mpGpci) * factor;
  // Rounds once, at the end and in cents; rounding the three parts separately could shift the
  // price by a cent.
  return static_cast<Cents>(roundHalfUp(dollars * 100));
}

// Indicator MB or MA settles it at once; any other indicator, MC included, still leaves the
// decision to the payer's name.
bool isMedicareForPricing(std::string_view payerName, std::string_view filingIndicator) {
  if (filingIndicator == "MB" || filingIndicator == "MA") return true;
  static const char* const kNames[] = {"MEDICARE", "NOVITAS", "NORIDIAN", "PALMETTO",
                                       "NGS",      "WPS",     "CGS",      "FIRST COAST"};
  std::string payer = text::toUpper(payerName);
  for (const char* name : kNames)
    if (contains(payer, name)) return true;
  return false;
}

// Keeps pointers to the given rows, not copies, so the vector must outlive the index and must not
// be changed meanwhile.
FeeIndex::FeeIndex(const std::vector<FeeRate>& rows) {
  for (const FeeRate& row : rows) {
    Row prepared{&row, normalised(row.payerPattern), std::nullopt, 0};
    if (row.modifier && !text::isBlank(*row.modifier))
      prepared.modifier = normalised(*row.modifier);
    // A named payer weighs 2 and a modifier 1, giving 0 to 3. A row for the payer without a
    // modifier (2) therefore beats a "*" row with a matching modifier (1).
    prepared.specificity = (prepared.pattern != "*" ? 2 : 0) + (prepared.modifier ? 1 : 0);
    byCode_[normalised(row.procedure)].push_back(std::move(prepared));
  }
}

std::optional<ExpectedPrice> lookupExpectedAllowed(
    std::string_view payerName, std::string_view filingIndicator, std::string_view procedure,
    const std::vector<std::string>& modifiers, const std::vector<FeeRate>& feeRows,
    const std::optional<MpfsSettings>& mpfs, std::string_view serviceDate) {
  // Builds an index for this single call, which is costly when repeated; for many lines, build one
  // FeeIndex and call its lookup.
  return FeeIndex(feeRows).lookup(payerName, filingIndicator, procedure, modifiers, mpfs,
                                  serviceDate);
}

std::optional<ExpectedPrice> FeeIndex::lookup(std::string_view payerName,
                                              std::string_view filingIndicator,
                                              std::string_view procedure, Modifiers modifiers,
                                              const std::optional<MpfsSettings>& mpfs,
                                              std::string_view serviceDate) const {
  // Most analyses price most lines without a single contract row.
  auto found = byCode_.empty() ? byCode_.end() : byCode_.find(normalised(procedure));
  if (found != byCode_.end()) {
    // Payer and modifiers are normalised only once the procedure is known to have rows.
    std::string payer = normalised(payerName);
    std::vector<std::string> mods;
    modifiers.each([&mods](std::string_view m) { mods.push_back(normalised(m)); });
    const Row* best = nullptr;
    for (const Row& row : found->second) {
      // The pattern needs to be only a part of the payer's name, while a row's modifier must equal
      // one of the line's modifiers in full. A row without a modifier fits lines with any
      // modifiers.
      if (row.pattern != "*" && !contains(payer, row.pattern)) continue;
      if (row.modifier && std::find(mods.begin(), mods.end(), *row.modifier) == mods.end())
        continue;
      // The strict comparison keeps the earlier row when two are equally specific, so the order of
      // the fee schedule decides.
      if (best == nullptr || row.specificity > best->specificity) best = &row;
    }
    // A contract row is used whatever the service date; the year check applies to the MPFS price
    // alone.
    if (best != nullptr)
      return ExpectedPrice{best->rate->allowedCents, EvidenceTier::contract,
                           rateLabel(*best->rate)};
  }

  if (mpfs && mpfs->enabled && isMedicareForPricing(payerName, filingIndicator)) {
    // The tables hold one year's values, so a service dated in another year gets no price rather
    // than a wrong one.
    if (!mpfsYearCheck(serviceDate)) return std::nullopt;
    if (auto price = mpfsPrice(procedure, *mpfs)) {
      std::string label = std::string("Medicare MPFS ") + mpfsSchedule.version + " (" +
                          mpfsSchedule.effectiveFrom + "\xE2\x80\x93" + mpfsSchedule.effectiveTo +
                          " \xC2\xB7 " + (mpfs->nonFacility ? "Non-facility" : "Facility") +
                          " \xC2\xB7 " + mpfs->localityLabel + ")";
      return ExpectedPrice{*price, EvidenceTier::mpfs, label};
    }
  }
  return std::nullopt;
}

// For callers that don't need the notes; rows skipped with a note are skipped here without a
// trace.
std::vector<FeeRate> parseFeeScheduleCsv(std::string_view csvText) {
  std::vector<std::string> ignored;
  return parseFeeScheduleCsv(csvText, ignored);
}

// Returns an empty list when there is no data row, or no column for the procedure or the amount.
// Payer, modifier and note columns are optional.
std::vector<FeeRate> parseFeeScheduleCsv(std::string_view csvText,
                                         std::vector<std::string>& notes) {
  readers::CsvRows rows = readers::parseCsv(csvText, notes);
  if (rows.size() < 2) return {};
  std::vector<std::string> header;
  for (const std::string& cell : rows[0]) header.push_back(text::toLower(text::trim(cell)));
  // The leftmost header containing any of the words wins, so column order counts and word order
  // doesn't. Columns are not reserved: a header such as "plan code" answers for both payer and
  // procedure.
  auto column = [&](std::initializer_list<const char*> words) -> int {
    for (std::size_t i = 0; i < header.size(); ++i)
      for (const char* word : words)
        if (contains(header[i], word)) return static_cast<int>(i);
    return -1;
  };
  int payerCol = column({"payer", "insurance", "plan", "carrier"});
  int procedureCol = column({"cpt", "hcpcs", "procedure", "code"});
  int modifierCol = column({"modifier", "mod"});
  int amountCol = column({"allowed", "rate", "fee", "contract", "amount", "price"});
  int noteCol = column({"note", "comment", "description"});
  if (procedureCol < 0 || amountCol < 0) return {};

  std::vector<FeeRate> out;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // A missing column (-1) and a row too short to reach it both read as empty, so uneven rows
    // need no special case below.
    auto cell = [&](int col) -> std::string_view {
      return col >= 0 && static_cast<std::size_t>(col) < row.size() ? std::string_view(row[col])
                                                                    : std::string_view();
    };
    std::string procedure = normalised(cell(procedureCol));
    const std::string_view written = text::trim(cell(amountCol));
    // Checked before parsing, so that such an amount is reported instead of being misread or
    // dropped silently. Rows without a procedure give no note.
    if (!procedure.empty() && money::hasDecimalComma(written)) {
      // Rows are numbered from 1 with the header as row 1, so the first data row (r = 1) is called
      // Row 2.
      notes.push_back("Row " + std::to_string(r + 1) + ": amount \"" + std::string(written) +
                      "\" is written with a decimal comma and was not read; row skipped.");
      continue;
    }
    auto amount = money::tryParseCents(written);
    // Rows without a procedure, or with an unreadable, zero or negative amount, are skipped
    // without a note.
    if (procedure.empty() || !amount || *amount <= 0) continue;
    FeeRate rate;
    // The number is the row's place among the data rows, from 0, so the first one gives
    // "fs-0-99213". Skipped rows leave gaps, and the same procedure on two rows still gets two
    // ids.
    rate.id = "fs-" + std::to_string(r - 1) + "-" + procedure;
    std::string_view payer = text::trim(cell(payerCol));
    // A blank payer becomes "*" and must not stay empty: an empty pattern would be found in every
    // name and yet rank as a named payer, with specificity 2 instead of 0.
    rate.payerPattern = payer.empty() ? "*" : std::string(payer);
    rate.procedure = procedure;
    std::string modifier = normalised(cell(modifierCol));
    if (!modifier.empty()) rate.modifier = modifier;
    rate.allowedCents = *amount;
    std::string_view note = text::trim(cell(noteCol));
    if (!note.empty()) rate.note = std::string(note);
    out.push_back(std::move(rate));
  }
  return out;
}

void to_json(nlohmann::json& j, const ExpectedPrice& p) {
  j = nlohmann::json{
      {"allowedCents", p.allowedCents}, {"source", keyOf(p.source)}, {"label", p.label}};
}

// Builds the whole schedule anew on each call from the same tables that mpfsPrice uses, so what is
// shown can't differ from what is priced.
nlohmann::json mpfsScheduleJson() {
  nlohmann::json localities = nlohmann::json::array();
  for (const auto& l : mpfsLocalities)
    localities.push_back({{"label", l.label}, {"work", l.work}, {"pe", l.pe}, {"mp", l.mp}});
  nlohmann::json rvus = nlohmann::json::array();
  for (const auto& r : mpfsRvus)
    rvus.push_back({{"code", r.code},
                    {"work", r.work},
                    {"peNonFacility", r.peNonFacility},
                    {"peFacility", r.peFacility},
                    {"mp", r.mp},
                    {"label", r.label}});
  return nlohmann::json{
      {"version", mpfsSchedule.version},
      {"effectiveFrom", mpfsSchedule.effectiveFrom},
      {"effectiveTo", mpfsSchedule.effectiveTo},
      {"source", mpfsSchedule.source},
      {"sourceUrl", mpfsSchedule.sourceUrl},
      {"coverageNote", mpfsSchedule.coverageNote},
      {"localities", localities},
      {"rvus", rvus},
      {"conversionFactors",
       {{"nonQpp", mpfsConversionFactors.nonQpp}, {"qpp", mpfsConversionFactors.qpp}}}};
}

}  // namespace quorvial::engine
