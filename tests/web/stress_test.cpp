// Many requests and reminder checks at once against one engine: nothing is lost, no reminder is
// given twice, and the file ends equal to the last committed state. Bounded by counts, not time;
// scripts/tsan.sh also runs it under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "store/settings_file.hpp"
#include "events/reminders.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::samplePerson;
using testing::WebFixture;

constexpr std::int64_t march10 = 739320;

std::string hexID(std::size_t n) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016zx", n);
  return buf;
}

// Dates 1 to 9 days after 10 March 2025, stored ten years earlier.
std::string dateFields(std::size_t n) {
  const HDate h = toHebrew(march10 + 1 + static_cast<std::int64_t>(n % 9));
  return R"("kind":"other","day":)" + std::to_string(h.day) + R"(,"month":)" +
         std::to_string(h.month) + R"(,"year":)" + std::to_string(h.year - 10);
}

std::string personBody(const std::string& id, const std::string& name, std::size_t n) {
  return R"({"id":")" + id + R"(","name":")" + name + R"(",)" + dateFields(n) + "}";
}

// The threshold a date is filed under while the chosen days are the set {0, 1, 7}.
std::int64_t thresholdOf(std::int64_t daysLeft) {
  return daysLeft == 0 ? 0 : daysLeft == 1 ? 1 : 7;
}

struct Stress : WebFixture {
  std::atomic<int> failures{0};
  std::mutex failMu;
  std::vector<std::string> failNotes;

  void expectStatus(const web::Response& res, int status, const std::string& what) {
    if (res.status == status) return;
    ++failures;
    std::lock_guard lock(failMu);
    failNotes.push_back(what + " -> " + std::to_string(res.status) + " " + res.body);
  }
};

TEST_F(Stress, ParallelEditsSettingsAndChecksLoseNothing) {
  constexpr std::size_t writers = 3, savesPerWriter = 24, doomedCount = 12, baseCount = 20;
  constexpr int checks = 60, settingsCalls = 24, reads = 40;

  Settings s = defaultSettings();
  s.Accepted = true;
  s.Hour = 0;
  s.People.emplace();
  for (std::size_t i = 0; i < baseCount; ++i) {
    const HDate h = toHebrew(march10 + 1 + static_cast<std::int64_t>(i % 9));
    s.People->push_back(samplePerson(hexID(0xb000 + i), "base" + std::to_string(i), "other", h.day,
                                     h.month, h.year - 10));
  }
  for (std::size_t i = 0; i < doomedCount; ++i)
    s.People->push_back(samplePerson(hexID(0xd000 + i), "doomed", "other", 1, 1, 5700));
  platform.setLocal(2025, 3, 10, 0);
  platform.browser = dir.path() / "browser";
  // The real notice delivery, with a page that has only a moment to call.
  noticeDelivery = std::make_unique<Notices>(platform, 1ms);
  deliver = [this](const std::vector<Event>& e, bool test) { noticeDelivery->showNotice(e, test); };
  makeEngine(s);

  std::vector<std::thread> threads;
  // Writers: each adds its own people and renames every other one of them afterwards.
  for (std::size_t w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t i = 0; i < savesPerWriter; ++i) {
        const std::string id = hexID(0x1000 * (w + 1) + i);
        expectStatus(call("/api/person", personBody(id, "w" + std::to_string(w), i)), 200,
                     "add " + id);
        if (i % 2 == 1) {
          const std::string earlier = hexID(0x1000 * (w + 1) + i - 1);
          expectStatus(call("/api/person", personBody(earlier, "renamed", i - 1)), 200,
                       "rename " + earlier);
        }
      }
    });
  }
  // Settings: the same set of days in changing order; the last one sent must stay.
  const std::vector<std::string> dayLists{"[7,1,0]", "[0,1,7]", "[1,7,0,7]"};
  threads.emplace_back([&] {
    for (int i = 0; i < settingsCalls; ++i) {
      const std::string body = R"({"days":)" + dayLists[i % dayLists.size()] +
                               R"(,"hour":0,"autostart":)" + (i % 2 ? "true" : "false") + "}";
      expectStatus(call("/api/settings", body), 200, body);
      expectStatus(call("/api/settings", R"({"days":[5],"hour":0,"autostart":false})"), 400,
                   "refused settings");
    }
  });
  // Deletions of people that nobody else touches.
  threads.emplace_back([&] {
    for (std::size_t i = 0; i < doomedCount; ++i)
      expectStatus(call("/api/delete", R"({"id":")" + hexID(0xd000 + i) + R"("})"), 200, "delete");
  });
  // The reminder task; the clock moves on an hour after each check.
  threads.emplace_back([&] {
    for (int i = 0; i < checks; ++i) {
      deliverDueReminders(*engine);
      platform.unixTime += 3600;
    }
  });
  // Readers, among them the alert page.
  threads.emplace_back([&] {
    for (int i = 0; i < reads; ++i) {
      expectStatus(call(i % 2 ? "/api/state" : "/api/alert"), 200, "read");
    }
  });
  for (auto& t : threads) t.join();

  EXPECT_EQ(failures, 0) << ::testing::PrintToString(failNotes);
  const auto snapshot = engine->settings();

  // No lost update.
  std::map<std::string, std::string> names;
  for (const auto& p : *snapshot->People) {
    EXPECT_FALSE(names.contains(p.ID)) << "stored twice: " << p.ID;
    names[p.ID] = p.Name;
  }
  EXPECT_EQ(names.size(), baseCount + writers * savesPerWriter);
  for (std::size_t i = 0; i < baseCount; ++i) EXPECT_TRUE(names.contains(hexID(0xb000 + i)));
  for (std::size_t i = 0; i < doomedCount; ++i) EXPECT_FALSE(names.contains(hexID(0xd000 + i)));
  for (std::size_t w = 0; w < writers; ++w) {
    for (std::size_t i = 0; i < savesPerWriter; ++i) {
      const std::string id = hexID(0x1000 * (w + 1) + i);
      ASSERT_TRUE(names.contains(id)) << id;
      EXPECT_EQ(names[id], i % 2 == 0 ? "renamed" : "w" + std::to_string(w)) << id;
    }
  }
  const std::string last = dayLists[(settingsCalls - 1) % dayLists.size()];
  EXPECT_EQ(Json(*snapshot->Days).dump(), last);

  // Each reminder given at most once, and every one given is marked.
  std::set<std::string> given;
  {
    std::lock_guard lock(noticeMu);
    for (const auto& [events, test] : notices) {
      for (const auto& e : events) {
        const std::string key = reminderKey(thresholdOf(e.DaysLeft), e);
        EXPECT_TRUE(given.insert(key).second) << "given twice: " << key;
        EXPECT_TRUE(snapshot->Notified.contains(key)) << key;
      }
    }
  }

  // The file holds exactly the last committed state.
  EXPECT_EQ(readFile(settingsPath(platform)), settingsBytes(*snapshot));
  EXPECT_EQ(loadSettings(platform), *snapshot);
}

}  // namespace
}  // namespace korvalen
