/*
 * Builds the calendar text in one growing string. Items without a deadline, past it or already
 * settled are passed over, and each one left becomes an event with an alarm nested inside it. Item
 * text goes through icsEscape before appendIcsLine, because folding has to count the final octets
 * and its CRLF must be the sole real line break. The event's UID rests on the item's key and on
 * how many events of that key came before it in the same call.
 */
#include "core/exports/deadlines.hpp"

#include <cstdint>
#include <unordered_map>

#include "core/engine/calendar.hpp"
#include "core/readers/remit.hpp"

namespace quorvial::exports {

std::string icsEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\n";
      // Steps over the LF of a CRLF so that the pair gives one break, not two; the size test keeps
      // a CR at the very end from reading past the text.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void appendIcsLine(std::string& out, std::string_view line) {
  constexpr std::size_t kMaxOctets = 75;
  std::size_t at = 0;
  std::size_t room = kMaxOctets;
  // More than room octets are left here, so line[end] below lies inside the text. A line of
  // exactly 75 octets stays whole; 200 ASCII octets come out as 75, 74 and 51.
  while (line.size() - at > room) {
    std::size_t end = at + room;
    // Back up to the start of a character.
    while (end > at && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    if (end == at) end = at + room;  // not UTF-8 at all: cut where the octets run out
    out.append(line, at, end - at);
    out += "\r\n ";
    at = end;
    room = kMaxOctets - 1;  // the leading space counts
  }
  out.append(line, at, std::string_view::npos);
  out += "\r\n";
}

// The "Z" is added whatever the input says, so nowIso must already be in UTC. Stopping after 19
// characters drops the fraction and the zone mark.
std::string icsStamp(std::string_view nowIso) {
  std::string stamp;
  for (std::size_t i = 0; i < nowIso.size() && i < 19; ++i)
    if (nowIso[i] != '-' && nowIso[i] != ':') stamp += nowIso[i];
  return stamp + "Z";
}

namespace {

std::string withoutHyphens(std::string_view date) {
  std::string out;
  for (char c : date)
    if (c != '-') out += c;
  return out;
}

// The length is tested first because the fixed positions would be read past the end of a shorter
// text.
bool isYearMonthDay(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (date[i] < '0' || date[i] > '9') return false;
  return true;
}

// The event's UID: a digest of the item's key (so that the UID neither
// changes with the ids files get when loaded nor shows the claim number),
// with "-2", "-3" … for further items of the same key in one file.
std::string uidOf(const std::string& key, int occurrence) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a, 64 bits
  for (unsigned char c : key) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the last digit back, lowest four bits first, which keeps leading zeros and a fixed
  // width of 16.
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
  if (occurrence > 1) out += "-" + std::to_string(occurrence);
  return out;
}

// An item without a stored state counts as open, like one with a status other than these two.
bool settled(const std::map<std::string, engine::WorkItemState>& itemStates,
             const std::string& key) {
  auto found = itemStates.find(key);
  return found != itemStates.end() &&
         (found->second.status == "written_off" || found->second.status == "recovered");
}

}  // namespace

std::string buildDeadlinesIcs(const std::vector<engine::WorkItem>& items,
                              const std::map<std::string, engine::WorkItemState>& itemStates,
                              privacy::Redactor& redactor, std::string_view nowIso) {
  const std::string stamp = "DTSTAMP:" + icsStamp(nowIso);
  std::string out;
  appendIcsLine(out, "BEGIN:VCALENDAR");
  appendIcsLine(out, "VERSION:2.0");
  appendIcsLine(out, "PRODID:-//Quorvial//Deadlines//EN");
  appendIcsLine(out, "CALSCALE:GREGORIAN");
  std::unordered_map<std::string, int> occurrences;
  for (const engine::WorkItem& item : items) {
    if (item.deadline.empty() || item.daysLeft.value_or(0) < 0) continue;
    const std::string key = engine::workItemKey(item);
    if (settled(itemStates, key)) continue;
    const std::string start = withoutHyphens(item.deadline);
    // DTEND is exclusive, so a one-day event ends on the next day: 2026-03-31 gives 20260401.
    const std::string end =
        isYearMonthDay(item.deadline) ? withoutHyphens(engine::addDays(item.deadline, 1)) : start;
    appendIcsLine(out, "BEGIN:VEVENT");
    // A key not met before starts at 0 in the map, so its first event is number 1 and gets no
    // suffix.
    appendIcsLine(out,
                  "UID:" + uidOf(key, ++occurrences[key]) + "@" + std::string(kEventUidSuffix));
    appendIcsLine(out, stamp);
    appendIcsLine(out, "DTSTART;VALUE=DATE:" + start);
    appendIcsLine(out, "DTEND;VALUE=DATE:" + end);
    // A provider-level item's reference is masked as the claim control number
    // it is, the same token the other exports show.
    appendIcsLine(
        out, "SUMMARY:" +
                 icsEscape("Deadline: " + item.payer + " " + redactor.itemPcn(item) + " " +
                           item.procedure + " ($" + readers::dollarsText(item.recoverable) + ")"));
    // The line feed before "Rule:" is a real one, which icsEscape writes as a backslash and an
    // "n".
    appendIcsLine(
        out, "DESCRIPTION:" + icsEscape(redactor.itemReason(item) + "\nRule: " + item.ruleLabel));
    appendIcsLine(out, "BEGIN:VALARM");
    // Counted back from the event's start; the alarm's text below repeats the 7, so both must
    // change together.
    appendIcsLine(out, "TRIGGER:-P7D");
    appendIcsLine(out, "ACTION:DISPLAY");
    appendIcsLine(out, "DESCRIPTION:Appeal deadline in 7 days");
    appendIcsLine(out, "END:VALARM");
    appendIcsLine(out, "END:VEVENT");
  }
  appendIcsLine(out, "END:VCALENDAR");
  return out;
}

}  // namespace quorvial::exports
