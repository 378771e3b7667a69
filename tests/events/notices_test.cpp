// Notice delivery on the fake platform: the reminder window and its size, the message box when
// the window cannot be opened or does not ask in time, the box's exact text, the alert page's
// call and the sample notice.
#include "events/notices.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "store/settings_file.hpp"
#include "events/event_json.hpp"
#include "events/events.hpp"
#include "events/reminders.hpp"
#include "support/wait_until.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::samplePerson;
using testing::waitUntil;
using testing::WebFixture;

constexpr std::int64_t march10 = 739320;  // Monday 10 March 2025, 10 Adar 5785

// The birthday stored as 14 Adar 5772, which falls on day 739324 (Friday 14 March 2025).
Person barMitzvah() {
  return samplePerson("00000000000000aa", "דני", "birthday", 14, 12, 5772);
}

// n different events, one a day from 11 March on.
std::vector<Event> someEvents(std::size_t n) {
  std::vector<Event> out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t rd = march10 + 1 + static_cast<std::int64_t>(i);
    const HDate h = toHebrew(rd);
    const Person p = samplePerson("00000000000000" + std::to_string(10 + i),
                                  "P" + std::to_string(i), "other", h.day, h.month, h.year - 10);
    out.push_back(eventOf(rd, march10, p));
  }
  return out;
}

// The notice delivery wired into the service, so that the alert page's call reaches it; the
// fixture's engine hands every notice to it.
struct Delivery : WebFixture {
  std::vector<std::string> alertReplies;  // what the "window" got from /api/alert
  std::atomic<int> delivered{0};          // notices whose delivery has ended

  Delivery() {
    platform.browser = dir.path() / "browser";
    useWait(20ms);
    deliver = [this](const std::vector<Event>& e, bool test) {
      noticeDelivery->showNotice(e, test);
      ++delivered;
    };
  }

  // A notice delivery whose page has `wait` to ask for its events.
  void useWait(std::chrono::milliseconds wait) {
    noticeDelivery = std::make_unique<Notices>(platform, wait);
    makeEngine(*engine->settings());
  }

  // Every window started loads the alert page, which asks for its events at once.
  void pageCalls() {
    platform.onStartDetached = [this](const std::vector<std::string>&) {
      alertReplies.push_back(call("/api/alert").body);
    };
  }

  std::vector<std::string> boxes() {
    std::lock_guard lock(platform.mu);
    return platform.boxes;
  }
  std::vector<std::vector<std::string>> windows() {
    std::lock_guard lock(platform.mu);
    return platform.detached;
  }
};

bool hasArg(const std::vector<std::string>& argv, const std::string& arg) {
  return std::find(argv.begin(), argv.end(), arg) != argv.end();
}

TEST_F(Delivery, WindowIs520WideAndGrowsWithTheEventsUpTo860) {
  struct Case {
    std::size_t n;
    int height;
  };
  const Case cases[] = {{1, 480}, {2, 630}, {3, 780}, {4, 860}, {5, 860}, {12, 860}};
  pageCalls();
  for (const Case& c : cases) {
    EXPECT_EQ(noticeHeight(c.n), c.height) << c.n;
    noticeDelivery->showNotice(someEvents(c.n), false);
    const auto argv = windows().back();
    EXPECT_TRUE(hasArg(argv, "--window-size=520," + std::to_string(c.height))) << c.n;
    EXPECT_TRUE(hasArg(argv, "--app=http://127.0.0.1:47822/alert")) << c.n;
  }
  EXPECT_EQ(windows().size(), std::size(cases));
  EXPECT_TRUE(boxes().empty());

  noticeDelivery->showNotice(someEvents(1), true);
  EXPECT_TRUE(hasArg(windows().back(), "--app=http://127.0.0.1:47822/alert?t=1"));
}

TEST_F(Delivery, MessageBoxAtOnceWhenNoWindowCanBeOpened) {
  const auto events = someEvents(2);
  platform.browser.reset();
  noticeDelivery->showNotice(events, false);
  EXPECT_TRUE(windows().empty());
  EXPECT_EQ(boxes(), (std::vector<std::string>{noticeText(events, false)}));

  platform.browser = dir.path() / "browser";
  platform.browserStarts = false;  // found, but it would not start
  noticeDelivery->showNotice(events, true);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(boxes().back(), noticeText(events, true));
}

