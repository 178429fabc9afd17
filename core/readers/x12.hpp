#pragma once
// The bottom layer of every X12 reader: delimiters, segments, and the small
// readings the 835, 837, 277CA and 999 readers share.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/money/money.hpp"
#include "core/readers/issue.hpp"
#include "core/readers/segments.hpp"
#include "core/readers/short_text.hpp"
#include "core/text/unicode.hpp"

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

// Held in every claim of a large file (up to three times in a remittance
// claim): its parts inline up to fifteen bytes each.
struct PersonName {
  ShortText last;
  ShortText first;
  ShortCode middle;  // mostly an initial
  ShortCode idQualifier;
  ShortText id;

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

// A later interchange of the same file written with separators of its own
// (two remittances saved back to back): from its ISA, the kept segment at
// `segmentStart`, on, its segments use `delimiters`.
struct DelimiterChange {
  int segmentStart = 0;
  Delimiters delimiters;

  bool operator==(const DelimiterChange&) const = default;
};

struct SplitResult {
  Delimiters delimiters;  // the first interchange's
  SegmentList segments;   // ranges into the text split
  bool hasIsa = false;
  std::vector<DelimiterChange> changes;  // in segment order; empty for most files
  // What the envelope walk noticed (an interchange without its IEA), for the
  // file's issues.
  std::vector<Issue> issues;
};

// The separators the segment at `index` was written with (a binary search:
// a file of many interchanges asks for every segment).
const Delimiters& delimitersAt(const Delimiters& first, const std::vector<DelimiterChange>& changes,
                               int index);

inline constexpr const char* kNotX12Message =
    "This file does not look like X12 EDI (no ISA/GS/ST header found).";
inline constexpr const char* kNoTransactionMessage = "No ST transaction set found in file.";
inline constexpr const char* kDamagedHeaderMessage =
    "The interchange header (ISA segment) of this file is damaged, so its segments cannot be "
    "read. Download the file again from where it came from.";

inline constexpr const char* kMissingIeaMessage =
    "An interchange ends without its IEA segment: the next ISA follows before it. The next "
    "interchange was read with its own separators.";

inline constexpr const char* kTooLargeMessage =
    "This file is too large to read (over 4 GB). Split it into smaller files.";

DetectedDelimiters detectDelimiters(std::string_view text);
// The segments are ranges into `text`, which must outlive the result.
SplitResult splitSegments(std::string_view text);
// The same, with the result keeping the text alive itself.
SplitResult splitSegments(std::shared_ptr<const std::string> text);

// Whether the transaction set opened by the ST at `st` (a position in
// `segments`) runs into the next ST or the end of the file without its SE.
bool transactionTruncated(const SegmentList& segments, std::size_t st);
// The file-level "TRUNCATED" error for such a transaction set, at its ST.
Issue truncatedIssue(const Segment& st, std::string hint);

// Where a transaction set of a kind the reader skips, opened by the ST at
// `st`, ends: one past its SE; without one (`hasSe` false), at the next ST,
// GE or IEA, so that the set after it is still read.
std::size_t skippedSetEnd(const SegmentList& segments, std::size_t st, bool& hasSe);
// The warning for such a set without its SE ("not an 835", "not an 837").
Issue skippedSetWithoutSeIssue(const Segment& st, std::string_view notA);
// A segment outside any transaction set that is not part of the envelope
// (ISA, IEA, GS, GE, TA1): a CLP after its SE, say, which nothing reads.
bool strayOutsideTransaction(std::string_view id);
Issue strayIssue(const Segment& segment);

// The element at `position`, trimmed; empty when absent.
std::string elementAt(const Segment* segment, std::size_t position);
// The same as a view into the text. Inline: readers ask for every element
// they read, and nearly all of them begin and end with a printable ASCII
// byte (never white space nor part of a longer character), so have nothing
// to trim.
inline std::string_view elementView(const Segment* segment, std::size_t position) {
  if (segment == nullptr || position >= segment->elements.size()) return {};
  const std::string_view element = segment->elements[position];
  const auto printable = [](char c) {
    return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
  };
  if (element.empty() || (printable(element.front()) && printable(element.back()))) return element;
  return text::trim(element);
}

std::vector<std::string> splitComposite(std::string_view text, const Delimiters& delimiters);
// The same as views into `text`, written over `parts`.
void splitCompositeViews(std::string_view text, const Delimiters& delimiters,
                         std::vector<std::string_view>& parts);

struct LenientComposite {
  std::vector<std::string> parts;
  std::optional<std::string> mismatch;  // the separator used when not the file's own
};
inline constexpr const char* componentFallbacks[] = {":", ">", "|", "^"};
LenientComposite splitCompositeLenient(std::string_view text, const Delimiters& delimiters);
// The same as views into `text`, written over `parts`; the separator used
// when not the file's own, or null.
const char* splitCompositeLenient(std::string_view text, const Delimiters& delimiters,
                                  std::vector<std::string_view>& parts);

// The modifiers of a procedure composite: the non-empty ones among its
// components 3 to 6. Component 7 is the procedure's description (drug lines
// often carry one), never a modifier.
std::vector<std::string> compositeModifiers(std::vector<std::string>& parts);

bool isCalendarDate(int year, int month, int day);
// CCYYMMDD, YYMMDD or CCYYMMDD-CCYYMMDD to "YYYY-MM-DD"; anything else "".
std::string normalizeX12Date(std::string_view text);
// A date element that may hold a range ("20240301-20240305", "240301-240305"):
// the part before the first "-" read as a date.
std::string rangeStartDate(std::string_view text);

// A date element read with normalizeX12Date (the part before a "-" when
// `range`); text that is there but gives no calendar date adds a "BAD_DATE"
// warning naming the element, what it holds (`label`) and the text, and the
// date stays empty.
std::string readDate(const Segment& segment, std::size_t position, std::string_view label,
                     std::vector<Issue>& issues, bool range = false);

// The same read into a DateText; the common CCYYMMDD is read where it
// stands.
DateText readDateText(const Segment& segment, std::size_t position, std::string_view label,
                      std::vector<Issue>& issues);

PersonName emptyName();
PersonName readName(const Segment& segment);

// The element in cents; 0 and a "BAD_AMOUNT" issue when it is not money.
money::Cents readAmount(const Segment& segment, std::size_t position, std::vector<Issue>& issues);
// An amount element's value as money::tryParseCents reads it, the common
// form (digits, a minus, up to two decimals) read where it stands.
std::optional<money::Cents> tryReadAmount(std::string_view value);

}  // namespace quorvial::readers
