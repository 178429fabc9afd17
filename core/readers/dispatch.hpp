#pragma once
// One loaded file (already taken out of its archive) to its ParseEntry:
// decoded, sniffed and handed to the 835, 837, acknowledgement or CSV reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvial::readers {

// Files read per call, counted after archives are expanded.
inline constexpr std::size_t maxFilesPerParse = 200;

inline constexpr const char* kNotRecognizedMessage =
    "Not recognized as an 835, 837, 277CA, 999 or CSV file.";
inline constexpr const char* kParseFailedPrefix = "Parse failed: ";
inline constexpr const char* kZipFailedPrefix = "Could not open zip: ";
inline constexpr const char* kCapMessage = "Only the first 200 files were read.";

nlohmann::json errorEntry(std::string_view name, std::string_view message);

// Reads one file. `counter` is the reader instance's file-id counter: it is
// raised by one for every X12 file (before its reader runs, so a file the
// reader refuses keeps its number). Never throws for bad input.
nlohmann::json readFile(std::string_view name, std::string_view bytes, std::int64_t& counter);

// The last entry when `expandedCount` files exceed the cap, else none.
std::optional<nlohmann::json> capEntry(std::size_t expandedCount);

}  // namespace quorvial::readers
