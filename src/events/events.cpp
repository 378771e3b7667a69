#include "events/events.hpp"

#include <algorithm>

#include "calendar/anniversary.hpp"
#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "calendar/kinds.hpp"
#include "calendar/texts.hpp"

namespace korvalen {

DayTexts dayTexts(std::int64_t rd) {
  DayTexts t;
  t.date = toHebrew(rd);
  // The String and short texts of the date, with the year's numeral written once.
  const std::string year = gematria(t.date.year);
  t.HebShort = t.date.shortString();
  t.Heb = t.HebShort + " " + year;
  t.Month = std::string(monthName(t.date.month, t.date.year)) + " " + year;
  t.Greg = gregorian(rd);
  t.Weekday = weekdayName(rd);
  // The Hebrew date begins on the evening before.
  t.Eve = "יום " + std::string(weekdayName(rd - 1)) + " בערב, " + dayMonth(rd - 1);
  return t;
}

Event eventOf(std::int64_t rd, std::int64_t ref, const Person& person) {
  // Like the calendar, days and years count within its range, so the differences cannot overflow.
  rd = calendarDay(rd);
  ref = calendarDay(ref);
  DayTexts t = dayTexts(rd);
  const std::int64_t n = t.date.year - calendarYear(person.Year);
  Event e;
  e.ID = person.ID;
  e.Name = person.Name;
  e.Kind = person.Kind;
  e.What = describe(n, person);
  e.Note = person.Note;
  e.RD = rd;
  e.Heb = std::move(t.Heb);
  e.HebShort = std::move(t.HebShort);
  e.Month = std::move(t.Month);
  e.Greg = std::move(t.Greg);
  e.Weekday = std::move(t.Weekday);
  e.Eve = std::move(t.Eve);
  e.DaysLeft = rd - ref;
  e.Years = n;
  return e;
}

std::string describe(std::int64_t n, const Person& person) {
  const KindCode kind = kindCode(person.Kind);
  std::string label(kindLabel(kind));
  if (n < 1) return label;
  if (kind == KindCode::birthday) {
    label += " · גיל " + std::to_string(n);
    if (n == 13) label += " · בר מצווה";
    return label;
  }
  return label + " · " + years(n, "שנה", "שנים");
}

std::string years(std::int64_t n, std::string_view singular, std::string_view plural) {
  if (n == 1) return std::string(singular);
  if (n == 2 && singular == "שנה") return "שנתיים";
  return std::to_string(n) + " " + std::string(plural);
}

std::vector<Occurrence> occurrences(std::span<const Person> people, std::int64_t from,
                                    std::int64_t span) {
  from = calendarDay(from);
  span = std::clamp<std::int64_t>(span, 0, calendarLastDay - calendarFirstDay + 1);
  const std::int64_t h = toHebrew(from).year;
  std::vector<Occurrence> found;
  for (std::size_t i = 0; i < people.size(); ++i) {
    const Person& person = people[i];
    if (!inStoredRange(person)) continue;  // a stored date that needs fixing is never computed
    const Anniversary date = anniversaryOf(person);
    for (std::int64_t y = h - 1; y <= h + 2; ++y) {
      if (y <= person.Year) continue;
      const std::int64_t c = occurrence(y, date);
      if (from <= c && c < from + span) found.push_back({c, i});
    }
  }
  // The order of sortEvents.
  std::stable_sort(found.begin(), found.end(), [&](const Occurrence& a, const Occurrence& b) {
    if (a.rd != b.rd) return a.rd < b.rd;
    return people[a.person].Name < people[b.person].Name;
  });
  return found;
}

std::vector<Event> upcoming(std::span<const Person> people, std::int64_t from, std::int64_t span) {
  std::vector<Event> events;
  for (const Occurrence& o : occurrences(people, from, span))
    events.push_back(eventOf(o.rd, from, people[o.person]));
  return events;
}

std::vector<Event> inYear(std::span<const Person> people, std::int64_t y, std::int64_t today,
                          const std::optional<std::set<std::string>>& kinds) {
  std::vector<Event> events;
  for (const Person& person : people) {
    if (!inStoredRange(person) || person.Year >= y) continue;
    if (kinds && !kinds->contains(person.Kind)) continue;
    events.push_back(eventOf(occurrence(y, person), today, person));
  }
  sortEvents(events);
  return events;
}

void sortEvents(std::vector<Event>& events) {
  // std::string compares its characters as unsigned bytes, so names order byte by byte.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.RD != b.RD) return a.RD < b.RD;
    return a.Name < b.Name;
  });
}

}  // namespace korvalen
