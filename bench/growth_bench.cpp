// Inputs that once took time or memory with the square of their size, each
// at n and 2n so the growth shows side by side (twice the time is linear):
// a BAI2 credit with many continuation records, one claim of many lines on
// both sides, many remitted and submitted claims under one PCN, and a
// remittance of many interchanges whose separators alternate. They print
// figures and assert nothing. The smaller sizes are there to compare with
// code that still grew with the square (the larger ones would not finish
// there, or not fit in memory).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/peak_rss.hpp"
#include "core/bank/statement.hpp"
#include "core/engine/analysis.hpp"
#include "core/readers/remit.hpp"

namespace {

namespace bank = quorvial::bank;
namespace engine = quorvial::engine;
namespace readers = quorvial::readers;
namespace money = quorvial::money;

const char* const kCodes[] = {"99213", "99214", "97110", "97140", "90837", "J1100"};
const char* const kDates[] = {"2026-03-02", "2026-03-03", "2026-03-04"};

void BM_GrowthBai2Continuations(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string text = "01,BANK,PRACTICE,240105,0800,1,80,,2/\n16,165,150000,0,REF1,,HCCLAIMPMT/\n";
  for (std::size_t i = 0; i < n; ++i)
    text += "88,CONTINUED DETAIL " + std::to_string(i) + " OF THE CREDIT/\n";
  text += "49,150000,3/\n99,150000,1,4/\n";
  for (auto _ : state) benchmark::DoNotOptimize(bank::parseBai2(text, "s.bai"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["records"] = static_cast<double>(n);
}

readers::ServiceLine remittedLine(std::size_t i) {
  readers::ServiceLine l;
  l.id = "r1:t0:c0:l" + std::to_string(i);
  l.procedure = kCodes[i % 6];
  l.charge = 10000 + static_cast<money::Cents>(i % 7) * 100;
  l.paid = 8000;
  l.units = "1";
  l.serviceDate = kDates[i % 3];
  return l;
}

readers::SubmittedLine submittedLine(std::size_t i) {
  readers::SubmittedLine l;
  // The same codes in another order, so every remitted line looks past the
  // lines already paired.
  l.procedure = kCodes[(i + 3) % 6];
  l.charge = 10000 + static_cast<money::Cents>(i % 7) * 100;
  l.units = "1";
  l.serviceDate = kDates[(i + 1) % 3];
  return l;
}

readers::RemitClaim remittedClaim(std::string pcn, std::size_t c,
                                  std::vector<readers::ServiceLine> lines) {
  readers::RemitClaim claim;
  claim.id = "r1:t0:c" + std::to_string(c);
  claim.pcn = std::move(pcn);
  claim.status = "1";
  claim.patient.last = "SMITH";
  claim.patient.first = "ANA";
  claim.statementFrom = kDates[c % 3];
  for (const auto& l : lines) {
    claim.charge += l.charge;
    claim.paid += l.paid;
  }
  claim.charge += static_cast<money::Cents>(c % 5);
  claim.serviceLines = std::move(lines);
  return claim;
}

readers::SubmittedClaim submittedClaim(std::string pcn, std::size_t c,
                                       std::vector<readers::SubmittedLine> lines) {
  readers::SubmittedClaim claim;
  claim.id = "s1:c" + std::to_string(c);
  claim.source = "837P";
  claim.pcn = std::move(pcn);
  claim.serviceDate = kDates[c % 3];
  claim.submittedDate = claim.serviceDate;
  claim.payerName = "ACME";
  claim.patient.last = "SMITH";
  claim.patient.first = "ANA";
  for (const auto& l : lines) claim.charge += l.charge;
  claim.charge += static_cast<money::Cents>(c % 3);
  claim.lines = std::move(lines);
  return claim;
}

struct Files {
  readers::RemitFile remit;
  readers::SubmissionFile submission;
};

Files filesOf(std::vector<readers::RemitClaim> remitted,
              std::vector<readers::SubmittedClaim> submitted) {
  Files f;
  f.remit.id = "r1";
  f.remit.name = "r1.835";
  readers::Payment& p = f.remit.payments.emplace_back();
  p.id = "r1:t0";
  p.fileId = "r1";
  p.payer.name = "ACME";
  p.paymentDate = "2026-03-20";
  p.traceNumber = "TRN1";
  p.claims = std::move(remitted);
  for (const auto& c : p.claims) p.amount += c.paid;
  p.totals.sumClaimPaid = p.amount;
  p.totals.expectedPayment = p.amount;
  f.submission.id = "s1";
  f.submission.kind = "837P";
  f.submission.claims = std::move(submitted);
  return f;
}

void analyse(benchmark::State& state, const Files& files, std::size_t n) {
  engine::AnalysisOptions options;
  options.today = "2026-04-01";
  for (auto _ : state)
    benchmark::DoNotOptimize(engine::analyzeRemits({&files.remit}, {&files.submission}, options));
  state.counters["n"] = static_cast<double>(n);
  state.counters["peakRssMB"] = quorvial::bench::peakRssMb();
}

// One claim of n lines, remitted and submitted.
void BM_GrowthOneClaimLines(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<readers::ServiceLine> remitted;
  std::vector<readers::SubmittedLine> submitted;
  for (std::size_t i = 0; i < n; ++i) {
    remitted.push_back(remittedLine(i));
    submitted.push_back(submittedLine(i));
  }
  const Files files = filesOf({remittedClaim("P1", 0, std::move(remitted))},
                              {submittedClaim("P1", 0, std::move(submitted))});
  analyse(state, files, n);
}

// n remitted and n submitted claims of one line each, all under one PCN.
void BM_GrowthSharedPcn(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<readers::RemitClaim> remitted;
  std::vector<readers::SubmittedClaim> submitted;
  for (std::size_t c = 0; c < n; ++c) {
    remitted.push_back(remittedClaim("SHARED", c, {remittedLine(c)}));
    submitted.push_back(submittedClaim("SHARED", c, {submittedLine(c)}));
  }
  const Files files = filesOf(std::move(remitted), std::move(submitted));
  analyse(state, files, n);
}

// n interchanges of one payment each, written alternately with "*" and "|".
void BM_GrowthAlternatingSeparators(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string control = std::to_string(100000000 + i);
    std::string x =
        "ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *240105*"
        "1200*^*00501*" +
        control +
        "*0*P*:~GS*HP*PAYER*CLINIC*20240105*1200*1*X*"
        "005010X221A1~ST*835*0001~BPR*I*100*C*ACH************20240105~TRN*1*T" +
        control + "*1~N1*PR*ACME~N1*PE*CLINIC*XX*1234567893~CLP*P" + control +
        "*1*100*100**MC*ICN1~SE*7*0001~GE*1*1~IEA*1*" + control + "~\n";
    if (i % 2 == 1)
      for (char& c : x)
        if (c == '*') c = '|';
    text += x;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(readers::parse835(text, "alternating.835", {"r1", 0}));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["interchanges"] = static_cast<double>(n);
}

}  // namespace

BENCHMARK(BM_GrowthAlternatingSeparators)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_GrowthBai2Continuations)
    ->Arg(6250)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowthOneClaimLines)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_GrowthSharedPcn)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