TEST_F(Delivery, MessageBoxWhenThePageDoesNotAskInTime) {
  const auto events = someEvents(1);
  noticeDelivery->showNotice(events, false);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(boxes(), (std::vector<std::string>{noticeText(events, false)}));
}

// Calls of a page from an earlier notice (more than the queue holds) do not count for this one.
TEST_F(Delivery, EarlierCallsOfThePageDoNotCount) {
  for (int i = 0; i < 6; ++i) call("/api/alert");
  noticeDelivery->showNotice(someEvents(1), false);
  EXPECT_EQ(boxes().size(), 1u);
}

// The whole road: a check finds a date, the window opens, its page asks for the events and gets
// exactly those of the notice, and no box follows.
TEST_F(Delivery, ThePageAskingInTimeGetsTheNoticeAndNoBoxFollows) {
  Settings s = defaultSettings();
  s.Accepted = true;
  s.People = {barMitzvah()};
  makeEngine(s);
  useWait(15s);
  pageCalls();
  platform.setLocal(2025, 3, 14, 9);
  deliverDueReminders(*engine);
  ASSERT_EQ(notices.size(), 1u);
  ASSERT_EQ(alertReplies.size(), 1u);
  Json events = Json::array();
  for (const auto& e : notices[0].first) events.push_back(toJson(e));
  EXPECT_EQ(parseFirst(alertReplies[0], 1 << 20).value(), Json({{"events", events}}));
  EXPECT_TRUE(boxes().empty());
}

// While saving fails, every check brings the same notice back; it must not open a window each
// minute. The repeat goes to the message box, so the user is still reminded.
TEST_F(Delivery, TheSameNoticeAgainGoesToTheBoxNotToAnotherWindow) {
  Settings s = defaultSettings();
  s.Accepted = true;
  const HDate tomorrow = toHebrew(march10 + 1);
  s.People = {barMitzvah(),
              samplePerson("00000000000000bb", "Avi", "other", tomorrow.day, tomorrow.month, 5700)};
  makeEngine(s);
  pageCalls();
  platform.failWrites = true;
  platform.setLocal(2025, 3, 10, 9);
  deliverDueReminders(*engine);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_TRUE(boxes().empty());

  for (int minute = 1; minute <= 2; ++minute) {
    platform.setLocal(2025, 3, 10, 9, minute);
    deliverDueReminders(*engine);
    ASSERT_EQ(notices.size(), 1u + minute);
    EXPECT_EQ(notices.back().first, notices[0].first);
    EXPECT_EQ(windows().size(), 1u) << "no second window for the same notice";
    ASSERT_EQ(boxes().size(), static_cast<std::size_t>(minute));
    EXPECT_EQ(boxes().back(), noticeText(notices[0].first, false));
  }

  // A sample notice asked for by the user still gets its window.
  callJson("/api/test");
  ASSERT_TRUE(waitUntil([&] { return delivered == 4; }));
  ASSERT_EQ(windows().size(), 2u);
  EXPECT_TRUE(hasArg(windows().back(), "--app=http://127.0.0.1:47822/alert?t=1"));
  EXPECT_EQ(boxes().size(), 2u);

  // The disk recovers; the next day's notice is another one and opens a window again.
  platform.failWrites = false;
  platform.setLocal(2025, 3, 11, 9);
  deliverDueReminders(*engine);
  ASSERT_EQ(notices.size(), 5u);
  EXPECT_NE(notices.back().first, notices[0].first);
  EXPECT_EQ(windows().size(), 3u);
  EXPECT_EQ(boxes().size(), 2u);
}

