#pragma once
// The open appeal deadlines of the recovery queue as an iCalendar file: one
// all-day event on each deadline with a reminder a week before.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/records.hpp"
#include "core/engine/workspace.hpp"
#include "core/privacy/redactor.hpp"

namespace quorvial::exports {

inline constexpr std::string_view kCalendarMediaType = "text/calendar";
// Kept for good: a calendar that imports the file again updates the same events.
inline constexpr std::string_view kEventUidSuffix = "deadlines.quorvial.app";

// A TEXT value: backslash, comma and semicolon escaped, every line break
// (CRLF, LF or a lone CR) written as "\n", so no value can end a line early.
std::string icsEscape(std::string_view text);
// One content line folded so that no line exceeds 75 octets (continuations
// begin with a space; a UTF-8 character is never split), each ended by CRLF.
void appendIcsLine(std::string& out, std::string_view line);
// "2026-03-01T14:05:09.123Z" → "20260301T140509Z".
std::string icsStamp(std::string_view nowIso);

// Events for the items with a deadline and at least 0 days left (an item
// without days left counts as 0), in the items' order, except those the
// user has written off or recovered. Each event's UID follows from the
// item's workItemKey, so a later export of the same claims, whatever files
// they were loaded from, updates the same events.
std::string buildDeadlinesIcs(const std::vector<engine::WorkItem>& items,
                              const std::map<std::string, engine::WorkItemState>& itemStates,
                              privacy::Redactor& redactor, std::string_view nowIso);

}  // namespace quorvial::exports
