// The reminder schedule against a fixed clock: which thresholds fire and when, acceptance, marks
// and their pruning, a restart, a failing disk, and the reminder loop's waits.
#include "events/reminders.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "store/settings_file.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using testing::samplePerson;
using testing::WebFixture;

// 10 March 2025 (the fixture's start, 10 Adar 5785) is day 739320.
constexpr std::int64_t march10 = 739320;

// A date whose occurrence this year falls `offset` days after 10 March 2025; stored ten years
// earlier, a common year, so the Adar rules leave the day where it is.
Person dateIn(std::int64_t offset, std::string id, std::string name) {
  const HDate h = toHebrew(march10 + offset);
  return samplePerson(std::move(id), std::move(name), "other", h.day, h.month, h.year - 10);
}

Settings acceptedWith(std::vector<Person> people, std::vector<std::int64_t> days,
                      std::int64_t hour) {
  Settings s = defaultSettings();
  s.Accepted = true;
  s.People = std::move(people);
  s.Days = std::move(days);
  s.Hour = hour;
  return s;
}

struct Reminders : WebFixture {
  std::size_t noticeCount() {
    std::lock_guard lock(noticeMu);
    return notices.size();
  }
  std::set<std::string> keys() {
    std::set<std::string> out;
    for (const auto& [k, v] : engine->settings()->Notified) out.insert(k);
    return out;
  }
  bool fileWritten() const { return std::filesystem::exists(settingsPath(platform)); }
  std::int64_t nowUnix() const { return platform.now().unix; }
};

// ---- walking through the days around one date ---------------------------------------------

struct Fired {
  int day;  // of March 2025, local
  int hour;
  std::int64_t daysLeft;
  std::int64_t threshold;  // the key it was filed under
  bool operator==(const Fired&) const = default;
};

void PrintTo(const Fired& f, std::ostream* os) {
  *os << "{" << f.day << " March " << f.hour << ":00, left " << f.daysLeft << ", under "
      << f.threshold << "}";
}

struct WalkCase {
  const char* name;
  std::vector<std::int64_t> days;
  std::int64_t hour;
  std::int64_t zone;  // seconds east of UTC
  int firstDay;       // of March; the date itself is 20 March
  std::vector<Fired> expected;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << c.name;
}

class ReminderWalk : public Reminders, public ::testing::WithParamInterface<WalkCase> {};

