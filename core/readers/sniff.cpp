#include "core/readers/sniff.hpp"

#include <string>

#include "core/readers/x12.hpp"
#include "core/text/unicode.hpp"

namespace quorvial::readers {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// An "ST" counts only where a segment can begin: at the start of the text,
// after white space, "~", "'" or the file's own segment terminator. Without
// this, "...*TEST*20240105" inside a GS header reads as ST*202.
bool startsSegment(std::string_view head, std::size_t at, const std::string& terminator) {
  if (at == 0) return true;
  std::size_t start = 0;
  char32_t before = text::decodeBefore(head, at, start);
  if (text::isWhiteSpace(before) || before == '~' || before == '\'') return true;
  return !terminator.empty() && head.compare(start, at - start, terminator) == 0;
}

// The three digits of the first segment-starting "ST" + separator + digits.
// A set that another ST follows before any SE has lost its trailer (a 999
// cut short ahead of the remittance it came with): the type is the next
// one's, so the file is read for the set that is whole.
std::string_view findTransactionType(std::string_view head) {
  std::string terminator;
  bool terminatorKnown = false;
  std::string_view type;
  bool seSince = false;  // an SE stands between the set found and the next ST
  for (std::size_t at = head.find('S'); at != std::string_view::npos; at = head.find('S', at + 1)) {
    if (at + 3 > head.size()) break;
    const char second = head[at + 1];
    if (second != 'T' && second != 'E') continue;
    const char sep = head[at + 2];
    if (sep != '*' && sep != '|' && sep != '^') continue;
    const bool st = second == 'T';
    if (st && (at + 6 > head.size() || !isDigit(head[at + 3]) || !isDigit(head[at + 4]) ||
               !isDigit(head[at + 5])))
      continue;
    if (!st && type.empty()) continue;
    if (!terminatorKnown) {
      terminator = detectDelimiters(head).delimiters.segment;
      terminatorKnown = true;
    }
    if (!startsSegment(head, at, terminator)) continue;
    if (!st) {
      seSince = true;
      continue;
    }
    if (!type.empty() && seSince) break;
    type = head.substr(at + 3, 3);
    seSince = false;
  }
  return type;
}

bool looksLikeCsv(std::string_view head) {
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.remove_prefix(3);
  const std::size_t lineEnd = head.find('\n');
  if (lineEnd == std::string_view::npos) return false;
  return head.substr(0, lineEnd).find_first_of(",\t;") != std::string_view::npos;
}

}  // namespace

std::string_view sniffFileType(std::string_view text) {
  const std::string_view head = text::cutUtf16(text, kSniffWindowUnits);
  const std::string_view type = findTransactionType(head);
  if (!type.empty()) {
    if (type == "835") return "835";
    if (type == "837") return "837";
    if (type == "277" || type == "999") return "ack";
    return "unknown";
  }
  if (looksLikeCsv(head)) return "csv";
  return "unknown";
}

}  // namespace quorvial::readers
