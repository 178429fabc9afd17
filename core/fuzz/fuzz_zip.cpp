// Feeds arbitrary bytes to the archive reader as a dropped ".zip" and reads
// every member it gives, as a drop is read. Besides crashes and sanitizer
// reports it checks that the limits hold for what is actually inflated, that
// the room under the file cap is kept, and that a member is either read or
// named with its reason.
// fuzz-seeds: core/readers/tests/fixtures/zip
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/readers/dispatch.hpp"
#include "tools/cli/zip_archive.hpp"

namespace {

namespace cli = quorvial::cli;

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The last byte picks how much room is left under the cap.
  const std::size_t room = size == 0 ? 200 : data[size - 1] % 8;
  cli::ZipContents contents;
  try {
    contents = cli::readZip("fuzz.zip", bytes, room);
  } catch (const cli::ZipError& e) {
    require(e.what()[0] != '\0', "a refusal has a reason");
    return 0;
  }
  require(contents.members.size() <= room, "no member past the room is inflated");
  require(!contents.members.empty() || contents.beyond > 0, "an opened archive holds a file");
  std::uint64_t total = 0;
  std::int64_t counter = 0;
  for (const cli::ZipMember& member : contents.members) {
    require(member.name.rfind("fuzz.zip/", 0) == 0, "member named after its archive");
    require(member.error.empty() != member.bytes.empty(), "a member is read or named damaged");
    require(member.bytes.size() <= cli::kMaxMemberBytes, "member limit");
    total += member.bytes.size();
    if (member.error.empty()) {
      const std::string entry = quorvial::readers::readFile(member.name, member.bytes, counter);
      require(!entry.empty(), "an entry for every member");
    }
  }
  require(total <= cli::kMaxArchiveBytes, "archive limit");
  return 0;
}
