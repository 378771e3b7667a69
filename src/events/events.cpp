/*
 * Builds events from stored people. occurrences finds each person's anniversary days inside a
 * window, eventOf turns one into an Event with its day texts and description, and upcoming and
 * inYear collect these and, given a Family, add Yizkor events before sortEvents orders the list.
 * The Family carries the festival schedule and the Evening, whose place decides whether yahrzeit
 * texts speak of candle times; dayNote, candleLighting and yahrzeitCandle read both. addEvening
 * then gives a finished yahrzeit event its candle text and alarm minute. Day numbers and years go
 * through calendarDay or calendarYear first, so out-of-range input lands at an end of the
 * calendar.
 */
#include "events/events.hpp"

#include <algorithm>

#include "calendar/anniversary.hpp"
#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "calendar/kinds.hpp"
#include "calendar/mitzvah.hpp"
#include "calendar/sunset.hpp"
#include "calendar/texts.hpp"

namespace korvalen {

DayTexts dayTexts(std::int64_t rd) {
  DayTexts t;
  t.date = toHebrew(rd);
  // The String and short texts of the date, with the year's numeral written once.
  const std::string year = gematria(t.date.year);
  t.HebShort = t.date.shortString();
  // Heb is HebShort plus the year numeral, so the two always agree on day and month.
  t.Heb = t.HebShort + " " + year;
  t.Month = std::string(monthName(t.date.month, t.date.year)) + " " + year;
  t.Greg = gregorian(rd);
  t.Weekday = weekdayName(rd);
  // The Hebrew date begins on the evening before.
  t.Eve = "יום " + std::string(weekdayName(rd - 1)) + " בערב, " + dayMonth(rd - 1);
  return t;
}

namespace {

// The texts of the event's day, moved into it.
void takeDayTexts(Event& e, DayTexts&& t) {
  e.Heb = std::move(t.Heb);
  e.HebShort = std::move(t.HebShort);
  e.Month = std::move(t.Month);
  e.Greg = std::move(t.Greg);
  e.Weekday = std::move(t.Weekday);
  e.Eve = std::move(t.Eve);
}

}  // namespace

// Schedule and evening both come from the same settings; the zone is moved on into the Evening,
// whose local() treats an empty zone as UTC.
Family familyOf(const Settings& s, ZoneOffset zone) {
  return {scheduleOf(placeOf(s)), eveningOf(s, std::move(zone))};
}

Event eventOf(std::int64_t rd, std::int64_t ref, const Person& person, const Family& family) {
  // Like the calendar, days and years count within its range, so the differences cannot overflow.
  rd = calendarDay(rd);
  ref = calendarDay(ref);
  DayTexts t = dayTexts(rd);
  // n counts Hebrew years from the stored year: stored 5750 with an occurrence in 5784 gives n =
  // 34, shown by describe as the age or the years.
  const std::int64_t n = t.date.year - calendarYear(person.Year);
  Event e;
  e.ID = person.ID;
  e.Name = person.Name;
  e.Kind = person.Kind;
  e.What = describe(rd, n, person, family);
  e.Note = person.Note;
  e.RD = rd;
  // Comes after n was read from t.date, because the texts are moved out here; the date itself
  // stays behind in t.
  takeDayTexts(e, std::move(t));
  // Negative when the occurrence lies before ref, as a passed date in inYear does.
  e.DaysLeft = rd - ref;
  e.Years = n;
  return e;
}

// n below 1 (the stored year or earlier) gives the bare label. For a birthday n is the age, and at
// the coming-of-age year (13 for a boy, 12 for a girl) the mark is added.
std::string describe(std::int64_t n, const Person& person) {
  const KindCode kind = kindCode(person.Kind);
  std::string label(kindLabel(kind));
  if (n < 1) return label;
  if (kind == KindCode::birthday) {
    label += " · גיל " + std::to_string(n);
    if (n == mitzvahAge(person.Girl)) label += person.Girl ? " · בת מצווה" : " · בר מצווה";
    return label;
  }
  // Every kind other than birthday counts years: n = 1 gives the singular, n = 2 the dual form, 5
  // gives "5 שנים".
  return label + " · " + years(n, "שנה", "שנים");
}

// Repeats describe's birthday and age test so the mitzvah Shabbat text joins only a marked
// birthday, before the day note.
std::string describe(std::int64_t rd, std::int64_t n, const Person& person, const Family& family) {
  std::string text = describe(n, person);
  if (n == mitzvahAge(person.Girl) && kindCode(person.Kind) == KindCode::birthday)
    text += " · " + mitzvahShabbatText(rd, person.Girl, family.schedule);
  // With a place, a yahrzeit's Shabbat or festival is told by its candle text, with the time.
  if (kindCode(person.Kind) == KindCode::yahrzeit && family.evening.place) return text;
  // dayNote returns an empty string on an ordinary day, so nothing is joined then.
  if (std::string note = dayNote(rd, person.Kind, family); !note.empty()) text += " · " + note;
  return text;
}

namespace {

// Unix seconds of the candle lighting before the days of rest that day rd belongs to; none
// without a place or a sunset.
std::optional<std::int64_t> candleLightingMoment(std::int64_t rd, const Family& family) {
  // Walks back from rd while the day follows a day of rest, stopping at calendarFirstDay so first
  // - 1 stays inside the calendar. For a Shabbat right after a festival day, first becomes the
  // festival day and the candles are those of its eve.
  const Evening& evening = family.evening;
  if (!evening.place) return std::nullopt;
  // The candles of a run of days of rest are lit on the eve of its first day.
  std::int64_t first = rd;
  while (first > calendarFirstDay && followsRestDay(first, family.schedule)) --first;
  // A place was checked above, so place->code below is never read through null.
  const auto set = evening.sunsetOn(first - 1);
  if (!set) return std::nullopt;
  // Candle lighting comes the place's minutes before sunset: with a value of 18 and a sunset at
  // 19:00, it is 18:42.
  return *set - 60 * candleLightingMinutes(evening.place->code);
}

}  // namespace

// An empty string when no moment exists; the clock reading is in the family's zone.
std::string candleLighting(std::int64_t rd, const Family& family) {
  const auto at = candleLightingMoment(rd, family);
  return at ? family.evening.clock(*at) : std::string();
}

// For a yahrzeit: a day of rest gets the lighting note, the day after one the note for its end,
// any other day nothing. Other kinds get "חל בשבת", the rest day's name, or the festival found on
// rd.
std::string dayNote(std::int64_t rd, std::string_view kind, const Family& family) {
  const Schedule s = family.schedule;
  const std::string_view rest = restDayName(rd, s);
  if (kindCode(kind) == KindCode::yahrzeit) {
    if (!rest.empty()) {
      // Only Shabbat names itself; every other day of rest is a festival, so its candles are "of
      // the festival".
      const bool shabbat = rest == "שבת";
      std::string text = "חל ב" + std::string(rest) + ": מדליקים נר נשמה לפני הדלקת נרות ";
      text += shabbat ? "שבת" : "החג";
      // The time is appended only when candleLighting finds one, so without a place the text ends
      // after the candles.
      if (std::string time = candleLighting(rd, family); !time.empty()) text += ", " + time;
      return text;
    }
    // Reached only when rd is not itself a day of rest; the name of rd - 1 chooses between the end
    // of Shabbat and of a festival.
    if (followsRestDay(rd, s))
      return restDayName(rd - 1, s) == "שבת" ? "מדליקים נר נשמה בצאת השבת"
                                             : "מדליקים נר נשמה בצאת החג";
    return {};
  }
  if (rest == "שבת") return "חל בשבת";
  if (!rest.empty()) return std::string(rest);
  // An intermediate day of a festival.
  return std::string(festivalOn(rd, s).name);
}

// Three cases, checked in order: rd a day of rest, rd right after one, an ordinary day. The notice
// is candleLead (30 minutes) before the run's candle lighting, nightfall itself after a rest, or
// candleLead before the eve's sunset. A missing sunset or nightfall keeps the text and drops only
// the notice.
std::optional<Candle> yahrzeitCandle(std::int64_t rd, const Family& family) {
  const Evening& evening = family.evening;
  if (!evening.place) return std::nullopt;
  const Schedule s = family.schedule;
  if (!restDayName(rd, s).empty()) {
    const auto lighting = candleLightingMoment(rd, family);
    return Candle{dayNote(rd, "yahrzeit", family),
                  lighting ? std::optional<std::int64_t>(*lighting - candleLead) : std::nullopt};
  }
  if (followsRestDay(rd, s)) {
    std::string text = dayNote(rd, "yahrzeit", family);
    // Nightfall of rd - 1, the day of rest just ending, found with nightfallDepression; it is both
    // appended to the text and used as the notice.
    const auto night =
        sunset(rd - 1, evening.place->latitude, evening.place->longitude, nightfallDepression);
    if (!night) return Candle{std::move(text), std::nullopt};
    text += ", " + evening.clock(*night);
    return Candle{std::move(text), *night};
  }
  const auto set = evening.sunsetOn(rd - 1);
  return Candle{candleText(evening, rd),
                set ? std::optional<std::int64_t>(*set - candleLead) : std::nullopt};
}

// The plain Evening version runs first for the When wording; its Candle and CandleMinute are then
// replaced by yahrzeitCandle's, which knows days of rest. CandleMinute stays -1 when no notice
// moment exists.
void addEvening(Event& e, const Family& family, std::optional<std::int64_t> at) {
  addEvening(e, family.evening, at);
  if (e.Kind != "yahrzeit") return;
  const auto candle = yahrzeitCandle(e.RD, family);
  if (!candle) return;
  e.Candle = candle->text;
  e.CandleMinute = -1;
  if (candle->notice) {
    const TimeValue t = family.evening.local(*candle->notice);
    // Minutes after the local midnight of the eve (the alarm is relative to the day's start).
    e.CandleMinute = (t.localDay() - (e.RD - 1)) * 1440 +
                     (t.local() - TimeValue::floorDiv(t.local(), 86400) * 86400) / 60;
  }
}

// Collects Yizkor days of Hebrew years h to h + 2 inside [from, from + span), then for each lists
// the yahrzeit people stored before that Yizkor's year.
std::vector<Event> yizkorEvents(std::span<const Person> people, std::int64_t from,
                                std::int64_t span, std::int64_t ref, const Family& family) {
  std::vector<Event> events;
  // A zero or negative span holds no days.
  if (span <= 0) return events;
  from = calendarDay(from);
  const std::int64_t h = toHebrew(from).year;
  // The Yizkor days of the window first: most windows hold none, and then no record is read.
  struct Day {
    std::int64_t year, rd;
  };
  std::vector<Day> found;
  for (std::int64_t y = h; y <= h + 2; ++y)
    for (const std::int64_t rd : yizkorDays(y, family.schedule))
      if (rd >= from && rd - from < span) found.push_back({y, rd});
  if (found.empty()) return events;
  std::vector<const Person*> remembered;
  for (const Person& p : people)
    if (kindCode(p.Kind) == KindCode::yahrzeit && inStoredRange(p)) remembered.push_back(&p);
  for (const auto [y, rd] : found) {
    // Those who died before this Yizkor's year; each name at most once per event.
    std::string names;
    std::size_t listed = 0, more = 0;
    for (const Person* p : remembered) {
      // A person stored in year y or later is not yet remembered at a Yizkor of year y.
      if (p->Year >= y) continue;
      // After yizkorNames (12) names the rest are only counted: 15 people give 12 names and " ועוד
      // 3".
      if (listed == yizkorNames) {
        ++more;
        continue;
      }
      if (listed++ > 0) names += ", ";
      names += p->Name;
    }
    // No one qualifies for this Yizkor, so it gets no event.
    if (listed == 0) continue;
    if (more > 0) names += " ועוד " + std::to_string(more);
    DayTexts t = dayTexts(rd);
    Event e;
    e.ID = std::string(yizkorKind.code);
    e.Name = std::string(yizkorKind.label);
    e.Kind = std::string(yizkorKind.code);
    e.What = std::string(festivalOn(rd, family.schedule).name) + " · " + names;
    e.RD = rd;
    takeDayTexts(e, std::move(t));
    // ref is clamped like from, so DaysLeft is measured within the same calendar range.
    e.DaysLeft = rd - calendarDay(ref);
    events.push_back(std::move(e));
  }
  return events;
}

// The dual "שנתיים" is used only when the singular is "שנה"; any other word gets "2 plural".
std::string years(std::int64_t n, std::string_view singular, std::string_view plural) {
  if (n == 1) return std::string(singular);
  if (n == 2 && singular == "שנה") return "שנתיים";
  return std::to_string(n) + " " + std::string(plural);
}

std::vector<Occurrence> occurrences(std::span<const Person> people, std::int64_t from,
                                    std::int64_t span) {
  from = calendarDay(from);
  // Clamped to the calendar's length, so from + span below stays small and a negative span selects
  // nothing.
  span = std::clamp<std::int64_t>(span, 0, calendarLastDay - calendarFirstDay + 1);
  const std::int64_t h = toHebrew(from).year;
  std::vector<Occurrence> found;
  for (std::size_t i = 0; i < people.size(); ++i) {
    const Person& person = people[i];
    if (!inStoredRange(person)) continue;  // a stored date that needs fixing is never computed
    const Anniversary date = anniversaryOf(person);
    // Each person's occurrence is sought in Hebrew years h - 1 to h + 2; i keeps the person's
    // place in people, so no record is copied.
    for (std::int64_t y = h - 1; y <= h + 2; ++y) {
      // The stored year and those before it are skipped, so the first occurrence counted has n =
      // 1.
      if (y <= person.Year) continue;
      const std::int64_t c = occurrence(y, date);
      if (from <= c && c < from + span) found.push_back({c, i});
    }
  }
  // The order of sortEvents.
  std::stable_sort(found.begin(), found.end(), [&](const Occurrence& a, const Occurrence& b) {
    if (a.rd != b.rd) return a.rd < b.rd;
    // Same-day ties break by name byte by byte, as sortEvents does, so the plain upcoming list
    // needs no further sort.
    return people[a.person].Name < people[b.person].Name;
  });
  return found;
}

// Uses eventOf's default Family (abroad schedule, no place) and adds no Yizkor events; DaysLeft
// counts from from.
std::vector<Event> upcoming(std::span<const Person> people, std::int64_t from, std::int64_t span) {
  std::vector<Event> events;
  for (const Occurrence& o : occurrences(people, from, span))
    events.push_back(eventOf(o.rd, from, people[o.person]));
  return events;
}

std::vector<Event> upcoming(std::span<const Person> people, std::int64_t from, std::int64_t span,
                            const Family& family) {
  std::vector<Event> events;
  for (const Occurrence& o : occurrences(people, from, span))
    events.push_back(eventOf(o.rd, from, people[o.person], family));
  // Yizkor events are appended and sortEvents puts them by day; with none, the list is already in
  // order from occurrences.
  auto yizkor = yizkorEvents(people, from, span, from, family);
  if (yizkor.empty()) return events;
  events.insert(events.end(), std::make_move_iterator(yizkor.begin()),
                std::make_move_iterator(yizkor.end()));
  sortEvents(events);
  return events;
}

// Every person stored before y gets one event, even if its day has passed. An empty kinds set
// drops everyone and the Yizkor events too.
std::vector<Event> inYear(std::span<const Person> people, std::int64_t y, std::int64_t today,
                          const std::optional<std::set<std::string>>& kinds, const Family& family) {
  std::vector<Event> events;
  for (const Person& person : people) {
    if (!inStoredRange(person) || person.Year >= y) continue;
    if (kinds && !kinds->contains(person.Kind)) continue;
    events.push_back(eventOf(occurrence(y, person), today, person, family));
  }
  if (!kinds || kinds->contains(std::string(yizkorKind.code))) {
    y = calendarYear(y);
    const std::int64_t start = newYear(y);
    // The window is the whole Hebrew year y, from its new year to the next.
    auto yizkor = yizkorEvents(people, start, newYear(y + 1) - start, today, family);
    events.insert(events.end(), std::make_move_iterator(yizkor.begin()),
                  std::make_move_iterator(yizkor.end()));
  }
  sortEvents(events);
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
