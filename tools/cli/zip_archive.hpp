#pragma once
// Zip archives for the command line, read the way the page reads them with
// its zip library: members in central-directory order, duplicates kept, the
// same skip rules and names, and the same size bounds.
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
};

inline constexpr std::uint64_t kMaxMemberBytes = 200ull << 20;
inline constexpr std::uint64_t kMaxArchiveBytes = 1ull << 30;

// Taken for an archive: a ".zip" name in any case, or bytes starting "PK".
bool looksLikeZip(std::string_view name, std::string_view bytes);

// The kept members; throws ZipError with the message the page shows after
// "Could not open zip: ".
std::vector<ZipMember> readZip(std::string_view archiveName, std::string_view bytes);

}  // namespace quorvial::cli
