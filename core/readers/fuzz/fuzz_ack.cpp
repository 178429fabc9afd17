// Fuzz harness for the 277CA and 999 reader: any bytes must give an AckFile
// that serialises, or the reader's own refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/readers/ack.hpp"
#include "core/readers/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace readers = quorvial::readers;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    readers::AckFile file = readers::parseAck(text, "fuzz.ack", {"a1"});
    (void)readers::dumpJson(nlohmann::json(file));
  } catch (const readers::X12FatalError&) {
  }
  return 0;
}
