// The evening a Hebrew date begins, at the family's place in Israel's zone: a yahrzeit's candle
// text, the words that turn at sunset, and the candle notice under a set clock.
#include "events/evening.hpp"

#include <gtest/gtest.h>

#include "calendar/arithmetic.hpp"
#include "events/events.hpp"
#include "events/notices.hpp"
#include "events/reminders.hpp"
#include "print/ics.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using testing::samplePerson;

// Israel's offsets around 2026: summer time from 27 March 00:00 UTC to 24 October 23:00 UTC.
std::int64_t israel(std::int64_t t) {
  return t >= 1774573200 && t < 1792882800 ? 10800 : 7200;
}

// A yahrzeit on Monday 22 June 2026; its eve is Sunday 21 June, sunset in Jerusalem 19:48.
constexpr std::int64_t day = 739789;
constexpr std::int64_t eveSunset = 1782060480;  // 16:48 UTC

Person yahrzeit(std::string kind = "yahrzeit") {
  const HDate h = toHebrew(day);
  return samplePerson("p1", "אבא", std::move(kind), h.day, h.month, h.year - 10);
}

Settings withPlace(std::optional<std::string> place) {
  Settings s = defaultSettings();
  s.Accepted = true;
  s.Days = std::vector<std::int64_t>{};
  s.People = std::vector<Person>{yahrzeit()};
  s.Place = std::move(place);
  return s;
}

Event eventOn(const Person& p, std::int64_t today) {
  const auto found = upcoming(std::span(&p, 1), today, 5);
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? Event{} : found[0];
}

TEST(Evening, AYahrzeitNamesItsEveWithTheSunset) {
  Event e = eventOn(yahrzeit(), day - 3);
  ASSERT_EQ(e.RD, day);
  addEvening(e, eveningOf(withPlace("jerusalem"), israel));
  EXPECT_EQ(e.Candle, "נר נשמה: ראשון 21.6 בשקיעה, 19:48");
  EXPECT_EQ(e.CandleMinute, 19 * 60 + 18);

  // Without a place, with a code this version does not know, or another kind: the texts as before.
  for (const std::optional<std::string>& place :
       {std::optional<std::string>(), std::optional<std::string>("atlantis")}) {
    Event plain = eventOn(yahrzeit(), day - 3);
    addEvening(plain, eveningOf(withPlace(place), israel), eveSunset + 60);
    EXPECT_EQ(plain, eventOn(yahrzeit(), day - 3));
  }
  Event birthday = eventOn(yahrzeit("birthday"), day - 3);
  addEvening(birthday, eveningOf(withPlace("jerusalem"), israel));
  EXPECT_TRUE(birthday.Candle.empty());
  EXPECT_EQ(birthday.CandleMinute, -1);

  // Beyond the polar circle in June the sun does not set: the text says so.
  const Place svalbard{"longyearbyen", "לונגיירבין", 78.2232, 15.6267, false};
  Event polar = eventOn(yahrzeit(), day - 3);
  addEvening(polar, Evening{&svalbard, israel});
  EXPECT_EQ(polar.Candle, "נר נשמה: ראשון 21.6 בערב (אין שקיעה ביום הזה)");
  EXPECT_EQ(polar.CandleMinute, -1);
}

TEST(Evening, WordsTurnAtSunsetOnTheEveAndOnTheDay) {
  const Evening jerusalem = eveningOf(withPlace("jerusalem"), israel);
  struct Case {
    std::int64_t at;
    std::int64_t today;
    const char* when;
    const char* noticeWord;
  };
  const Case cases[] = {
      {eveSunset - 60, day - 1, "", "מחר"},                 // 19:47 on the eve
      {eveSunset, day - 1, "הערב", "הערב"},                 // 19:48
      {1782118800, day, "", "היום"},                        // noon of the day
      {1782151200, day, "הסתיים בשקיעה", "הסתיים בשקיעה"},  // 21:00 of the day
  };
  for (const Case& c : cases) {
    Event e = eventOn(yahrzeit("birthday"), c.today);
    addEvening(e, jerusalem, c.at);
    EXPECT_EQ(e.When, c.when) << c.at;
    EXPECT_NE(noticeText({e}, false).find(std::string(c.noticeWord) + ": "), std::string::npos)
        << noticeText({e}, false);
    EXPECT_TRUE(afterSunset(jerusalem, c.at) == (std::string(c.when) != "")) << c.at;
  }
  // Without a place nothing turns.
  Event e = eventOn(yahrzeit("birthday"), day - 1);
  addEvening(e, eveningOf(withPlace(std::nullopt), israel), eveSunset + 3600);
  EXPECT_TRUE(e.When.empty());
}

