#pragma once
// Events: the occurrences of remembered dates with their display texts, the list of events in a
// window of days and the list of events of one Hebrew year. Pure: every call works on the people
// it is given and returns a new list. Total like the calendar: day numbers and years outside its
// range (calendar/arithmetic.hpp) count as the nearest end of it.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/hdate.hpp"
#include "core/records.hpp"
#include "core/event.hpp"

namespace korvalen {

// The texts of an event that depend on its day alone, and the Hebrew date they come from.
struct DayTexts {
  HDate date;
  std::string Heb;
  std::string HebShort;
  std::string Month;
  std::string Greg;
  std::string Weekday;
  std::string Eve;
};
DayTexts dayTexts(std::int64_t rd);

// The event of person on day number rd, with DaysLeft = rd − ref.
Event eventOf(std::int64_t rd, std::int64_t ref, const Person& person);

// The description: the kind's label, then the age (birthdays) or the years (every other kind).
std::string describe(std::int64_t n, const Person& person);

// A count of years in words: the singular for 1, "שנתיים" for 2 of "שנה", else "n plural".
std::string years(std::int64_t n, std::string_view singular, std::string_view plural);

// Every occurrence with from ≤ day < from + span, at most one per person and Hebrew year and
// never in or before the stored year; sorted.
std::vector<Event> upcoming(std::span<const Person> people, std::int64_t from, std::int64_t span);

// The same occurrences, in the same order, as day numbers and places in people: what upcoming
// makes its events from.
struct Occurrence {
  std::int64_t rd;
  std::size_t person;
};
std::vector<Occurrence> occurrences(std::span<const Person> people, std::int64_t from,
                                    std::int64_t span);

// The occurrence in Hebrew year y of every person stored before y whose kind is in kinds (no set:
// every kind; an empty set: none), with DaysLeft counted from today; sorted.
std::vector<Event> inYear(std::span<const Person> people, std::int64_t y, std::int64_t today,
                          const std::optional<std::set<std::string>>& kinds);

// Stable sort by day number, then by name byte by byte; ties keep their order.
void sortEvents(std::vector<Event>& events);

}  // namespace korvalen
