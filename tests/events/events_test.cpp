// Events: descriptions, one event in full, the windowed list, the year list and their order.
#include "events/events.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calendar/anniversary.hpp"
#include "calendar/arithmetic.hpp"
#include "events/event_json.hpp"

namespace korvalen {
namespace {

Person person(std::string name, std::string kind, std::int64_t y, std::int64_t m, std::int64_t d) {
  Person p;
  // The ID ends in the name's byte count mod 100: "דוד" is six UTF-8 bytes, giving
  // "000000000000006", the id the JSON test expects.
  p.ID = "00000000000000" + std::to_string(name.size() % 100);
  p.Name = std::move(name);
  p.Kind = std::move(kind);
  p.Year = y;
  p.Month = m;
  p.Day = d;
  return p;
}

// Names in the list's order, so a test can check the sort with one vector comparison.
std::vector<std::string> names(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(e.Name);
  return out;
}

// The count n goes straight into describe: a birthday at 13 adds bar mitzvah, n of 0 or below
// leaves the kind's text alone, and an unknown kind has an empty kind text.
TEST(Describe, KindsAndYears) {
  struct Case {
    const char* kind;
    std::int64_t n;
    const char* what;
  };
  const Case cases[] = {
      {"birthday", 1, "יום הולדת עברי · גיל 1"},
      {"birthday", 2, "יום הולדת עברי · גיל 2"},
      {"birthday", 12, "יום הולדת עברי · גיל 12"},
      {"birthday", 13, "יום הולדת עברי · גיל 13 · בר מצווה"},
      {"birthday", 14, "יום הולדת עברי · גיל 14"},
      {"yahrzeit", 1, "יארצייט · שנה"},
      {"yahrzeit", 2, "יארצייט · שנתיים"},
      {"yahrzeit", 5, "יארצייט · 5 שנים"},
      {"yahrzeit", 13, "יארצייט · 13 שנים"},
      {"wedding", 2, "יום נישואין · שנתיים"},
      {"other", 20, "תאריך לזכור · 20 שנים"},
      {"strange", 3, " · 3 שנים"},
      {"birthday", 0, "יום הולדת עברי"},
      {"yahrzeit", -4, "יארצייט"},
      {"strange", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.n, person("x", c.kind, 5700, 7, 1)), c.what) << c.kind << " " << c.n;
  }
}

// Only a count of 1, or 2 of "שנה", gets a word of its own; any other count, 0 included, is the
// number followed by the plural.
TEST(Describe, YearsInWords) {
  EXPECT_EQ(years(1, "שנה", "שנים"), "שנה");
  EXPECT_EQ(years(2, "שנה", "שנים"), "שנתיים");
  EXPECT_EQ(years(2, "יום", "ימים"), "2 ימים");
  EXPECT_EQ(years(1, "יום", "ימים"), "יום");
  EXPECT_EQ(years(0, "שנה", "שנים"), "0 שנים");
  EXPECT_EQ(years(11, "שנה", "שנים"), "11 שנים");
}

TEST(EventOf, OneEventInFull) {
  Person p = person("דוד", "birthday", 5772, 12, 14);  // 5772 is a common year
  p.ID = "0123456789abcdef";
  p.Note = "הערה";
  p.Greg = "2012-03-08";
  p.Sunset = true;
  p.Adar = "adar2";
  // DaysLeft is 739324 − 739320 = 4, counted from the second argument, the reference day.
  const Event e = eventOf(739324, 739320, p);
  const Event expected{
      .ID = "0123456789abcdef",
      .Name = "דוד",
      .Kind = "birthday",
      .What = "יום הולדת עברי · גיל 13 · בר מצווה · שבת בר המצווה: פרשת כי תשא, 15.3.2025",
      .Note = "הערה",
      .RD = 739324,
      .Heb = "י\"ד באדר תשפ\"ה",
      .HebShort = "י\"ד באדר",
      .Month = "אדר תשפ\"ה",
      .Greg = "14.3.2025",
      .Weekday = "שישי",
      .Eve = "יום חמישי בערב, 13.3",
      .DaysLeft = 4,
      .Years = 13,
  };
  EXPECT_EQ(e, expected);
  EXPECT_EQ(occurrence(5785, p), 739324);
}

// When the day asked for is the reference day, DaysLeft is 0; Years is 5786 − 5700 = 86.
TEST(EventOf, EveOfTheNewYear) {
  const Event e = eventOf(739517, 739517, person("x", "other", 5700, 7, 1));
  EXPECT_EQ(e.Eve, "יום שני בערב, 22.9");
  EXPECT_EQ(e.Heb, "א' בתשרי תשפ\"ו");
  EXPECT_EQ(e.Month, "תשרי תשפ\"ו");
  EXPECT_EQ(e.DaysLeft, 0);
  EXPECT_EQ(e.Years, 86);
  // Across a month boundary the eve names the previous civil month.
  EXPECT_EQ(eventOf(739345, 0, person("x", "other", 5700, 7, 1)).Eve, "יום חמישי בערב, 3.4");
  EXPECT_EQ(eventOf(739345, 0, person("x", "other", 5700, 7, 1)).Month, "ניסן תשפ\"ה");
  // 738969 falls in 5784, a leap year, so the month's title names Adar II.
  EXPECT_EQ(eventOf(738969, 0, person("x", "other", 5700, 7, 1)).Month, "אדר ב' תשפ\"ד");
}

// The keys come out in the struct's field order, and "note" is empty because the person helper
// sets none.
TEST(EventJson, EveryFieldInOrder) {
  const Event e = eventOf(739324, 739320, person("דוד", "birthday", 5772, 12, 14));
  EXPECT_EQ(
      toJson(e).dump(),
      R"({"id":"000000000000006","name":"דוד","kind":"birthday","what":"יום הולדת עברי · גיל 13 · בר מצווה · שבת בר המצווה: פרשת כי תשא, 15.3.2025","note":"","rd":739324,"heb":"י\"ד באדר תשפ\"ה","hebShort":"י\"ד באדר","month":"אדר תשפ\"ה","greg":"14.3.2025","weekday":"שישי","eve":"יום חמישי בערב, 13.3","daysLeft":4,"years":13})");
}