// Checks every hour of every day from the first day to the day after the date and records each
// notice with the key that was added for it.
TEST_P(ReminderWalk, OneNoticePerThresholdFromTheHourOn) {
  const WalkCase& c = GetParam();
  const Person p = dateIn(10, "00000000000000aa", "Dina");
  makeEngine(acceptedWith({p}, c.days, c.hour));
  const std::int64_t rd = march10 + 10;
  std::vector<Fired> fired;
  for (int day = c.firstDay; day <= 21; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      platform.setLocal(2025, 3, day, hour, 0, c.zone);
      const auto before = keys();
      const std::size_t n = noticeCount();
      deliverDueReminders(*engine);
      if (noticeCount() == n) {
        EXPECT_EQ(keys(), before) << "nothing delivered, nothing marked: " << day << " " << hour;
        continue;
      }
      ASSERT_EQ(noticeCount(), n + 1);
      const auto& [events, test] = notices.back();
      EXPECT_FALSE(test);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].RD, rd);
      EXPECT_EQ(*engine->pending(), events);
      std::vector<std::string> added;
      for (const auto& k : keys())
        if (!before.contains(k)) added.push_back(k);
      ASSERT_EQ(added.size(), 1u) << day << " " << hour;
      const std::string prefix = p.ID + ":" + std::to_string(rd) + ":";
      ASSERT_TRUE(added[0].starts_with(prefix)) << added[0];
      EXPECT_EQ(engine->settings()->Notified.at(added[0]), nowUnix());
      fired.push_back({day, hour, events[0].DaysLeft, std::stoll(added[0].substr(prefix.size()))});
    }
  }
  EXPECT_EQ(fired, c.expected) << c.name;
  // What was marked reached the file.
  if (!c.expected.empty()) {
    EXPECT_EQ(loadSettings(platform), *engine->settings());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schedule, ReminderWalk,
    ::testing::Values(
        WalkCase{"7,1,0 at 9", {7, 1, 0}, 9, 0, 10, {{13, 9, 7, 7}, {19, 9, 1, 1}, {20, 9, 0, 0}}},
        // The hour is the local one, also where local time is not UTC.
        WalkCase{"7,1,0 at 9, UTC+3",
                 {7, 1, 0},
                 9,
                 3 * 3600,
                 10,
                 {{13, 9, 7, 7}, {19, 9, 1, 1}, {20, 9, 0, 0}}},
        WalkCase{"7,1,0 at 9, UTC-5",
                 {7, 1, 0},
                 9,
                 -5 * 3600,
                 10,
                 {{13, 9, 7, 7}, {19, 9, 1, 1}, {20, 9, 0, 0}}},
        WalkCase{
            "hour 0: any time", {7, 1, 0}, 0, 0, 10, {{13, 0, 7, 7}, {19, 0, 1, 1}, {20, 0, 0, 0}}},
        WalkCase{"hour 23", {0, 1, 7}, 23, 0, 10, {{13, 23, 7, 7}, {19, 23, 1, 1}, {20, 23, 0, 0}}},
        // First seen with 5 days left: filed under 7, nothing more until 1 day is left.
        WalkCase{"first seen 5 days ahead",
                 {7, 1, 0},
                 9,
                 0,
                 15,
                 {{15, 9, 5, 7}, {19, 9, 1, 1}, {20, 9, 0, 0}}},
        WalkCase{"7 only", {7}, 9, 0, 10, {{13, 9, 7, 7}}},
        WalkCase{"7 only, first seen on the day", {7}, 9, 0, 20, {{20, 9, 0, 7}}},
        WalkCase{"0 only", {0}, 9, 0, 10, {{20, 9, 0, 0}}},
        WalkCase{"repeated 1", {1, 1}, 9, 0, 10, {{19, 9, 1, 1}}},
        WalkCase{"all seven",
                 {30, 14, 7, 3, 2, 1, 0},
                 9,
                 0,
                 10,
                 {{10, 9, 10, 14},
                  {13, 9, 7, 7},
                  {17, 9, 3, 3},
                  {18, 9, 2, 2},
                  {19, 9, 1, 1},
                  {20, 9, 0, 0}}},
        WalkCase{"no days", {}, 0, 0, 10, {}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Reminders, NothingWhileNotAcceptedAndTheDayStillComesAfterAccepting) {
  Settings s = acceptedWith({dateIn(10, "00000000000000aa", "Dina")}, {7, 1, 0}, 9);
  s.Accepted = false;
  makeEngine(s);
  for (int day = 10; day <= 20; ++day) {
    for (int hour : {0, 9, 12, 23}) {
      platform.setLocal(2025, 3, day, hour);
      deliverDueReminders(*engine);
    }
  }
  EXPECT_EQ(noticeCount(), 0u);
  EXPECT_TRUE(keys().empty());
  EXPECT_FALSE(fileWritten()) << "a check that marks nothing saves nothing";

  // Accepting marks nothing, so the date of today is still reminded.
  platform.setLocal(2025, 3, 20, 23, 30);
  callJson("/api/accept", R"({"autostart":false})");
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 1u);
  EXPECT_EQ(notices[0].first[0].DaysLeft, 0);
  EXPECT_EQ(keys(), (std::set<std::string>{"00000000000000aa:739330:0"}));
}

TEST_F(Reminders, DatesDueTogetherComeInOneNoticeByDayThenName) {
  // Stored in an order that is neither by day nor by name.
  makeEngine(
      acceptedWith({dateIn(1, "000000000000000a", "Zeev"), dateIn(0, "000000000000000b", "Yael"),
                    dateIn(1, "000000000000000c", "Avi"), dateIn(5, "000000000000000d", "Bina")},
                   {7, 1, 0}, 9));
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 1u);
  std::vector<std::string> names;
  for (const auto& e : notices[0].first) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Yael", "Avi", "Zeev", "Bina"}));
  EXPECT_EQ(*engine->pending(), notices[0].first);
  EXPECT_EQ(keys(),
            (std::set<std::string>{"000000000000000a:739321:1", "000000000000000b:739320:0",
                                   "000000000000000c:739321:1", "000000000000000d:739325:7"}));
  platform.setLocal(2025, 3, 10, 12, 1);
  deliverDueReminders(*engine);
  EXPECT_EQ(noticeCount(), 1u);
}

