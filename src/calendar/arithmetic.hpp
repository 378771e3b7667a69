#pragma once
// Calendar arithmetic: day numbers, the structure of Hebrew years and the conversions between a
// day number and a Hebrew or civil date. Pure integer functions without validation, state or
// caches.
//
// The Hebrew functions are total: any 64-bit input gives a defined result in bounded time. They
// are exact for the Hebrew years calendarFirstYear to calendarLastYear, far around the stored
// years, and for the day numbers of those years. An input outside counts as the nearest end of
// that range (a year of 10^12 as year 1,000,000, a day number before the first day as the first
// day), and every day number they return lies within it. Records are checked long before, so
// such inputs come only from a damaged file or a faulty caller; this keeps them from looping or
// overflowing.
//
// Day number: day 1 is Monday 1 January of year 1 (proleptic Gregorian); day 719163 is
// 1 January 1970. Hebrew months count from Nisan: 1 Nisan ... 7 Tishrei ... 12 Adar (Adar I in a
// leap year), 13 Adar II.
#include <cstdint>

#include "calendar/hdate.hpp"
#include "core/clock.hpp"

namespace korvalen {

// A date of the proleptic Gregorian calendar.
struct CivilDate {
  std::int64_t year = 0;
  std::int64_t month = 0;  // 1 to 12
  std::int64_t day = 0;    // 1 to 31
  bool operator==(const CivilDate&) const = default;
};

inline constexpr std::int64_t unixEpochDay = 719163;  // day number of 1 January 1970

// The range of exact results (see above): Hebrew years, and the day numbers of 1 Tishrei of the
// first year and of the last day of the last year. (The new year of year 1 would rest on a year 0
// that the arithmetic lacks, so the range begins with year 2.)
inline constexpr std::int64_t calendarFirstYear = 2;
inline constexpr std::int64_t calendarLastYear = 1'000'000;
inline constexpr std::int64_t calendarFirstDay = -1373072;
inline constexpr std::int64_t calendarLastDay = 363873394;

// The nearest year or day number of that range.
constexpr std::int64_t calendarYear(std::int64_t y) {
  return y < calendarFirstYear ? calendarFirstYear : y > calendarLastYear ? calendarLastYear : y;
}
constexpr std::int64_t calendarDay(std::int64_t n) {
  return n < calendarFirstDay ? calendarFirstDay : n > calendarLastDay ? calendarLastDay : n;
}

// Day number of the calendar date that t shows in its own zone (the time of day is ignored).
std::int64_t rataDie(const TimeValue& t);
// 00:00 UTC of day n (offset 0). Its civil fields are those of civilDate(n).
TimeValue fromRataDie(std::int64_t n);
// Gregorian year, month and day of day n, and the reverse (which counts on past a month's end).
CivilDate civilDate(std::int64_t n);
std::int64_t civilDay(std::int64_t year, std::int64_t month, std::int64_t day);
// Days in a Gregorian month (month 1 to 12).
std::int64_t civilMonthDays(std::int64_t year, std::int64_t month);
// 0 = Sunday ... 6 = Saturday.
std::int64_t weekday(std::int64_t n);

bool isLeap(std::int64_t y);
std::int64_t lastMonth(std::int64_t y);  // 13 in a leap year, else 12
std::int64_t yearDelay(std::int64_t y);  // 0, 1 or 2 days
std::int64_t newYear(std::int64_t y);    // day number of 1 Tishrei of y
std::int64_t daysInYear(std::int64_t y);
std::int64_t daysInMonth(std::int64_t m, std::int64_t y);  // month first; 30 for unknown months
// Counts on past a month's end; a month after the last adds 30-day months after a 29-day month 13,
// a month before Nisan (0 or less) counts as Nisan.
std::int64_t fixed(std::int64_t y, std::int64_t m, std::int64_t d);
HDate toHebrew(std::int64_t n);

}  // namespace korvalen