TEST(CandleNotice, DueFromHalfAnHourBeforeTheEvesSunsetUntilTheDayEnds) {
  struct Case {
    std::int64_t at;
    bool due;
  };
  const Case cases[] = {
      {eveSunset - 1800 - 60, false},  // 19:17 on the eve
      {eveSunset - 1800, true},        // 19:18
      {1782161940, true},              // 23:59 of the yahrzeit's day: late, the computer was off
      {1782162060, false},             // 00:01 the day after
  };
  const Settings s = withPlace("jerusalem");
  for (const Case& c : cases) {
    const TimeValue now{c.at, israel(c.at)};
    const DueList d = due(s, now.localDay(), now, israel);
    ASSERT_EQ(d.events.size(), c.due ? 1u : 0u) << c.at;
    if (!c.due) continue;
    EXPECT_EQ(d.keys[0], "p1:" + std::to_string(day) + ":candle");
    EXPECT_EQ(d.events[0].Notice, "הערב מדליקים נר נשמה · אבא · השקיעה ב-19:48");
    EXPECT_EQ(noticeText(d.events, false), d.events[0].Notice);
  }
  const TimeValue now{eveSunset, 10800};
  // Marked, turned off, without a place, before the terms were accepted, or without the zone.
  Settings marked = s;
  marked.Notified["p1:" + std::to_string(day) + ":candle"] = eveSunset - 100;
  Settings off = s;
  off.Candles = false;
  Settings notAccepted = s;
  notAccepted.Accepted = false;
  for (const Settings& other : {marked, off, withPlace(std::nullopt), notAccepted}) {
    EXPECT_TRUE(due(other, now.localDay(), now, israel).events.empty());
  }
  EXPECT_TRUE(due(s, now.localDay(), now).events.empty());
  // Marking the thresholds as seen (a change of the settings) leaves the candle notice to come.
  Settings seen = s;
  markSeen(seen, now.localDay(), now);
  EXPECT_TRUE(seen.Notified.empty());
}

// A yahrzeit's candle notice follows when its candle is lit: for a yahrzeit on Shabbat (3 January
// 2026) half an hour before Friday's candle lighting in Jerusalem (16:07), and with Shabbat kept
// in the hour before it; for a yahrzeit on Sunday at nightfall after Shabbat (17:27), when its
// candle is lit, never half an hour before Saturday's sunset. The clock walks every ten minutes
// from Friday 08:00 in Israel's winter zone.
TEST(CandleNotice, WithShabbatKeptBeforeCandleLightingOrAfterNightfall) {
  struct Case {
    const char* name;
    int yahrzeitDay;  // of January 2026
    bool keep;
    const char* first;  // when the notice comes: day and local time
  };
  const Case cases[] = {
      {"on Shabbat, not kept", 3, false, "2 15:40"},
      {"on Shabbat, kept", 3, true, "2 15:10"},
      {"on Sunday, not kept", 4, false, "3 17:30"},
      {"on Sunday, kept", 4, true, "3 17:30"},
  };
  for (const Case& c : cases) {
    const HDate h = toHebrew(civilDay(2026, 1, c.yahrzeitDay));
    Settings s = withPlace("jerusalem");
    s.People =
        std::vector<Person>{samplePerson("p1", "אבא", "yahrzeit", h.day, h.month, h.year - 10)};
    s.KeepShabbat = c.keep;
    std::string first;
    for (int minute = 0; minute < 2 * 24 * 60 && first.empty(); minute += 10) {
      const std::int64_t at =
          (civilDay(2026, 1, 2) - 719163) * 86400 + (8 * 60 + minute) * 60 - 7200;
      const TimeValue now{at, israel(at)};
      if (!due(s, now.localDay(), now, israel).events.empty()) {
        const std::int64_t local = now.local() - (now.localDay() - 719163) * 86400;
        first = std::to_string(now.localDay() - civilDay(2026, 1, 1) + 1) + " " +
                std::to_string(local / 3600) + ":" + std::to_string(local / 60 % 60);
      }
    }
    EXPECT_EQ(first, c.first) << c.name;
  }
}

