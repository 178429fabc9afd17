#pragma once
// Calendar arithmetic on ISO dates ("YYYY-MM-DD") over the proleptic UTC
// calendar. Whole days only, so no time zone or clock ever enters.
#include <string>
#include <string_view>

namespace quorvial::engine {

// Days from 1970-01-01 to the given civil date. Out-of-range days and months
// roll over the way a script's Date.UTC does (month 13 is January next year).
long long daysFromCivil(long long year, long long month, long long day);
// The ISO date of a day count from 1970-01-01.
std::string civilFromDays(long long days);

// Days from `first` to `second` (negative when `second` is earlier). Each
// date is read from its first ten characters; an unreadable part reads as 0.
int daysBetween(std::string_view first, std::string_view second);
// The ISO date `days` calendar days after `date` (before it when negative).
std::string addDays(std::string_view date, long long days);

// A deadline `days` after `base`: its date, and the days from `today` to it
// as daysBetween(today, date) counts them.
struct Deadline {
  std::string date;
  int daysLeft = 0;
};
Deadline deadlineAfter(std::string_view base, long long days, std::string_view today);

}  // namespace quorvial::engine