// An occurrence counts only when 0 ≤ offset < span: with span 61, offset 60 is in and 61 is out;
// span 0 holds nothing.
TEST(Upcoming, WindowBounds) {
  const std::int64_t from = 739324;  // 14 Adar 5785
  struct Case {
    std::int64_t offset;  // the occurrence's distance from `from`
    std::int64_t span;
    bool included;
  };
  const Case cases[] = {
      {0, 61, true}, {60, 61, true},   {61, 61, false},   {-1, 61, false},
      {0, 0, false}, {399, 400, true}, {400, 400, false},
  };
  for (const Case& c : cases) {
    // The stored date is the very day at the offset, ten years back, so its occurrence lands on
    // that day with Years 10.
    const HDate d = toHebrew(from + c.offset);
    const std::vector<Event> events =
        upcoming(std::vector{person("a", "other", d.year - 10, d.month, d.day)}, from, c.span);
    // A window of 400 days may also hold the same date a year earlier: look at the last event.
    ASSERT_EQ(!events.empty() && events.back().RD == from + c.offset, c.included)
        << c.offset << " " << c.span;
    if (c.included) {
      EXPECT_EQ(events.back().DaysLeft, c.offset);
      EXPECT_EQ(events.back().Years, 10);
    }
  }
}

// An occurrence is looked for only in years after the stored one.
TEST(Upcoming, NeverInOrBeforeTheStoredYear) {
  const std::int64_t from = 739324;  // 14 Adar 5785
  // Stored this year: nothing until next year, even though the date itself is in the window.
  EXPECT_TRUE(upcoming(std::vector{person("a", "birthday", 5785, 12, 20)}, from, 61).empty());
  // Stored next year (a date not yet reached) gives nothing either.
  EXPECT_TRUE(upcoming(std::vector{person("a", "birthday", 5786, 1, 1)}, from, 400).empty());
  // Stored last year: this year's occurrence.
  EXPECT_EQ(upcoming(std::vector{person("a", "birthday", 5784, 12, 20)}, from, 61).size(), 1u);
}

// A Hebrew year has at most 385 days, so 10 Tishrei 5787 is at most 394 days after 1 Tishrei 5786
// and lies in the 400-day window; it is 5787 − 5700 = 87 years.
TEST(Upcoming, LongWindowGivesTwoYears) {
  const std::int64_t from = newYear(5786);  // 1 Tishrei 5786
  const std::vector<Event> events =
      upcoming(std::vector{person("a", "yahrzeit", 5700, 7, 10)}, from, 400);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].RD, fixed(5786, 7, 10));
  EXPECT_EQ(events[1].RD, fixed(5787, 7, 10));
  EXPECT_EQ(events[1].Years, 87);
}

// Around the new year the year before and the years after are all looked at.
TEST(Upcoming, AcrossTheNewYear) {
  // From 20 Elul 5785, "late" is 5 days away and "early" 13 (Elul has 29 days: 9 to the new year,
  // then 4 more), so the list is in day order across the year's end.
  const std::int64_t from = fixed(5785, 6, 20);
  const std::vector<Event> events = upcoming(
      std::vector{person("late", "other", 5700, 6, 25), person("early", "other", 5700, 7, 5)}, from,
      61);
  EXPECT_EQ(names(events), (std::vector<std::string>{"late", "early"}));
}