TEST_F(Reminders, ARestartRepeatsNothing) {
  makeEngine(acceptedWith({dateIn(10, "00000000000000aa", "Dina")}, {7, 1, 0}, 9));
  platform.setLocal(2025, 3, 13, 9);
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 1u);

  restart();
  for (int day = 13; day <= 18; ++day) {
    platform.setLocal(2025, 3, day, 10);
    deliverDueReminders(*engine);
  }
  EXPECT_EQ(noticeCount(), 1u);

  platform.setLocal(2025, 3, 19, 9);
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 2u);
  EXPECT_EQ(notices[1].first[0].DaysLeft, 1);

  restart();
  platform.setLocal(2025, 3, 19, 22);
  deliverDueReminders(*engine);
  EXPECT_EQ(noticeCount(), 2u);
}

TEST_F(Reminders, AMarkOfZeroCountsAsNotGiven) {
  Settings s = acceptedWith({dateIn(0, "00000000000000aa", "Dina")}, {0}, 9);
  s.Notified["00000000000000aa:739320:0"] = 0;
  makeEngine(s);
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 1u);
  EXPECT_EQ(engine->settings()->Notified.at("00000000000000aa:739320:0"), nowUnix());
}

// Marks older than 60 days go, but only when a check marks something new.
TEST_F(Reminders, MarksArePrunedAtSixtyDaysOnlyByACheckThatMarks) {
  const std::int64_t u = nowUnix();
  Settings s = acceptedWith({dateIn(3, "00000000000000aa", "Dina")}, {0}, 9);
  s.Notified = {{"exactly:1:0", u - 5'184'000}, {"older:1:0", u - 5'184'001}, {"fresh:1:0", u}};
  const auto marks = s.Notified;
  makeEngine(s);

  deliverDueReminders(*engine);  // nothing due: days 0 only, the date is 3 days ahead
  EXPECT_EQ(noticeCount(), 0u);
  EXPECT_EQ(engine->settings()->Notified, marks);
  EXPECT_FALSE(fileWritten());

  // An editing save marks what is due but prunes nothing.
  callJson(
      "/api/person",
      R"({"id":"00000000000000bb","name":"Ron","kind":"other","day":1,"month":1,"year":5700})");
  EXPECT_EQ(engine->settings()->Notified, marks);

  platform.setLocal(2025, 3, 13, 9);  // the date is today, and the clock moved on by 3 days
  const std::int64_t later = nowUnix();
  Settings moved = *engine->settings();
  moved.Notified = {{"exactly:1:0", later - 5'184'000}, {"older:1:0", later - 5'184'001}};
  makeEngine(moved);
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 1u);
  const std::map<std::string, std::int64_t> expected{{"exactly:1:0", later - 5'184'000},
                                                     {"00000000000000aa:739323:0", later}};
  EXPECT_EQ(engine->settings()->Notified, expected);
  EXPECT_EQ(loadSettings(platform).Notified, expected);
}

