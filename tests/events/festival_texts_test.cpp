// The texts of a date that falls on Shabbat or a festival, the Shabbat of a bar or bat mitzvah,
// and the Yizkor days as events. Candle times are checked against sunsets of an independent
// library (tests/calendar/sunset/sunset_fixture.txt, Jerusalem, 2026) less 40 minutes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "events/events.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using testing::samplePerson;

// A record of `kind` whose occurrence in the year of the civil date falls on it, stored `age`
// Hebrew years earlier.
Person onDay(std::int64_t rd, const std::string& kind, std::int64_t age, bool girl = false) {
  const HDate h = toHebrew(rd);
  Person p = samplePerson("00000000000000a1", "דוד", kind, h.day, h.month, h.year - age);
  p.Girl = girl;
  return p;
}

// The family of a place code with times shown at a fixed zone offset.
Family at(Schedule schedule, std::string_view place, std::int64_t offset) {
  return {schedule, Evening{findPlace(place), [offset](std::int64_t) { return offset; }}};
}

const Family jerusalemWinter = at(Schedule::israel, "jerusalem", 2 * 3600);
const Family jerusalemSummer = at(Schedule::israel, "jerusalem", 3 * 3600);
const Family abroadNoPlace{Schedule::abroad};

struct NoteCase {
  const char* name;
  int y, m, d;  // the civil date of the occurrence
  const char* kind;
  Family family;
  const char* note;  // the end of the description
};

TEST(DayNote, ShabbatFestivalsAndTheDayAfter) {
  const std::vector<NoteCase> cases{
      {"yahrzeit on Shabbat: the Friday candle time", 2026, 1, 3, "yahrzeit", jerusalemWinter,
       "חל בשבת: מדליקים נר נשמה לפני הדלקת נרות שבת, 16:07"},
      {"yahrzeit on Shabbat without a place", 2026, 1, 3, "yahrzeit", abroadNoPlace,
       "חל בשבת: מדליקים נר נשמה לפני הדלקת נרות שבת"},
      {"yahrzeit on Yom Kippur (a Monday)", 2026, 9, 21, "yahrzeit", jerusalemSummer,
       "חל ביום כיפור: מדליקים נר נשמה לפני הדלקת נרות החג, 17:59"},
      {"second day of Rosh Hashanah after Shabbat: lit before the first day", 2026, 9, 13,
       "yahrzeit", jerusalemSummer, "חל בראש השנה: מדליקים נר נשמה לפני הדלקת נרות החג, 18:11"},
      {"the day after the last day of Pesach in Israel", 2026, 4, 9, "yahrzeit", jerusalemSummer,
       "מדליקים נר נשמה בצאת החג, 19:40"},
      {"the same day abroad is the last day itself", 2026, 4, 9, "yahrzeit", abroadNoPlace,
       "חל באחרון של פסח: מדליקים נר נשמה לפני הדלקת נרות החג"},
      {"the Sunday after Shabbat", 2026, 1, 4, "yahrzeit", jerusalemWinter,
       "מדליקים נר נשמה בצאת השבת, 17:27"},
      {"the Sunday after Shabbat without a place", 2026, 1, 4, "yahrzeit", abroadNoPlace,
       "מדליקים נר נשמה בצאת השבת"},
      {"a birthday on Shabbat", 2026, 1, 3, "birthday", jerusalemWinter, "חל בשבת"},
      {"a wedding day on the first day of Pesach", 2026, 4, 2, "wedding", jerusalemSummer, "פסח"},
      {"a birthday in the intermediate days", 2026, 4, 6, "birthday", jerusalemSummer,
       "חול המועד פסח"},
  };
  for (const NoteCase& c : cases) {
    const std::int64_t rd = civilDay(c.y, c.m, c.d);
    Event e = eventOf(rd, rd, onDay(rd, c.kind, 20), c.family);
    ASSERT_EQ(e.RD, rd) << c.name;
    addEvening(e, c.family);
    // With a place, a yahrzeit's note is its candle text (and the description leaves it out).
    if (std::string_view(c.kind) == "yahrzeit" && c.family.evening.place) {
      EXPECT_EQ(e.Candle, c.note) << c.name;
      EXPECT_EQ(e.What, "יארצייט · 20 שנים") << c.name;
      continue;
    }
    const std::string suffix = std::string(" · ") + c.note;
    EXPECT_TRUE(e.What.ends_with(suffix)) << c.name << ": " << e.What;
  }
  // A working day adds nothing.
  const std::int64_t tuesday = civilDay(2026, 1, 6);
  EXPECT_EQ(eventOf(tuesday, tuesday, onDay(tuesday, "yahrzeit", 20), jerusalemWinter).What,
            "יארצייט · 20 שנים");
}

struct MitzvahCase {
  const char* name;
  int y, m, d;
  std::int64_t age;
  bool girl;
  const char* what;  // the whole description
};

