#pragma once
// Expected allowed amounts from contract fee rows and from the built-in
// subset of the CY 2026 Medicare physician fee schedule.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/engine/categories.hpp"
#include "core/engine/settings.hpp"
#include "core/money/money.hpp"
#include "core/readers/short_text.hpp"

namespace quorvial::engine {

using money::Cents;

struct ExpectedPrice {
  Cents allowedCents = 0;
  EvidenceTier source = EvidenceTier::contract;  // contract or mpfs
  std::string label;

  bool operator==(const ExpectedPrice&) const = default;
};

struct MpfsConversionFactors {
  double nonQpp;
  double qpp;
};
inline constexpr MpfsConversionFactors mpfsConversionFactors{33.4009, 33.5675};

struct MpfsSchedule {
  const char* version;
  const char* effectiveFrom;
  const char* effectiveTo;
  const char* source;
  const char* sourceUrl;
  const char* coverageNote;
};
extern const MpfsSchedule mpfsSchedule;

struct MpfsLocality {
  const char* label;
  double work;
  double pe;
  double mp;
};
extern const std::vector<MpfsLocality> mpfsLocalities;

struct MpfsRvu {
  const char* code;
  double work;
  double peNonFacility;
  double peFacility;
  double mp;
  const char* label;
};
extern const std::vector<MpfsRvu> mpfsRvus;

bool mpfsYearCheck(std::string_view serviceDate);
std::optional<Cents> mpfsPrice(std::string_view code, const MpfsSettings& settings);

// The payer counts as Medicare for pricing: filing indicator MB/MA, or one
// of the Medicare contractors' names anywhere in the payer's name.
bool isMedicareForPricing(std::string_view payerName, std::string_view filingIndicator);

// A line's modifiers as either kind of line holds them (a submitted line's
// strings, a remitted one's packed codes), read where they are.
class Modifiers {
 public:
  Modifiers(const std::vector<std::string>& texts)  // NOLINT(google-explicit-constructor)
      : texts_(&texts) {}
  Modifiers(const readers::CodeList& codes)  // NOLINT(google-explicit-constructor)
      : codes_(&codes) {}

  template <class Visit>
  void each(Visit visit) const {
    if (texts_ != nullptr)
      for (const std::string& m : *texts_) visit(std::string_view(m));
    else
      for (std::string_view m : *codes_) visit(m);
  }

 private:
  const std::vector<std::string>* texts_ = nullptr;
  const readers::CodeList* codes_ = nullptr;
};

// Contract rows made ready once for many lookups (an analysis prices every
// line): normalised, and grouped by procedure in their original order.
class FeeIndex {
 public:
  struct Row {
    const FeeRate* rate;
    std::string pattern;                  // normalised; "*" for any payer
    std::optional<std::string> modifier;  // normalised, when the row names one
    int specificity;
  };
  FeeIndex() = default;
  explicit FeeIndex(const std::vector<FeeRate>& rows);
  // lookupExpectedAllowed over these rows.
  std::optional<ExpectedPrice> lookup(std::string_view payerName, std::string_view filingIndicator,
                                      std::string_view procedure, Modifiers modifiers,
                                      const std::optional<MpfsSettings>& mpfs,
                                      std::string_view serviceDate) const;

 private:
  std::unordered_map<std::string, std::vector<Row>> byCode_;
};

// The most specific contract row (payer pattern, then modifier; the first
// row among equals), else the MPFS price for Medicare payers.
std::optional<ExpectedPrice> lookupExpectedAllowed(
    std::string_view payerName, std::string_view filingIndicator, std::string_view procedure,
    const std::vector<std::string>& modifiers, const std::vector<FeeRate>& feeRows,
    const std::optional<MpfsSettings>& mpfs, std::string_view serviceDate);

std::vector<FeeRate> parseFeeScheduleCsv(std::string_view text);
// The same, naming in `notes` the rows left out for a reason the user can
// mend: an amount written with a decimal comma, a quotation mark never
// closed ("Row 4: ..."; rows counted from 1 with the header).
std::vector<FeeRate> parseFeeScheduleCsv(std::string_view text, std::vector<std::string>& notes);

void to_json(nlohmann::json& j, const ExpectedPrice& price);
nlohmann::json mpfsScheduleJson();

}  // namespace quorvial::engine
