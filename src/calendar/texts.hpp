#pragma once
// Texts of dates: Hebrew numerals, Hebrew date texts, month and weekday names, and the civil
// date as day.month.year. Texts are UTF-8 in logical order. The numeral marks are the ASCII
// apostrophe (one letter) and the ASCII double quote (before the last of several letters).
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/hdate.hpp"

namespace korvalen {

// n written in Hebrew letters with its mark; the thousands are dropped (5786 -> תשפ"ו).
// A whole number of thousands (4000, 5000, 6000) is written as its thousands letter with the
// single-letter mark (5000 -> ה'); a negative number, 0 or 10000 gives the empty text.
std::string gematria(std::int64_t n);

// The name of month m in year y: month 12 of a leap year is "אדר א'"; "" for an unknown month.
std::string_view monthName(std::int64_t m, std::int64_t y);

// The weekday name of day number n ("ראשון" for Sunday ... "שבת").
std::string_view weekdayName(std::int64_t n);

// The civil date of day number n as day.month.year, without leading zeros, four-digit year.
std::string gregorian(std::int64_t n);
// The same without the year: day.month.
std::string dayMonth(std::int64_t n);

}  // namespace korvalen
