#pragma once
// One loaded file (already taken out of its archive) to its ParseEntry:
// decoded, sniffed and handed to the 835, 837, acknowledgement or CSV reader.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/readers/ack.hpp"
#include "core/readers/csv.hpp"
#include "core/readers/remit.hpp"
#include "core/readers/submission.hpp"

namespace quorvial::readers {

// Files read per call, counted after archives are expanded.
inline constexpr std::size_t maxFilesPerParse = 200;

inline constexpr const char* kNotRecognizedMessage =
    "Not recognized as an 835, 837, 277CA, 999 or CSV file.";
inline constexpr const char* kParseFailedPrefix = "Parse failed: ";
inline constexpr const char* kZipFailedPrefix = "Could not open zip: ";
inline constexpr const char* kCapMessage = "Only the first 200 files were read.";
inline constexpr const char* kInexactSumsMessage =
    "The amounts in this file add up to more than $90,071,992,547,409.91, too much to total to "
    "the cent; it was not read.";

// True when the amounts of one kind in a remittance (charges, payments,
// patient responsibility, adjustments, allowed amounts, provider-level
// adjustments, the payments' amounts) add up, as magnitudes, past what the
// page can count to the cent: its totals would come out wrong, and every
// analysis holding it would be refused.
bool exceedsExactSums(const RemitFile& file);

nlohmann::json errorEntry(std::string_view name, std::string_view message);

// One read file as records: what the engine keeps, instead of its JSON.
struct ReadRecord {
  enum class Type { remit, submission, ack, csv, error };
  Type type = Type::error;
  std::string name;     // csv and error entries
  std::string message;  // error entries
  std::optional<RemitFile> remit;
  std::optional<SubmissionFile> submission;
  std::optional<AckFile> ack;
  CsvRows rows;  // csv entries
  // csv entries: what the user should know about the text (an unclosed
  // quote); the entry carries them only when there are any.
  std::vector<std::string> warnings;
};

// An X12 text broken into lines of one fixed width (64, 80, 100 columns: a
// mail or terminal program's wrapping) whose segments end with a character
// of their own, such as "~": the width, and `text` without those line
// breaks, which cut elements in two. 0, and `text` unchanged, otherwise.
std::size_t unwrapFixedWidth(std::string& text);
Issue lineWrappedIssue(std::size_t width);

// The size and two independent 64-bit hashes of a file's bytes: the key of
// "the same file loaded again". Two different files of one size agreeing on
// both by chance is out of reach.
std::string contentDigest(std::string_view bytes);
inline constexpr const char* kAlreadyLoadedPrefix = "Already loaded: ";

// Reads one file to its records, with the same numbering and the same
// messages as readFile. Never throws for bad input.
ReadRecord readFileRecord(std::string_view name, std::string_view bytes, std::int64_t& counter);
// The same, taking the bytes: a UTF-8 file keeps them as its text.
ReadRecord readTakenFileRecord(std::string_view name, std::string&& bytes, std::int64_t& counter);

// Reads one file to the JSON text of its ParseEntry. `counter` is the reader
// instance's file-id counter: it is raised by one for every X12 file (before
// its reader runs, so a file the reader refuses keeps its number). Never
// throws for bad input.
std::string readFile(std::string_view name, std::string_view bytes, std::int64_t& counter);

// The same entry written to `out` as it is made, taking the bytes (a UTF-8
// file keeps them as its text): a large file's entry is never held whole.
void writeFile(std::ostream& out, std::string_view name, std::string&& bytes,
               std::int64_t& counter);

// The last entry when `expandedCount` files exceed the cap, else none.
std::optional<nlohmann::json> capEntry(std::size_t expandedCount);

}  // namespace quorvial::readers
