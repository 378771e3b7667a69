#include "web/state.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "calendar/arithmetic.hpp"
#include "events/events.hpp"
#include "events/reminders.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using testing::samplePerson;
using testing::WebFixture;

std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

TEST_F(WebFixture, EmptyStateHasArraysNeverNullAndKeysInLexicalOrder) {
  const Json s = callJson("/api/state");
  EXPECT_EQ(keysOf(s), (std::vector<std::string>{"accepted", "afterSunset", "autostart", "candles",
                                                 "days", "folder", "hour", "keepShabbat", "people",
                                                 "place", "places", "today", "upcoming", "years"}));
  EXPECT_EQ(keysOf(s["today"]), (std::vector<std::string>{"greg", "heb", "weekday", "year"}));
  EXPECT_TRUE(s["people"].is_array() && s["people"].empty());
  EXPECT_TRUE(s["upcoming"].is_array() && s["upcoming"].empty());
  EXPECT_EQ(s["days"], Json::parse("[7,1,0]"));  // the defaults
  EXPECT_EQ(s["hour"], 9);
  EXPECT_EQ(s["accepted"], false);
  EXPECT_EQ(s["folder"], (dir.path() / "Documents" / "Korvalen").string());
  // 10 March 2025 is Monday 10 Adar 5785.
  EXPECT_EQ(s["today"]["greg"], "10.3.2025");
  EXPECT_EQ(s["today"]["heb"], "י' באדר תשפ\"ה");
  EXPECT_EQ(s["today"]["weekday"], "שני");
  EXPECT_EQ(s["today"]["year"], 5785);
  EXPECT_EQ(s["years"], Json::parse(R"([{"name":"תשפ\"ה","y":5785},{"name":"תשפ\"ו","y":5786}])"));
}

TEST_F(WebFixture, AbsentDaysAreAnEmptyArray) {
  Settings s = defaultSettings();
  s.Days.reset();
  makeEngine(s);
  EXPECT_EQ(callJson("/api/state")["days"], Json::array());
}

TEST_F(WebFixture, AutostartIsReadAfreshForEveryState) {
  platform.autostartEntry = true;
  EXPECT_EQ(callJson("/api/state")["autostart"], true);
  platform.autostartEntry = false;  // removed outside the program
  EXPECT_EQ(callJson("/api/state")["autostart"], false);
}

TEST_F(WebFixture, YearsAndTodayMoveOnAtTheHebrewNewYear) {
  // 22 September 2025 is 29 Elul 5785, the last day of the year; 23 September is 1 Tishrei 5786.
  platform.setLocal(2025, 9, 22, 23, 59, 3 * 3600);
  Json s = callJson("/api/state");
  EXPECT_EQ(s["today"]["year"], 5785);
  EXPECT_EQ(s["years"][0]["y"], 5785);
  EXPECT_EQ(s["years"][1]["y"], 5786);
  platform.setLocal(2025, 9, 23, 0, 0, 3 * 3600);
  s = callJson("/api/state");
  EXPECT_EQ(s["today"]["year"], 5786);
  EXPECT_EQ(s["today"]["heb"], "א' בתשרי תשפ\"ו");
  EXPECT_EQ(s["years"][0]["y"], 5786);
  EXPECT_EQ(s["years"][1]["y"], 5787);
}

TEST_F(WebFixture, WindowsOfSixtyOneAndFourHundredDays) {
  const std::int64_t today = engine->today();
  const auto at = [&](std::int64_t offset) { return toHebrew(today + offset); };
  Settings s = defaultSettings();
  const auto add = [&](std::string id, std::string name, std::int64_t offset) {
    const HDate h = at(offset);
    s.People->push_back(
        samplePerson(std::move(id), std::move(name), "other", h.day, h.month, h.year - 3));
  };
  add("00000001", "today", 0);
  add("00000002", "sixty", 60);
  add("00000003", "sixtyone", 61);
  // Stored in a later Hebrew year: nothing until the years after it, beyond 400 days.
  s.People->push_back(samplePerson("00000004", "new", "birthday", 1, 1, 5786));
  makeEngine(s);

  const Json st = callJson("/api/state");
  ASSERT_EQ(st["upcoming"].size(), 2u);
  EXPECT_EQ(st["upcoming"][0]["name"], "today");
  EXPECT_EQ(st["upcoming"][0]["daysLeft"], 0);
  EXPECT_EQ(st["upcoming"][1]["daysLeft"], 60);
  ASSERT_EQ(st["people"].size(), 4u);
  EXPECT_EQ(st["people"][2]["next"]["daysLeft"], 61);  // inside 400 days
  EXPECT_TRUE(st["people"][3]["next"].is_null());
  // The person's own keys first, in record order, then heb and next.
  EXPECT_EQ(keysOf(st["people"][0]), (std::vector<std::string>{"id", "name", "kind", "day", "month",
                                                               "year", "heb", "next"}));
}

// Stored dates outside the calendar's range (they can only come from the file) are listed for
// fixing and never computed: no next date, no event, no reminder, no printed line. The valid
// record beside them is drawn exactly as it would be alone.
TEST_F(WebFixture, StoredDatesOutOfRangeAreListedForFixingAndNeverComputed) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const Person good = samplePerson("00000000000000a0", "טוב", "other", 13, 12, 5770);  // in 3 days
  Settings s = defaultSettings();
  s.Accepted = true;
  s.Hour = 0;
  s.People = std::vector<Person>{good};
  makeEngine(s);
  const std::string alone = dumpCompact(callJson("/api/state"));
  for (const Person& bad : {samplePerson("00000000000000a1", "חודש", "yahrzeit", 1, max, 5780),
                            samplePerson("00000000000000a2", "יום", "yahrzeit", max, 7, 5780),
                            samplePerson("00000000000000a3", "שנה", "birthday", 1, 7, min),
                            samplePerson("00000000000000a4", "ל' טבת", "other", 30, 10, 5785),
                            samplePerson("00000000000000a5", "אדר ב'", "other", 1, 13, 5785),
                            samplePerson("00000000000000a6", "שנה 3499", "other", 1, 7, 3499)}) {
    s.People = std::vector<Person>{bad, good};
    makeEngine(s);
    const Json state = callJson("/api/state");
    const Json& view = state["people"][0];
    EXPECT_EQ(view["needsFix"], true) << bad.Name;
    EXPECT_EQ(view["heb"], "התאריך לא תקין");
    EXPECT_TRUE(view["next"].is_null());
    EXPECT_EQ(view["month"], bad.Month);
    // Everything else is what the valid record alone gives.
    Json rest = state;
    rest["people"].erase(0);
    EXPECT_EQ(dumpCompact(rest), alone) << bad.Name;

    EXPECT_EQ(inYear(peopleOf(s), 5786, engine->today(), std::nullopt).size(), 1u);
    deliverDueReminders(*engine);  // the reminder check: only the valid record is due
    for (const auto& [key, mark] : engine->settings()->Notified) {
      EXPECT_TRUE(key.starts_with("00000000000000a0:")) << key;
    }
    EXPECT_FALSE(engine->settings()->Notified.empty());
  }
}
}  // namespace
}  // namespace korvalen
