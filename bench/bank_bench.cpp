// The bank tie-out at a practice's scale: a year of BAI2 statements (twelve
// monthly files, about 5,000 credits in all) read and matched against every
// payment of the 500-file corpus. Goal: well under 200 ms for reading and
// matching together. The credits hold each ERA's deposit (most with its
// trace, some only with amount and date, a few short by a fee) among
// ordinary credits that no ERA explains.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/generator/corpus.hpp"
#include "core/bank/matching.hpp"
#include "core/bank/statement.hpp"
#include "core/readers/remit.hpp"

namespace {

namespace bank = quorvial::bank;
namespace readers = quorvial::readers;

struct TieOutInput {
  std::vector<readers::RemitFile> remits;
  std::vector<std::string> statements;  // BAI2 texts, one per month
  std::size_t credits = 0;
};

const TieOutInput& input() {
  static const TieOutInput in = [] {
    TieOutInput out;
    quorvial::bench::Rng rng(1);
    for (int f = 0; f < 500; ++f) {
      auto set = quorvial::bench::generateSet(rng, f, {});
      out.remits.push_back(readers::parse835(set.remit, "remit-" + std::to_string(f + 1) + ".835",
                                             {"r" + std::to_string(f + 1), 0}));
    }
    std::vector<std::string> months(12);
    auto credit = [&](int month, const std::string& record) {
      months[static_cast<std::size_t>(month)] += record;
      ++out.credits;
    };
    quorvial::bench::Rng noise(7);
    for (const auto& file : out.remits)
      for (const auto& p : file.payments) {
        if (p.amount <= 0) continue;
        const int kind = noise.below(10);
        const std::string amount = std::to_string(kind == 9 ? p.amount - 150 : p.amount);
        // The ERAs are all dated in February; their deposits land there.
        const std::string trace = kind < 7 || kind == 9 ? p.traceNumber : "";
        credit(1, "16,165," + amount + ",0,BNK" + std::to_string(noise.below(1000000)) + "," +
                      trace + ",HCCLAIMPMT " + p.payer.name + "/\n88,EFT CREDIT/\n");
      }
    while (out.credits < 5000) {
      const int month = noise.below(12);
      credit(month, "16," + std::to_string(100 + noise.below(300)) + "," +
                        std::to_string(1000 + noise.below(5000000)) + ",0,BNK" +
                        std::to_string(noise.below(1000000)) + ",,MISC DEPOSIT " +
                        std::to_string(noise.below(100000)) + "/\n");
    }
    for (int m = 0; m < 12; ++m) {
      char date[8];
      std::snprintf(date, sizeof date, "24%02d16", m + 1);
      out.statements.push_back(
          "01,BANK,PRACTICE," + std::string(date) + ",0800,1,80,,2/\n02,PRACTICE,BANK,1," + date +
          ",0800,USD,2/\n03,123456789,USD,010,0,,,/\n" + months[static_cast<std::size_t>(m)] +
          "49,0,0/\n98,0,1,0/\n99,0,1,0/\n");
    }
    return out;
  }();
  return in;
}

std::vector<const readers::RemitFile*> remitPointers() {
  std::vector<const readers::RemitFile*> out;
  for (const auto& f : input().remits) out.push_back(&f);
  return out;
}

std::vector<bank::BankDeposit> readStatements() {
  std::vector<bank::BankDeposit> deposits;
  for (std::size_t m = 0; m < input().statements.size(); ++m)
    for (auto& d :
         bank::parseBankStatement(input().statements[m], "month-" + std::to_string(m + 1) + ".bai"))
      deposits.push_back(std::move(d));
  return deposits;
}

void counters(benchmark::State& state, const bank::DepositTieOut& t, std::size_t deposits) {
  state.counters["payments"] = static_cast<double>(t.matches.size());
  state.counters["deposits"] = static_cast<double>(deposits);
  state.counters["matched"] = t.matchedCount;
  state.counters["mismatch"] = t.mismatchCount;
  state.counters["unmatched"] = static_cast<double>(t.unmatchedDeposits.size());
}

void BM_BankReadStatements(benchmark::State& state) {
  input();
  std::size_t count = 0;
  for (auto _ : state) {
    auto deposits = readStatements();
    count = deposits.size();
    benchmark::DoNotOptimize(deposits.data());
  }
  state.counters["deposits"] = static_cast<double>(count);
}
BENCHMARK(BM_BankReadStatements)->Unit(benchmark::kMillisecond);

void BM_BankMatchDeposits(benchmark::State& state) {
  const auto remits = remitPointers();
  const auto deposits = readStatements();
  bank::DepositTieOut t;
  for (auto _ : state) {
    t = bank::matchDeposits(remits, deposits);
    benchmark::DoNotOptimize(t.matches.data());
  }
  counters(state, t, deposits.size());
}
BENCHMARK(BM_BankMatchDeposits)->Unit(benchmark::kMillisecond);

// What the view costs when a year of statements is imported: read, then match.
void BM_BankReadAndMatch(benchmark::State& state) {
  const auto remits = remitPointers();
  bank::DepositTieOut t;
  std::size_t count = 0;
  for (auto _ : state) {
    const auto deposits = readStatements();
    t = bank::matchDeposits(remits, deposits);
    count = deposits.size();
    benchmark::DoNotOptimize(t.matches.data());
  }
  counters(state, t, count);
}
BENCHMARK(BM_BankReadAndMatch)->Unit(benchmark::kMillisecond);

}  // namespace