// Shavuot 2026 in Israel is a Friday: a yahrzeit on the Shabbat after it has its candle lit on
// Thursday, before the festival's candles, and its notice comes then, with or without Shabbat kept.
TEST(CandleNotice, OnTheSecondOfTwoDaysOfRestItComesBeforeTheFirst) {
  const HDate h = toHebrew(civilDay(2026, 5, 23));
  for (const bool keep : {false, true}) {
    Settings s = withPlace("jerusalem");
    s.People =
        std::vector<Person>{samplePerson("p1", "אבא", "yahrzeit", h.day, h.month, h.year - 10)};
    s.KeepShabbat = keep;
    std::int64_t day = 0;
    for (int minute = 0; minute < 3 * 24 * 60 && day == 0; minute += 10) {
      const std::int64_t at =
          (civilDay(2026, 5, 21) - 719163) * 86400 + (8 * 60 + minute) * 60 - 10800;
      const TimeValue now{at, israel(at)};
      if (!due(s, now.localDay(), now, israel).events.empty()) day = now.localDay();
    }
    EXPECT_EQ(day, civilDay(2026, 5, 21)) << "kept: " << keep;
  }
}

struct CandleCheck : testing::WebFixture {};

TEST_F(CandleCheck, ComesOnceAtItsMinuteAndNotAgainAfterARestart) {
  makeEngine(withPlace("jerusalem"));
  engine->setZone(israel);
  platform.offset = 10800;
  platform.unixTime = eveSunset - 1800 - 1;
  deliverDueReminders(*engine);
  EXPECT_TRUE(notices.empty());
  platform.unixTime = eveSunset - 1800;
  deliverDueReminders(*engine);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first.at(0).Notice, "הערב מדליקים נר נשמה · אבא · השקיעה ב-19:48");
  EXPECT_TRUE(loadSettings(platform).Notified.contains("p1:" + std::to_string(day) + ":candle"));
  restart();
  engine->setZone(israel);
  platform.unixTime = eveSunset + 600;
  deliverDueReminders(*engine);
  EXPECT_EQ(notices.size(), 1u);
}

TEST(CandleAlarm, TheCalendarFileRingsHalfAnHourBeforeTheEvesSunset) {
  EXPECT_EQ(minuteTrigger(-360), "-PT6H");
  EXPECT_EQ(minuteTrigger(-282), "-PT4H42M");
  EXPECT_EQ(minuteTrigger(-45), "-PT45M");
  EXPECT_EQ(minuteTrigger(0), "PT0S");
  EXPECT_EQ(minuteTrigger(540), "PT9H");

  Event e = eventOn(yahrzeit(), day - 3);
  const std::int64_t noDays[] = {0};
  const TimeValue stamp{eveSunset, 0};
  const std::string before = buildIcs(std::span(&e, 1), noDays, 9, stamp);
  EXPECT_NE(before.find("TRIGGER:-PT6H\r\n"), std::string::npos);
  addEvening(e, eveningOf(withPlace("jerusalem"), israel));
  const std::string after = buildIcs(std::span(&e, 1), noDays, 9, stamp);
  EXPECT_EQ(after.find("TRIGGER:-PT6H\r\n"), std::string::npos);
  EXPECT_NE(after.find("TRIGGER:-PT4H42M\r\n"), std::string::npos);  // 19:18 on the eve
}

}  // namespace
}  // namespace korvalen
