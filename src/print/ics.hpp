#pragma once
// The remembered dates as an iCalendar file (RFC 5545) for phone and computer calendars: one
// all-day event per occurrence, with a display alarm per reminder threshold and, for a yahrzeit,
// one more on the evening before, when the candle is lit. Pure: the events, the reminder
// thresholds and hour, and the moment of the export come in; the file's bytes go out.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/event.hpp"

namespace korvalen {

// How many Hebrew years a calendar file holds: the chosen one and the nine after it.
inline constexpr std::int64_t icsYears = 10;

// The calendar's name in the calendar program.
inline constexpr std::string_view icsCalendarName = "תאריכים עבריים של המשפחה";

// A TEXT value: backslash, semicolon and comma escaped; a line feed, a carriage return or both
// together become \n; other control characters are dropped and bytes that are not UTF-8 become
// U+FFFD, so any stored text still gives a valid file.
std::string icsText(std::string_view text);

// One content line as written: folded so that no line holds more than 75 octets before its CRLF,
// never inside a UTF-8 character; every line after the first begins with one space.
std::string foldLine(std::string_view line);

// The TRIGGER of the alarm `days` days before an all-day event at `hour` o'clock, relative to the
// event's start at local midnight. Whole days are written as days, which calendars count by the
// clock on the wall, so a change to or from summer time in between does not move the hour:
// (1, 9) -> -PT15H, (0, 9) -> PT9H, (30, 9) -> -P29DT15H, (7, 0) -> -P7D, (0, 0) -> PT0S.
std::string alarmTrigger(std::int64_t days, std::int64_t hour);

// A trigger `minutes` from the event's start at local midnight, in hours and minutes:
// -471 -> -PT7H51M, -360 -> -PT6H.
std::string minuteTrigger(std::int64_t minutes);

// The trigger of a yahrzeit's candle alarm without a place: 18:00 on the evening before (with a
// place, 30 minutes before the eve's sunset).
inline constexpr std::string_view candleTrigger = "-PT6H";

// The event's UID: the record identifier and the day number, the same in every export, so that a
// newer file updates the events it shares with an older one.
std::string eventUID(const Event& e);

// The whole file: VCALENDAR with one VEVENT per event, in the given order. `days` are the
// reminder thresholds (repeats give one alarm), `hour` the hour of day of their alarms; `stamp`
// is the moment of the export (DTSTAMP, in UTC).
std::string buildIcs(std::span<const Event> events, std::span<const std::int64_t> days,
                     std::int64_t hour, const TimeValue& stamp);

}  // namespace korvalen
