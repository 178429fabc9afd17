// Throughput of the 835 reader on a large synthetic remittance (about 50 MB,
// the size of a big payer's weekly file), and of writing its JSON form.
#include <benchmark/benchmark.h>

#include <string>

#include "core/readers/remit.hpp"

namespace {

using namespace quorvial::readers;

// One transaction of `claims` claims with three lines each, in an envelope.
std::string syntheticRemit(int claims) {
  // The amounts balance: a claim pays 240.00, three lines of 80.00, so 80000 claims make a BPR
  // total of 19200000. The product is an int and would overflow near nine million claims.
  std::string out =
      "ISA*00*          *00*          *ZZ*PAYER          *ZZ*PROVIDER       *240105*1200*^*00501*"
      "000000001*0*P*:~\nGS*HP*PAYER*PROVIDER*20240105*1200*1*X*005010X221A1~\nST*835*0001~\n"
      "BPR*I*" + std::to_string(claims * 240) +
      "*C*ACH*CCP*01*011000015*DA*123456789*1512345678**01*021000021*DA*987654321*20240105~\n"
      "TRN*1*EFT1*1512345678~\nN1*PR*ACME HEALTH PLAN*XV*ACME01~\nN1*PE*CLINIC*XX*1234567893~\n";
  // A claim takes well under 620 bytes, so a large text is appended without the string growing and
  // copying itself.
  out.reserve(static_cast<std::size_t>(claims) * 620);
  int segments = 6;
  for (int c = 0; c < claims; ++c) {
    std::string pcn = "PCN" + std::to_string(c);
    out += "LX*1~\nCLP*" + pcn + "*1*360.00*240.00*30.00*12*PCC" + std::to_string(c) + "*11*1~\n";
    out += "NM1*QC*1*DOE*JANE****MI*M" + std::to_string(c) + "~\nDTM*232*20231201~\n";
    segments += 4;
    for (int l = 0; l < 3; ++l) {
      // Each line adds up: 120.00 charged less 30.00 and 10.00 adjusted leaves the 80.00 paid, and
      // 90.00 is the charge less the first adjustment. The three 10.00 amounts make the 30.00 in
      // CLP.
      out += "SVC*HC:9921" + std::to_string(l) + ":25*120.00*80.00**1~\nDTM*472*20231201~\n"
             "CAS*CO*45*30.00~\nCAS*PR*2*10.00~\nAMT*B6*90.00~\nREF*6R*L" + std::to_string(l) +
             "~\n";
      segments += 6;
    }
  }
  out += "SE*" + std::to_string(segments + 1) + "*0001~\nGE*1*1~\nIEA*1*000000001~\n";
  return out;
}

const std::string& bigRemit() {
  static const std::string text = syntheticRemit(80000);
  return text;
}

void BM_parse835(benchmark::State& state) {
  // Fetched before the loop, so generating the text is not timed.
  const std::string& text = bigRemit();
  for (auto _ : state) {
    // The result dies at the end of each pass, so the time includes freeing the parsed records as
    // well as building them.
    RemitFile file = parse835(text, "big.835", Parse835Options{"r1", static_cast<std::int64_t>(text.size())});
    benchmark::DoNotOptimize(file.payments.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_parse835)->Unit(benchmark::kMillisecond);

void BM_remitFileJson(benchmark::State& state) {
  const std::string& text = bigRemit();
  // Parsed once outside the loop, so only the JSON writing is timed.
  RemitFile file = parse835(text, "big.835", Parse835Options{"r1", static_cast<std::int64_t>(text.size())});
  for (auto _ : state) {
    std::string json = remitFileJson(file);
    benchmark::DoNotOptimize(json.data());
  }
  // The rate counts bytes of 835 input, not of JSON written, so it can be set beside the parsing
  // figure.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_remitFileJson)->Unit(benchmark::kMillisecond);

}  // namespace
