#pragma once
// The content of a printable calendar: for one Hebrew year, every remembered date of the chosen
// kinds on the civil day it falls on, with the calendar's title and subtitle. The print page and
// the Word document render it; the calendar file endpoints take its request.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/engine.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/records.hpp"
#include "core/event.hpp"
#include "events/events.hpp"

namespace korvalen {

// The request of a calendar file: the Hebrew year in full and the kind codes to include.
struct printReq {
  std::int64_t Year = 0;
  std::vector<std::string> Kinds;
  bool operator==(const printReq&) const = default;
};

// Keys "year" and "kinds"; absent keys (or null) leave the zero values.
Status fromJson(const Json& j, printReq& r);

struct PrintList {
  std::string Title;
  std::string Sub;
  std::vector<Event> Events;  // calendar order: by day, then by name
  bool operator==(const PrintList&) const = default;
};

// {"title", "sub", "events"}; events is always a list, possibly empty.
Json toJson(const PrintList& l);

// The plural label of each kind, in the order the subtitle names them.
struct SubtitleLabel {
  std::string_view code;
  std::string_view label;
};
inline constexpr std::array<SubtitleLabel, 5> subtitleLabels{{
    {"yahrzeit", "יארצייטים"},
    {"birthday", "ימי הולדת"},
    {"wedding", "ימי נישואין"},
    {"other", "תאריכים נוספים"},
    {"yizkor", "יזכור"},
}};

// The labels joined with " · ", the last two joined by " ו" instead.
std::string joinLabels(const std::vector<std::string_view>& labels);

// The calendar of Hebrew year `year` for the given people, seen from day number `today`.
// Refuses a year outside the previous one to nine years ahead ("הנתונים לא תקינים"), then a
// request that names none of the kinds ("בחרו מה להכניס ללוח"). Kind codes match exactly; "yizkor"
// chooses the Yizkor days (when a yahrzeit is stored), in the family's schedule.
Result<PrintList> printList(const std::vector<Person>& people, std::int64_t today,
                            std::int64_t year, const std::vector<std::string>& kinds,
                            const Family& family = {});
// The same on the engine's current settings and today.
Result<PrintList> printList(const Engine& engine, std::int64_t year,
                            const std::vector<std::string>& kinds);

// The events of `count` Hebrew years from `year` on, in calendar order: the print list's events of
// each year. The request is checked as printList checks it (the first year must be one it takes,
// with the same errors); the later years may lie beyond its window.
Result<std::vector<Event>> printYears(const std::vector<Person>& people, std::int64_t today,
                                      std::int64_t year, std::int64_t count,
                                      const std::vector<std::string>& kinds,
                                      const Family& family = {});

}  // namespace korvalen