// Saving keeps failing: the user is reminded all the same, again at the next check, until a save
// succeeds.
TEST_F(Reminders, AFailedSaveStillDeliversAndDeliversAgain) {
  makeEngine(acceptedWith({dateIn(0, "00000000000000aa", "Dina")}, {7, 1, 0}, 9));
  platform.failWrites = true;
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 1u);
  EXPECT_TRUE(keys().empty()) << "the marks went with the unsaved copy";

  platform.setLocal(2025, 3, 10, 12, 1);
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 2u);
  EXPECT_EQ(notices[1].first, notices[0].first);

  platform.failWrites = false;
  platform.setLocal(2025, 3, 10, 12, 2);
  deliverDueReminders(*engine);
  ASSERT_EQ(noticeCount(), 3u);
  EXPECT_EQ(keys(), (std::set<std::string>{"00000000000000aa:739320:0"}));

  platform.setLocal(2025, 3, 10, 12, 3);
  deliverDueReminders(*engine);
  EXPECT_EQ(noticeCount(), 3u);
}

// ---- Shabbat and the festivals -------------------------------------------------------------

struct ShabbatCase {
  const char* name;
  bool keep;
  const char* place;
  std::int64_t hour;
  int day, hh, mm;  // when the one notice comes, January 2026, local time
};

// A date on Shabbat 3 January 2026, reminded on the day; the clock walks every ten minutes from
// Friday 08:00 to Sunday night in Israel's winter zone. In Jerusalem candles are lit on Friday at
// 16:07 and Shabbat ends at about 17:25.
TEST_F(Reminders, KeepingShabbatMovesTheNoticeToTheHourBeforeCandles) {
  const ShabbatCase cases[] = {
      {"not kept: Shabbat morning", false, "jerusalem", 9, 3, 9, 0},
      {"kept: Friday, in the hour before candle lighting", true, "jerusalem", 9, 2, 15, 10},
      {"kept, the hour before nightfall", true, "jerusalem", 17, 2, 15, 10},
      {"kept, an hour after Shabbat ended: not moved", true, "jerusalem", 18, 3, 18, 0},
      {"kept without a place: from 11:00 on Friday", true, "", 9, 2, 11, 0},
  };
  for (const ShabbatCase& c : cases) {
    const HDate h = toHebrew(civilDay(2026, 1, 3));
    Settings s = acceptedWith(
        {samplePerson("00000000000000aa", "Dina", "other", h.day, h.month, h.year - 10)}, {0},
        c.hour);
    s.KeepShabbat = c.keep;
    if (*c.place) s.Place = c.place;
    makeEngine(s);
    std::vector<std::string> fired;
    for (int day = 2; day <= 4; ++day) {
      for (int minute = day == 2 ? 8 * 60 : 0; minute < 24 * 60; minute += 10) {
        platform.setLocal(2026, 1, day, minute / 60, minute % 60, 2 * 3600);
        const std::size_t before = noticeCount();
        deliverDueReminders(*engine);
        if (noticeCount() > before) {
          fired.push_back(std::to_string(day) + " " + std::to_string(minute / 60) + ":" +
                          std::to_string(minute % 60));
          EXPECT_EQ(notices.back().first.at(0).DaysLeft, 3 - day) << c.name;
        }
      }
    }
    EXPECT_EQ(fired, (std::vector<std::string>{std::to_string(c.day) + " " + std::to_string(c.hh) +
                                               ":" + std::to_string(c.mm)}))
        << c.name;
    EXPECT_EQ(keys(), (std::set<std::string>{"00000000000000aa:" +
                                             std::to_string(civilDay(2026, 1, 3)) + ":0"}))
        << c.name;
    notices.clear();
  }
}

