// Fuzz harness for the 837 claim reader: any bytes must give a SubmissionFile
// that serialises, or the reader's own refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/readers/json.hpp"
#include "core/readers/submission.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace readers = quorvial::readers;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    readers::SubmissionFile file = readers::parse837(text, "fuzz.837", {"s1"});
    (void)readers::dumpJson(nlohmann::json(file));
  } catch (const readers::X12FatalError&) {
  }
  return 0;
}
