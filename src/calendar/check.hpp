#pragma once
// Checking of the dates and records that enter the program: a Hebrew date against the calendar,
// and a whole Person record (trimmed in place, then checked). Every failure is a sentence for the
// user.
#include <cstdint>
#include <string_view>

#include "core/error.hpp"
#include "core/records.hpp"

namespace korvalen {

inline constexpr std::int64_t minYear = 3500;
inline constexpr std::int64_t maxYear = 6200;

// A real Hebrew date with year 3500 to 6200, month 1 to 13 and day 1 to 30. The messages name
// the year (Adar II of a common year) or the year and the month (a 30th that the month lacks).
Status checkDate(std::int64_t year, std::int64_t month, std::int64_t day);

// True when the record's Hebrew date passes checkDate: the test applied to records read from
// settings.json before anything is computed from them (a record outside stays stored, unused).
bool inStoredRange(const Person& person);

// The shape of a typed civil date, YYYY-MM-DD in ASCII digits (whether the day exists is not
// looked at).
bool isCivilDateShape(std::string_view s);

// Trims Name and Note (kept trimmed even when a later check fails), then checks, the first
// failure winning: a name ("כתבו שם"), the lengths, the kind, the identifier, the Adar
// preference, the shape of Greg (each "הנתונים לא תקינים"), and last the date (checkDate).
Status trimAndValidate(Person& person);

}  // namespace korvalen