TEST_F(Reminders, YizkorComesOnceWithTheNames) {
  // Yom Kippur 5787 is Monday 21 September 2026.
  Settings s = acceptedWith({samplePerson("00000000000000b1", "סבא יעקב", "yahrzeit", 3, 5, 5750),
                             samplePerson("00000000000000b2", "סבתא רחל", "yahrzeit", 20, 11, 5760)},
                            {1, 0}, 9);
  makeEngine(s);
  const std::int64_t yomKippur = civilDay(2026, 9, 21);
  std::vector<std::int64_t> left;
  for (int day : {20, 21}) {
    for (int hour : {8, 9, 12, 23}) {
      platform.setLocal(2026, 9, day, hour, 0, 3 * 3600);
      const std::size_t before = noticeCount();
      deliverDueReminders(*engine);
      if (noticeCount() == before) continue;
      const auto& events = notices.back().first;
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].Name, "יזכור");
      EXPECT_EQ(events[0].What, "יום כיפור · סבא יעקב, סבתא רחל");
      left.push_back(events[0].DaysLeft);
    }
  }
  EXPECT_EQ(left, (std::vector<std::int64_t>{1, 0}));
  const std::string day = std::to_string(yomKippur);
  EXPECT_EQ(keys(), (std::set<std::string>{"yizkor:" + day + ":1", "yizkor:" + day + ":0"}));
}

TEST(ReminderKey, IdDayNumberAndThreshold) {
  Event e;
  e.ID = "0123456789abcdef";
  e.RD = 739330;
  e.DaysLeft = 4;
  EXPECT_EQ(reminderKey(7, e), "0123456789abcdef:739330:7");
  EXPECT_EQ(reminderKey(0, e), "0123456789abcdef:739330:0");
}

// markSeen disregards the hour and the acceptance, marks everybody's due dates and nothing else.
TEST(MarkSeen, MarksWhatIsDueAtAnyHourForEveryone) {
  for (int hour : {0, 8, 23}) {
    Settings c =
        acceptedWith({dateIn(0, "000000000000000a", "A"), dateIn(3, "000000000000000b", "B"),
                      dateIn(9, "000000000000000c", "C")},
                     {7, 1, 0}, 9);
    c.Accepted = false;
    const TimeValue now{(march10 - 719163) * 86400 + hour * 3600, 0};
    markSeen(c, march10, now);
    const std::map<std::string, std::int64_t> expected{{"000000000000000a:739320:0", now.unix},
                                                       {"000000000000000b:739323:7", now.unix}};
    EXPECT_EQ(c.Notified, expected) << hour;
    EXPECT_FALSE(c.Accepted);
    EXPECT_EQ(c.Hour, 9);

    c.Days = std::vector<std::int64_t>{};
    c.Notified.clear();
    markSeen(c, march10, now);
    EXPECT_TRUE(c.Notified.empty()) << "no days, nothing due";
  }
}

// ---- the reminder loop -----------------------------------------------------------------------

struct StopLoop {};

// 20 s before the first check, then 60 s after each check; a failing notice does not end it.
TEST_F(Reminders, RunWaitsTwentyThenSixtyAfterEachCheckAndSurvivesFailures) {
  Settings s = acceptedWith({dateIn(0, "000000000000000a", "A"), dateIn(1, "000000000000000b", "B"),
                             dateIn(2, "000000000000000c", "C")},
                            {0}, 0);
  std::vector<std::vector<std::string>> delivered;
  Engine e(
      s, [this] { return platform.now(); },
      [&](const std::vector<Event>& events, bool) {
        delivered.push_back({});
        for (const auto& ev : events) delivered.back().push_back(ev.Name);
        throw std::runtime_error("the notice failed");
      },
      [this](const Settings& st) { return saveSettings(platform, st); });

  struct Wait {
    std::int64_t seconds;
    std::size_t deliveredBefore;
    bool operator==(const Wait&) const = default;
  };
  std::vector<Wait> waits;
  int day = 10;
  const auto sleep = [&](std::chrono::seconds d) {
    waits.push_back({d.count(), delivered.size()});
    if (waits.size() == 4) throw StopLoop{};
    platform.setLocal(2025, 3, day++, 0, 30);  // each check sees the next day's date
  };
  EXPECT_THROW(runReminderLoop(e, sleep), StopLoop);
  EXPECT_EQ(waits, (std::vector<Wait>{{20, 0}, {60, 1}, {60, 2}, {60, 3}}));
  EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"A"}, {"B"}, {"C"}}));
}

}  // namespace
}  // namespace korvalen