TEST(NoticeText, ExactTextsOfTheMessageBox) {
  const Person p = barMitzvah();
  const Event in4 = eventOf(739324, 739320, p);
  const Event in2 = eventOf(739324, 739322, p);
  const Event tomorrow = eventOf(739324, 739323, p);
  const Event today = eventOf(739324, 739324, p);
  const std::string what =
      "יום הולדת עברי · גיל 13 · בר מצווה · שבת בר המצווה: פרשת כי תשא, 15.3.2025";
  const std::string date = "י\"ד באדר תשפ\"ה (14.3.2025)";
  const std::string eve = "מתחיל ביום חמישי בערב, 13.3";
  struct Case {
    const char* name;
    std::vector<Event> events;
    bool test;
    std::string text;
  };
  const Case cases[] = {
      {"4 days", {in4}, false, "דני\n" + what + "\nבעוד 4 ימים: " + date + "\n" + eve},
      {"2 days", {in2}, false, "דני\n" + what + "\nבעוד 2 ימים: " + date + "\n" + eve},
      {"tomorrow", {tomorrow}, false, "דני\n" + what + "\nמחר: " + date + "\n" + eve},
      {"today", {today}, false, "דני\n" + what + "\nהיום: " + date + "\nהתחיל אתמול בערב"},
      {"test",
       {today},
       true,
       "בדיקה: כך תיראה תזכורת.\n\nדני\n" + what + "\nהיום: " + date + "\nהתחיל אתמול בערב"},
      {"two blocks",
       {today, in4},
       false,
       "דני\n" + what + "\nהיום: " + date + "\nהתחיל אתמול בערב\n\nדני\n" + what +
           "\nבעוד 4 ימים: " + date + "\n" + eve},
  };
  for (const Case& c : cases) EXPECT_EQ(noticeText(c.events, c.test), c.text) << c.name;
}

TEST_F(Delivery, AlertBeforeAnyNoticeAnswersEventsNull) {
  const auto res = call("/api/alert");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "{\"events\":null}\n");
}

// ---- the sample notice ---------------------------------------------------------------------

struct SampleNotice : WebFixture {
  // /api/test delivers on a task of its own; waits for it.
  std::pair<std::vector<Event>, bool> testNotice() {
    EXPECT_EQ(call("/api/test").body, "true\n");
    EXPECT_TRUE(waitUntil([&] {
      std::lock_guard lock(noticeMu);
      return notices.size() == 1;
    }));
    std::lock_guard lock(noticeMu);
    return notices.empty() ? std::pair<std::vector<Event>, bool>{} : notices[0];
  }
};

TEST_F(SampleNotice, WithoutNearDatesAYahrzeitTenYearsAgoTomorrow) {
  Settings s = defaultSettings();
  s.People = {samplePerson("00000000000000aa", "Far", "other", 1, 7, 5700)};  // Rosh Hashana
  makeEngine(s);
  const auto [events, test] = testNotice();
  EXPECT_TRUE(test);
  ASSERT_EQ(events.size(), 1u);
  const Event& e = events[0];
  EXPECT_EQ(e.ID, "test0000");
  EXPECT_EQ(e.Kind, "yahrzeit");
  EXPECT_TRUE(e.Name.starts_with("דוגמה: ")) << e.Name;
  EXPECT_TRUE(e.Name.ends_with("ז\"ל")) << e.Name;
  EXPECT_EQ(e.RD, march10 + 1);
  EXPECT_EQ(e.DaysLeft, 1);
  EXPECT_EQ(e.Years, 10);
  EXPECT_EQ(e.What, "יארצייט · 10 שנים");
  EXPECT_EQ(e.Heb, "י\"א באדר תשפ\"ה");
  EXPECT_EQ(*engine->pending(), events);
  // Acceptance, days and hour do not matter, and nothing is marked or saved.
  EXPECT_TRUE(engine->settings()->Notified.empty());
  EXPECT_FALSE(std::filesystem::exists(settingsPath(platform)));
}

TEST_F(SampleNotice, OfFiveNearDatesTheFirstThree) {
  Settings s = defaultSettings();
  s.People.emplace();
  const std::pair<const char*, int> dates[] = {{"E", 50}, {"D", 3}, {"C", 3}, {"B", 60}, {"A", 20}};
  for (std::size_t i = 0; i < std::size(dates); ++i) {
    const HDate h = toHebrew(march10 + dates[i].second);
    s.People->push_back(samplePerson("00000000000000a" + std::to_string(i), dates[i].first, "other",
                                     h.day, h.month, h.year - 10));
  }
  makeEngine(s);
  const auto [events, test] = testNotice();
  std::vector<std::string> names;
  for (const auto& e : events) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"C", "D", "A"}));
  // The alert page then shows the same three.
  const Json alert = callJson("/api/alert");
  ASSERT_EQ(alert["events"].size(), 3u);
  EXPECT_EQ(alert["events"][2]["name"], "A");
}

}  // namespace
}  // namespace korvalen