// Day comes first (5 Tishrei before 10), then bytes of the name, then list order for equal names:
// the birthday b1 stays before the wedding b2.
TEST(Sorting, ByDayThenNameThenListOrder) {
  const std::int64_t from = fixed(5785, 7, 1);
  Person b1 = person("בנימין", "birthday", 5700, 7, 10);
  Person a = person("אברהם", "yahrzeit", 5700, 7, 10);
  Person b2 = person("בנימין", "wedding", 5750, 7, 10);
  b2.Note = "second";
  Person early = person("תמר", "other", 5700, 7, 5);
  Person latin = person("Zed", "other", 5700, 7, 10);  // ASCII bytes sort before Hebrew
  const std::vector<Event> events = upcoming(std::vector{b1, a, b2, early, latin}, from, 61);
  EXPECT_EQ(names(events), (std::vector<std::string>{"תמר", "Zed", "אברהם", "בנימין", "בנימין"}));
  EXPECT_EQ(events[3].Kind, "birthday");
  EXPECT_EQ(events[4].Note, "second");
}

// With no kinds given every kind counts, an empty set counts none, and a record counts only in
// years after its stored year.
TEST(InYear, KindsAndStoredYears) {
  const std::vector<Person> people{
      person("y", "yahrzeit", 5780, 6, 1), person("b", "birthday", 5780, 7, 1),
      person("w", "wedding", 5790, 8, 1),  // stored after the year asked for
      person("o", "other", 5785, 9, 1),    // stored in the year asked for
  };
  const std::int64_t today = 739000;
  // For 5785, "w" (5790) and "o" (5785 itself) drop out; "b" on 1 Tishrei precedes "y" on 1 Elul.
  EXPECT_EQ(names(inYear(people, 5785, today, std::nullopt)), (std::vector<std::string>{"b", "y"}));
  EXPECT_TRUE(inYear(people, 5785, today, std::set<std::string>{}).empty());
  EXPECT_EQ(names(inYear(people, 5785, today, std::set<std::string>{"yahrzeit"})),
            (std::vector<std::string>{"y"}));
  // In 5791 all four appear, in the year's month order: Tishrei, Cheshvan, Kislev, Elul.
  EXPECT_EQ(names(inYear(people, 5791, today, std::nullopt)),
            (std::vector<std::string>{"b", "w", "o", "y"}));
  // In 5786 only "w" is excluded, leaving three events, each inside that Hebrew year.
  const std::vector<Event> events = inYear(people, 5786, today, std::nullopt);
  ASSERT_EQ(events.size(), 3u);
  for (const Event& e : events) {
    EXPECT_GE(e.RD, newYear(5786));
    EXPECT_LT(e.RD, newYear(5787));
    EXPECT_EQ(e.DaysLeft, e.RD - today);
  }
}

// The builders over any record, day and window (seeded random int64 values and the edges):
// under UndefinedBehaviorSanitizer nothing overflows, every event lies in the window and in the
// calendar's range.
TEST(Total, BuildersTakeAnyInput) {
  std::mt19937_64 random(5);
  const std::int64_t edges[] = {std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max(),
                                0,
                                -1,
                                61,
                                400,
                                calendarFirstDay,
                                calendarLastDay};
  // Half the draws take an edge; the rest shift a random 64-bit value right by 0 to 63 bits, so
  // every magnitude is reached, then flip its sign half the time.
  const auto any = [&]() -> std::int64_t {
    if (random() % 2) return edges[random() % std::size(edges)];
    const auto v = static_cast<std::int64_t>(random() >> (random() % 64));
    return random() % 2 ? v : -v;
  };
  const char* kinds[] = {"yahrzeit", "birthday", "wedding", "other"};
  for (int i = 0; i < 2000; ++i) {
    std::vector<Person> people;
    for (int k = 0; k < 4; ++k) {
      people.push_back(person("p" + std::to_string(k), kinds[random() % 4], any(), any(), any()));
    }
    // One well-formed record, so the lists are not all empty.
    people.push_back(person("valid", "yahrzeit", 5780, 8, 30));
    const std::int64_t from = any(), span = any(), ref = any();
    const Event e = eventOf(any(), ref, people[random() % people.size()]);
    ASSERT_GE(e.RD, calendarFirstDay);
    ASSERT_LE(e.RD, calendarLastDay);
    // DaysLeft is measured from calendarDay(ref), not from the raw reference value.
    ASSERT_EQ(e.DaysLeft, e.RD - calendarDay(ref));
    for (const Event& u : upcoming(people, from, span)) {
      // Each upcoming event lies in [calendarDay(from), calendarDay(from) + span).
      ASSERT_GE(u.RD, calendarDay(from));
      ASSERT_LT(u.RD - calendarDay(from), span);
    }
    for (const Event& y : inYear(people, any(), ref, std::nullopt)) {
      ASSERT_GE(y.RD, calendarFirstDay);
      ASSERT_LE(y.RD, calendarLastDay);
    }
  }
}

}  // namespace
}  // namespace korvalen
