#include "core/engine/calendar.hpp"

#include <cstdio>

namespace quorvial::engine {

namespace {

long long floorDiv(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

long long readNumber(std::string_view text, std::size_t from, std::size_t count) {
  long long value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

long long dayNumber(std::string_view date) {
  return daysFromCivil(readNumber(date, 0, 4), readNumber(date, 5, 2), readNumber(date, 8, 2));
}

}  // namespace

// Howard Hinnant's days_from_civil, with months outside 1..12 folded into the
// year first; days outside the month are linear in the result, so they roll.
long long daysFromCivil(long long year, long long month, long long day) {
  long long m0 = month - 1;
  year += floorDiv(m0, 12);
  long long m = m0 - floorDiv(m0, 12) * 12 + 1;
  year -= m <= 2 ? 1 : 0;
  long long era = floorDiv(year, 400);
  long long yoe = year - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + 1 - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (day - 1);
}

std::string civilFromDays(long long days) {
  long long z = days + 719468;
  long long era = floorDiv(z, 146097);
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long year = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1;
  long long month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++year;
  if (year >= 0 && year <= 9999) {
    // Every deadline of a practice's queue comes through here; snprintf
    // is the slow way to write ten characters.
    char text[10] = {static_cast<char>('0' + year / 1000),
                     static_cast<char>('0' + year / 100 % 10),
                     static_cast<char>('0' + year / 10 % 10),
                     static_cast<char>('0' + year % 10),
                     '-',
                     static_cast<char>('0' + month / 10),
                     static_cast<char>('0' + month % 10),
                     '-',
                     static_cast<char>('0' + day / 10),
                     static_cast<char>('0' + day % 10)};
    return std::string(text, sizeof text);
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", year, month, day);
  return buffer;
}

int daysBetween(std::string_view first, std::string_view second) {
  return static_cast<int>(dayNumber(second) - dayNumber(first));
}

std::string addDays(std::string_view date, long long days) {
  return civilFromDays(dayNumber(date) + days);
}

Deadline deadlineAfter(std::string_view base, long long days, std::string_view today) {
  const long long day = dayNumber(base) + days;
  Deadline out{civilFromDays(day)};
  // A date of years 0 to 9999 reads back as the day it was written from;
  // any other is counted from its text, as daysBetween reads it.
  static const long long kFirst = daysFromCivil(0, 1, 1);
  static const long long kLast = daysFromCivil(9999, 12, 31);
  out.daysLeft = day >= kFirst && day <= kLast ? static_cast<int>(day - dayNumber(today))
                                               : daysBetween(today, out.date);
  return out;
}

}  // namespace quorvial::engine
