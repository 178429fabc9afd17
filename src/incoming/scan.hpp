#pragma once
// The folder import scan: turns a chosen folder into an ordered list of files
// the readers can probably use, and the two tests the watched folder shares.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvial::incoming {

inline constexpr std::size_t kMaxScanFiles = 500;
inline constexpr int kMaxScanDepth = 4;
inline constexpr std::size_t kSniffBytes = 4096;

// Appends qualifying files below `folder` to `found`, depth first, entries in
// byte order of their names, down to depth 4 and up to 500 paths. Hidden
// names, links, empty and oversized files are skipped; ".csv" files are
// taken by name, others need has_edi_extension and looks_like_edi.
// `cancelled`, when given, is asked before each entry; once it answers true
// the scan ends with what it has found.
void collect_files(const std::string& folder, int depth, std::vector<std::string>& found,
                   const std::function<bool()>& cancelled = {});
// The scan of a chosen folder (depth 0, fresh list).
std::vector<std::string> scan_folder(const std::string& folder,
                                     const std::function<bool()>& cancelled = {});

// True when the lower-cased extension is one of the 14 the readers know.
bool has_edi_extension(std::string_view path);
// True when the first 4096 bytes start with a zip signature or contain an
// X12 transaction-set header for 835, 837, 277 or 999.
bool looks_like_edi(const std::string& path);

// The text after the final component's last "."; empty when there is none
// (also when that "." is the name's first character).
std::string_view file_extension(std::string_view name);

}  // namespace quorvial::incoming
