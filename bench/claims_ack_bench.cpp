// Throughput of the 837 and 277CA/999 readers on large synthetic files.
#include <benchmark/benchmark.h>

#include <string>

#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"

namespace {

namespace readers = quorvial::readers;

// Builds one interchange with a single billing provider and appends the requested number of claims
// beneath it. The index goes into the member id, the claim number and the line control number, so
// claim 7 has W7, PCN7 and REF*6R*7.
std::string big837(int claims) {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240310*1200*^*00501*"
      "000000001*0*P*:~GS*HC*S*R*20240310*1200*1*X*005010X222A1~ST*837*0001*005010X222A1~"
      "BHT*0019*00*1*20240310*1200*CH~HL*1**20*1~NM1*85*2*CLINIC*****XX*1234567893~REF*EI*1~";
  for (int i = 0; i < claims; ++i) {
    std::string n = std::to_string(i);
    // The two service lines, 100 and 50, add up to the 150 in CLM. The first has its own date and
    // control number and the second has neither, so both forms of line are read.
    text += "HL*" + n + "*1*22*0~SBR*P*18*******CI~NM1*IL*1*DOE*JOHN****MI*W" + n +
            "~NM1*PR*2*ACME*****PI*A1~CLM*PCN" + n +
            "*150***11:B:1*Y*A*Y*Y~DTP*472*D8*20240305~LX*1~SV1*HC:99213:25*100*UN*1***1~"
            "DTP*472*D8*20240305~REF*6R*" +
            n + "~LX*2~SV1*HC:85025*50*UN*1~";
  }
  return text + "SE*1*0001~GE*1*1~IEA*1*000000001~";
}

// The text begins at ST, without an ISA or GS envelope, and uses "~" and ":" as its separators.
std::string big277(int claims) {
  std::string text =
      "ST*277*0001*005010X214~HL*1**20*1~NM1*PR*2*ACME*****PI*A1~HL*2*1*21*1~"
      "NM1*41*2*CH*****46*X~HL*3*2*19*1~NM1*85*2*CLINIC*****XX*1234567893~";
  for (int i = 0; i < claims; ++i) {
    std::string n = std::to_string(i);
    text += "HL*" + n + "*3*PT~NM1*QC*1*DOE*JOHN~TRN*2*PCN" + n +
            "~STC*A2:20*20240313*WQ*150~REF*1K*P" + n + "~DTP*472*D8*20240305~";
  }
  return text + "SE*1*0001~";
}

void BM_Parse837(benchmark::State& state) {
  std::string text = big837(static_cast<int>(state.range(0)));
  // The text is built before the loop, so its cost is not timed. The parsed file is a temporary,
  // so destroying it is part of the measured time.
  for (auto _ : state) benchmark::DoNotOptimize(readers::parse837(text, "big.837", {"s1"}));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Parse837)->Arg(10000)->Unit(benchmark::kMillisecond);

// The JSON text the page receives, written from records already read.
void BM_SubmissionJson(benchmark::State& state) {
  std::string text = big837(static_cast<int>(state.range(0)));
  readers::SubmissionFile file = readers::parse837(text, "big.837", {"s1"});
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Parsing is done before the loop; throughput therefore counts bytes of JSON written, not
    // bytes of 837 read.
    std::string json = readers::submissionFileJson(file);
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SubmissionJson)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Parse277ca(benchmark::State& state) {
  std::string text = big277(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(readers::parseAck(text, "big.277", {"a1"}));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Parse277ca)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
