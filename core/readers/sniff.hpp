#pragma once
// Which reader a decoded file goes to, judged from its first 4,000
// characters (UTF-16 units, as the page counts them).
#include <string_view>

namespace quorvial::readers {

inline constexpr std::size_t kSniffWindowUnits = 4000;

// "835", "837", "ack", "csv" or "unknown".
std::string_view sniffFileType(std::string_view text);

}  // namespace quorvial::readers
