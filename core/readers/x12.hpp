#pragma once
// The bottom layer of every X12 reader: delimiters, segments, and the small
// readings the 835, 837, 277CA and 999 readers share.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/readers/issue.hpp"
#include "core/readers/money.hpp"

namespace quorvial::readers {

// Each separator is one character, held as its UTF-8 bytes (a windows-1252
// file can give a separator such as "§" that is two bytes in UTF-8).
struct Delimiters {
  std::string element;
  std::string component;
  std::string segment;  // "\n" means one segment per line
  std::optional<std::string> repetition;

  bool operator==(const Delimiters&) const = default;
};

Delimiters defaultDelimiters();

struct Segment {
  int index = 0;
  std::string id;
  std::vector<std::string> elements;  // [0] is the id; the rest exactly as written
  std::string raw;
};

struct PersonName {
  std::string last;
  std::string first;
  std::string middle;
  std::string idQualifier;
  std::string id;

  bool operator==(const PersonName&) const = default;
};

// A file that cannot be read at all; the message reaches the user unchanged.
class X12FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static constexpr const char* name = "X12FatalError";
};

struct DetectedDelimiters {
  Delimiters delimiters;
  bool hasIsa = false;
};

struct SplitResult {
  Delimiters delimiters;
  std::vector<Segment> segments;
  bool hasIsa = false;
};

inline constexpr const char* kNotX12Message =
    "This file does not look like X12 EDI (no ISA/GS/ST header found).";
inline constexpr const char* kNoTransactionMessage = "No ST transaction set found in file.";

DetectedDelimiters detectDelimiters(std::string_view text);
// `keepRaw` false leaves every Segment's raw empty, for readers that never
// look at it (a large file's raw texts are another copy of it).
SplitResult splitSegments(std::string_view text, bool keepRaw = true);

// The element at `position`, trimmed; empty when absent.
std::string elementAt(const Segment* segment, std::size_t position);
std::string_view elementView(const Segment* segment, std::size_t position);

std::vector<std::string> splitComposite(std::string_view text, const Delimiters& delimiters);

struct LenientComposite {
  std::vector<std::string> parts;
  std::optional<std::string> mismatch;  // the separator used when not the file's own
};
inline constexpr const char* componentFallbacks[] = {":", ">", "|", "^"};
LenientComposite splitCompositeLenient(std::string_view text, const Delimiters& delimiters);

bool isCalendarDate(int year, int month, int day);
// CCYYMMDD, YYMMDD or CCYYMMDD-CCYYMMDD to "YYYY-MM-DD"; anything else "".
std::string normalizeX12Date(std::string_view text);
// A date element that may hold a range ("20240301-20240305", "240301-240305"):
// the part before the first "-" read as a date.
std::string rangeStartDate(std::string_view text);

PersonName emptyName();
PersonName readName(const Segment& segment);

// The element in cents; 0 and a "BAD_AMOUNT" issue when it is not money.
Cents readAmount(const Segment& segment, std::size_t position, std::vector<Issue>& issues);

}  // namespace quorvial::readers
