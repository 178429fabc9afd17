#pragma once
// A workspace's engine settings: contract fee rows, the physician fee
// schedule settings and the detection settings with custom payer rules.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/money/money.hpp"

namespace quorvial::engine {

struct FeeRate {
  std::string id;
  std::string payerPattern = "*";
  std::string procedure;
  std::optional<std::string> modifier;
  money::Cents allowedCents = 0;
  std::optional<std::string> note;

  bool operator==(const FeeRate&) const = default;
};

struct MpfsSettings {
  bool enabled = false;
  bool qpp = false;
  std::string localityLabel = "National average (1.000 / 1.000 / 1.000)";
  double workGpci = 1;
  double peGpci = 1;
  double mpGpci = 1;
  bool nonFacility = true;

  bool operator==(const MpfsSettings&) const = default;
};

inline MpfsSettings mpfsDefaults() {
  return MpfsSettings{};
}

struct CustomPayerRule {
  std::string pattern;
  long long appealDays = 0;
  long long timelyFilingDays = 0;

  bool operator==(const CustomPayerRule&) const = default;
};

struct DetectionSettings {
  long long ghostDays = 30;
  long long minSamples = 5;
  long long lookbackDays = 365;
  std::vector<CustomPayerRule> rules;

  bool operator==(const DetectionSettings&) const = default;
};

inline DetectionSettings defaultDetectionSettings() {
  return DetectionSettings{};
}

void to_json(nlohmann::json& j, const FeeRate& rate);
void to_json(nlohmann::json& j, const MpfsSettings& mpfs);
void to_json(nlohmann::json& j, const CustomPayerRule& rule);
void to_json(nlohmann::json& j, const DetectionSettings& settings);

// Type-safe readers: each field of `stored` replaces the matching field of
// `base` only when it has the expected type.
MpfsSettings overlayMpfs(MpfsSettings base, const nlohmann::json& stored);
DetectionSettings overlaySettings(DetectionSettings base, const nlohmann::json& stored);
// A fee row, or none when the entry lacks a usable procedure or amount.
std::optional<FeeRate> feeRateFromJson(const nlohmann::json& stored);

// Appends `added` to `existing`, renaming any id already in use with a
// counter suffix ("fs-0-99213-2"), so removing one row never removes
// another. Importing the same file twice is the common way to collide.
void appendFeeRates(std::vector<FeeRate>& existing, const std::vector<FeeRate>& added);

}  // namespace quorvial::engine
