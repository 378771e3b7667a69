#pragma once
// Calendar arithmetic: day numbers, the structure of Hebrew years and the conversions between a
// day number and a Hebrew or civil date. Pure integer functions without validation, state or
// caches; they assume Hebrew years from 3500 on and day numbers from 1 on.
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
std::int64_t fixed(std::int64_t y, std::int64_t m, std::int64_t d);  // counts on past a month's end
HDate toHebrew(std::int64_t n);

}  // namespace korvalen
