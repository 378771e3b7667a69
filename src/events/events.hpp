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

#include "calendar/festivals.hpp"
#include "calendar/hdate.hpp"
#include "core/event.hpp"
#include "core/records.hpp"
#include "events/evening.hpp"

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

// What the texts of an event know of the family beyond its records: the festival schedule, and the
// place whose sunset gives candle times with the zone in which those times are shown.
struct Family {
  Schedule schedule = Schedule::abroad;
  Evening evening;  // no place: no times
};
// The family of the stored settings: Israel's schedule for a place in Israel, else abroad (also
// without a place), with times shown in the given zone.
Family familyOf(const Settings& s, ZoneOffset zone);

// The event of person on day number rd, with DaysLeft = rd − ref.
Event eventOf(std::int64_t rd, std::int64_t ref, const Person& person, const Family& family = {});

// The description: the kind's label, then the age (birthdays) or the years (every other kind);
// a child's coming of age is marked ("בר מצווה" at a boy's 13, "בת מצווה" at a girl's 12).
std::string describe(std::int64_t n, const Person& person);
// The full description of the occurrence on day rd: the above, the Shabbat of a bar or bat
// mitzvah, and what the day's Shabbat or festival means for the date (dayNote).
std::string describe(std::int64_t rd, std::int64_t n, const Person& person, const Family& family);

// What a Shabbat or festival on day rd means for a date of kind `kind` ("" on another day). For a
// yahrzeit on a day of rest, the memorial candle is lit before the candles of the eve:
// "חל בשבת: מדליקים נר נשמה לפני הדלקת נרות שבת, 16:05" (a festival:
// "חל בפסח: מדליקים נר נשמה לפני הדלקת נרות החג, 18:40"; no time without a place); on the day after
// a day of rest, after nightfall: "מדליקים נר נשמה בצאת השבת" ("... בצאת החג"). Other kinds get
// "חל בשבת" or the festival's name.
std::string dayNote(std::int64_t rd, std::string_view kind, const Family& family);

// The time of candle lighting before the days of rest that day rd belongs to (the eve of the first
// of them), as HH:MM in the family's zone; "" without a place or a sunset.
std::string candleLighting(std::int64_t rd, const Family& family);

// The memorial candle of a yahrzeit on day rd, with a place (none without): on an ordinary day
// lit at the eve's sunset (candleText); on a day of rest before the candles of its eve, as dayNote
// says it with the candle lighting time; on the day after one, after nightfall:
// "מדליקים נר נשמה בצאת השבת, " + HH:MM ("... בצאת החג, "). `notice` is the moment of its notice
// and alarm: candleLead before the sunset or the candle lighting, at nightfall after a day of rest
// (earlier would fall in the rest); none when the sun gives no time that day.
struct Candle {
  std::string text;
  std::optional<std::int64_t> notice;
};
std::optional<Candle> yahrzeitCandle(std::int64_t rd, const Family& family);

// addEvening with the family's days of rest: a yahrzeit's candle text and alarm minute follow
// yahrzeitCandle.
void addEvening(Event& e, const Family& family, std::optional<std::int64_t> at = std::nullopt);

// The Yizkor events: one for each Yizkor day with from ≤ day < from + span when at least one
// yahrzeit is stored, named "יזכור", its description the festival and the names remembered (at
// most yizkorNames of them, then how many more). ID "yizkor", kind "yizkor"; DaysLeft from ref.
inline constexpr std::size_t yizkorNames = 12;
std::vector<Event> yizkorEvents(std::span<const Person> people, std::int64_t from,
                                std::int64_t span, std::int64_t ref, const Family& family);

// A count of years in words: the singular for 1, "שנתיים" for 2 of "שנה", else "n plural".
std::string years(std::int64_t n, std::string_view singular, std::string_view plural);

// Every occurrence with from ≤ day < from + span, at most one per person and Hebrew year and
// never in or before the stored year; sorted.
std::vector<Event> upcoming(std::span<const Person> people, std::int64_t from, std::int64_t span);
// The coming list of the family: the same with the family's texts, and the Yizkor events.
std::vector<Event> upcoming(std::span<const Person> people, std::int64_t from, std::int64_t span,
                            const Family& family);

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
// The same with the family's texts, and the Yizkor events of year y when the kinds take "yizkor".
std::vector<Event> inYear(std::span<const Person> people, std::int64_t y, std::int64_t today,
                          const std::optional<std::set<std::string>>& kinds, const Family& family);

// Stable sort by day number, then by name byte by byte; ties keep their order.
void sortEvents(std::vector<Event>& events);

}  // namespace korvalen
