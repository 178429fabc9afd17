#pragma once
// The sample data: one 837P with 59 scripted claims and three 835s, built
// from a fixed seed so the same day always gives the same bytes. Every date
// is counted back from the day passed in.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/money.hpp"

namespace quorvial::demo {

using money::Cents;

struct DemoFile {
  std::string name;
  std::string text;
};

// A 32-bit linear congruential source of numbers in [0, 1).
class DemoRandom {
 public:
  explicit DemoRandom(std::uint32_t seed) : state_(seed) {}
  double operator()() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_) / 4294967296.0;
  }

 private:
  std::uint32_t state_;
};

inline DemoRandom demoRandom(std::uint32_t seed) {
  return DemoRandom(seed);
}
inline constexpr std::uint32_t demoSeed = 835837;

struct DemoPayer {
  std::string key;
  std::string name;
  std::string payerId;
  std::string filingCode;
  std::string paymentMethod;
  std::optional<Cents> copay;            // copay payers
  std::optional<int> coinsurance;        // percent, coinsurance payers
  bool medicare = false;                 // sequestration applies
  std::map<std::string, Cents> allowed;  // per unit
};

const std::vector<DemoPayer>& demoPayers();
const DemoPayer& demoPayer(std::string_view key);
const std::map<std::string, Cents>& demoCharges();

struct DemoProvider {
  std::string name;
  std::string npi;
  std::string tin;
};
const DemoProvider& demoProvider();

struct DemoPatient {
  std::string last;
  std::string first;
  std::string id;
};

struct DemoLine {
  std::string cpt;
  std::string mods;
  int units = 1;
  std::string dos;
  std::string ctrl;
  Cents charge = 0;
  std::optional<std::string> paidCpt;
  bool reportOriginal = false;
};

struct DemoClaim {
  std::string pcn;
  std::string payer;
  DemoPatient patient;
  std::vector<DemoLine> lines;
  std::string submitted;
  std::string scenario;
  std::string icn;
};

std::vector<DemoClaim> demoClaims(std::string_view today);

// 11250 → "112.5", 3000 → "30", 1205 → "12.05", -13000 → "-130".
std::string x12Amount(Cents cents);
// "2026-12-16" → "20261216".
std::string compactDate(std::string_view isoDate);

std::vector<DemoFile> generateDemoFiles(std::string_view today);

}  // namespace quorvial::demo
