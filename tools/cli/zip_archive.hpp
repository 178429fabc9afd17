#pragma once
// Zip archives for the command line, read the way the page reads them with
// its zip library: members in central-directory order, duplicates kept, the
// same skip rules and names, and the same size bounds.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::cli {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ZipMember {
  std::string name;  // the archive's name, "/" and the member's last path part
  std::string bytes;
  // Set when the member cannot be read: the reason, after "Could not open
  // zip: " (its data does not match its checksum or declared size, or it is
  // encrypted).
  std::string error;
};

struct ZipContents {
  std::vector<ZipMember> members;  // the kept members up to the room given
  std::size_t beyond = 0;          // kept members past it: counted, never inflated
};

inline constexpr std::uint64_t kMaxMemberBytes = 200ull << 20;
inline constexpr std::uint64_t kMaxArchiveBytes = 1ull << 30;

inline constexpr const char* kMemberTooLarge = "a member would expand to more than 200 MiB";
inline constexpr const char* kArchiveTooLarge = "the members would expand to more than 1 GiB";
inline constexpr const char* kDamagedMember = "damaged archive member";
inline constexpr const char* kNoFiles = "the archive holds no files";
inline constexpr const char* kDropTooLarge =
    "the archives of this drop would expand to more than 1 GiB in all";
inline constexpr const char* kOverlappingMembers =
    "damaged archive: members overlap or share their data";
inline constexpr const char* kEncryptedMember = "encrypted members cannot be read";

// What the archives of one drop have inflated so far: the 1 GiB bound holds
// for all of them together.
struct DropBudget {
  std::uint64_t inflated = 0;
};

// Taken for an archive: a ".zip" name in any case, or bytes starting "PK".
bool looksLikeZip(std::string_view name, std::string_view bytes);

// The kept members; only the first `room` are inflated, each streamed and
// stopped at the size limits (counted in `drop` with the drop's other
// archives). Throws ZipError with the message the page shows after "Could
// not open zip: " when the archive as a whole cannot be read.
ZipContents readZip(std::string_view archiveName, std::string_view bytes,
                    std::size_t room = SIZE_MAX);
ZipContents readZip(std::string_view archiveName, std::string_view bytes, std::size_t room,
                    DropBudget& drop);

}  // namespace quorvial::cli