TEST(Mitzvah, AGirlAtTwelveABoyAtThirteen) {
  const std::vector<MitzvahCase> cases{
      {"a girl's 12th on Shabbat", 2026, 1, 3, 12, true,
       "יום הולדת עברי · גיל 12 · בת מצווה · שבת בת המצווה: פרשת ויחי, 3.1.2026 · חל בשבת"},
      {"a girl's 13th is not marked", 2026, 1, 6, 13, true, "יום הולדת עברי · גיל 13"},
      {"a boy's 12th is not marked", 2026, 1, 6, 12, false, "יום הולדת עברי · גיל 12"},
      {"a boy's 13th on a Tuesday", 2026, 1, 6, 13, false,
       "יום הולדת עברי · גיל 13 · בר מצווה · שבת בר המצווה: פרשת שמות, 10.1.2026"},
      {"a boy's 13th on the Friday of Pesach: Shabbat Chol HaMoed", 2026, 4, 3, 13, false,
       "יום הולדת עברי · גיל 13 · בר מצווה · שבת בר המצווה: שבת חול המועד פסח, 4.4.2026 · "
       "חול המועד פסח"},
  };
  for (const MitzvahCase& c : cases) {
    const std::int64_t rd = civilDay(c.y, c.m, c.d);
    EXPECT_EQ(eventOf(rd, rd, onDay(rd, "birthday", c.age, c.girl), jerusalemWinter).What, c.what)
        << c.name;
  }
  // "girl" on another kind changes nothing.
  const std::int64_t rd = civilDay(2026, 1, 6);
  EXPECT_EQ(eventOf(rd, rd, onDay(rd, "wedding", 12, true), jerusalemWinter).What,
            "יום נישואין · 12 שנים");
}

std::vector<Person> family() {
  std::vector<Person> people{
      samplePerson("00000000000000b1", "סבא יעקב", "yahrzeit", 3, 5, 5750),
      samplePerson("00000000000000b2", "סבתא רחל", "yahrzeit", 20, 11, 5760),
      samplePerson("00000000000000b3", "נועה", "birthday", 1, 2, 5770),
      samplePerson("00000000000000b4", "אחרי", "yahrzeit", 1, 2, 5786),  // died in 5786
  };
  return people;
}

TEST(Yizkor, FourDaysOfTheYearPerScheduleWithTheNames) {
  const std::vector<Person> people = family();
  const std::set<std::string> yizkor{"yizkor"};
  const std::int64_t today = civilDay(2025, 9, 1);
  struct {
    Schedule schedule;
    std::vector<std::int64_t> days;
  } cases[] = {
      {Schedule::israel, {fixed(5786, 7, 10), fixed(5786, 7, 22), fixed(5786, 1, 21),
                          fixed(5786, 3, 6)}},
      {Schedule::abroad, {fixed(5786, 7, 10), fixed(5786, 7, 22), fixed(5786, 1, 22),
                          fixed(5786, 3, 7)}},
  };
  for (const auto& c : cases) {
    const auto events = inYear(people, 5786, today, yizkor, Family{c.schedule});
    std::vector<std::int64_t> days;
    for (const Event& e : events) {
      days.push_back(e.RD);
      EXPECT_EQ(e.Kind, "yizkor");
      EXPECT_EQ(e.Name, "יזכור");
      EXPECT_EQ(e.ID, "yizkor");
      EXPECT_EQ(e.DaysLeft, e.RD - today);
      // The stored yahrzeits of earlier years, not the birthday nor a death of this year.
      EXPECT_TRUE(e.What.ends_with(" · סבא יעקב, סבתא רחל")) << e.What;
    }
    EXPECT_EQ(days, c.days);
    EXPECT_TRUE(events[0].What.starts_with("יום כיפור · "));
  }
  // Without a yahrzeit there is no Yizkor; with every kind chosen, it comes with the dates.
  std::vector<Person> living{people[2]};
  EXPECT_TRUE(inYear(living, 5786, today, std::nullopt, Family{}).empty() == false);
  for (const Event& e : inYear(living, 5786, today, std::nullopt, Family{}))
    EXPECT_NE(e.Kind, "yizkor");
  EXPECT_EQ(inYear(people, 5786, today, std::set<std::string>{"birthday"}, Family{}).size(), 1u);
}

TEST(Yizkor, TheNamesAreBounded) {
  std::vector<Person> people;
  for (int i = 0; i < 2000; ++i)
    people.push_back(samplePerson("00000000" + std::to_string(10000000 + i), std::string(80, 'x'),
                                  "yahrzeit", 1, 2, 5700));
  const auto events = yizkorEvents(people, fixed(5786, 7, 1), 30, 0, Family{});
  ASSERT_EQ(events.size(), 2u);  // Yom Kippur and Shemini Atzeret
  EXPECT_TRUE(events[0].What.ends_with(" ועוד 1988")) << events[0].What;
  EXPECT_LT(events[0].What.size(), yizkorNames * 82 + 100);
}

TEST(Yizkor, InTheComingListInOrder) {
  const std::vector<Person> people = family();
  const std::int64_t from = fixed(5786, 7, 5);
  const auto events = upcoming(people, from, 30, Family{Schedule::israel});
  std::vector<std::string> names;
  for (const Event& e : events) names.push_back(e.Name + "@" + std::to_string(e.RD - from));
  EXPECT_EQ(names, (std::vector<std::string>{"יזכור@5", "יזכור@17"}));
}

}  // namespace
}  // namespace korvalen
