/*
 * Tests Engine's transaction rules. update runs a mutator on a full working copy of the settings,
 * hands the result to the save callback, and only then publishes it as the new snapshot. Readers
 * take that snapshot through settings() without waiting for a writer. A failure in the mutator or
 * in the save leaves both memory and the file as they were. The fixture saves through saveSettings
 * into a FakePlatform folder, so the file on disk can be compared with memory.
 */
#include "store/engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "store/settings_file.hpp"
#include "support/fake_platform.hpp"

namespace korvalen {
namespace {

using testing::FakePlatform;
using testing::readFile;
using testing::TempDir;

// The constructor takes the initial settings, the clock, an event sink that these tests leave
// empty, and the save callback.
struct EngineFixture : ::testing::Test {
  TempDir dir;
  FakePlatform platform{dir.path()};
  Engine engine{defaultSettings(), [this] { return platform.now(); },
                [](const std::vector<Event>&, bool) {},
                [this](const Settings& s) { return saveSettings(platform, s); }};

  static Person person(std::string id) {
    return {.ID = std::move(id), .Name = "n", .Kind = "other", .Day = 1, .Month = 1, .Year = 5700};
  }
};

TEST_F(EngineFixture, UpdateCommitsOnlyAfterTheSave) {
  ASSERT_TRUE(engine.update([](Settings& s) {
    if (!s.People) s.People.emplace();
    s.People->push_back(person("00000001"));
    return Status{};
  }));
  EXPECT_EQ(engine.settings()->People->size(), 1u);
  // The file loads back to the committed record, which shows the save and the commit used the same
  // copy.
  EXPECT_EQ(loadSettings(platform), *engine.settings());
}

TEST_F(EngineFixture, FailedCallbackLeavesFileAndMemoryUnchanged) {
  ASSERT_TRUE(engine.update([](Settings& s) {
    s.Hour = 3;
    return Status{};
  }));
  // The first update has already written the file, so there is a file and a backup to compare
  // against afterwards.
  const auto before = readFile(settingsPath(platform));
  const auto bak = readFile(settingsPath(platform).string() + ".bak");
  const auto snapshot = engine.settings();
  auto st = engine.update([](Settings& s) {
    s.Hour = 4;
    return Status{std::unexpected(Error{"no"})};
  });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text, "no");
  EXPECT_EQ(engine.settings()->Hour, 3);
  EXPECT_EQ(engine.settings(), snapshot);
  EXPECT_EQ(readFile(settingsPath(platform)), before);
  EXPECT_EQ(readFile(settingsPath(platform).string() + ".bak"), bak);  // no rotation
}

TEST_F(EngineFixture, FailedSaveLeavesMemoryUnchanged) {
  // With writes failing the save errors, the default hour of 9 remains, and no file was ever
  // created.
  platform.failWrites = true;
  auto st = engine.update([](Settings& s) {
    s.Hour = 4;
    return Status{};
  });
  ASSERT_FALSE(st);
  EXPECT_EQ(engine.settings()->Hour, 9);
  EXPECT_FALSE(std::filesystem::exists(settingsPath(platform)));
}

TEST_F(EngineFixture, SnapshotIsUntouchedByLaterUpdates) {
  ASSERT_TRUE(engine.update([](Settings& s) {
    s.People = std::vector<Person>{person("00000001")};
    return Status{};
  }));
  const auto snapshot = engine.settings();
  ASSERT_TRUE(engine.update([](Settings& s) {
    s.People->at(0).Name = "changed";
    s.People->push_back(person("00000002"));
    // defaultSettings starts Days with three entries, as the snapshot check below confirms.
    s.Days->push_back(30);
    s.Notified["k"] = 1;
    return Status{};
  }));
  EXPECT_EQ(snapshot->People->size(), 1u);
  EXPECT_EQ(snapshot->People->at(0).Name, "n");
  EXPECT_EQ(snapshot->Days->size(), 3u);
  EXPECT_TRUE(snapshot->Notified.empty());
  EXPECT_EQ(engine.settings()->People->size(), 2u);
}

// defaultSettings holds no people list. The mutator sees it as absent, and the file records
// "people": null.
TEST_F(EngineFixture, EmptyPeopleAreHandedOutAsAbsentAndSavedAsNull) {
  bool absent = false;
  ASSERT_TRUE(engine.update([&](Settings& s) {
    absent = !s.People.has_value();
    return Status{};
  }));
  EXPECT_TRUE(absent);
  EXPECT_NE(readFile(settingsPath(platform)).find("\"people\": null"), std::string::npos);
}

TEST_F(EngineFixture, ConcurrentUpdatesLoseNothing) {
  std::vector<std::thread> threads;
  // Eight threads of 25 updates each make 200 people, so a single lost update would show as 199 or
  // fewer.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        (void)engine.update([&](Settings& s) {
          if (!s.People) s.People.emplace();
          s.People->push_back(person("0000" + std::to_string(1000 + t * 100 + i)));
          return Status{};
        });
        (void)engine.settings();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(engine.settings()->People->size(), 200u);
  EXPECT_EQ(loadSettings(platform), *engine.settings());
}

// The working copy is the whole record: every field, also one added later, survives a
// transaction that changes another. (Each field here holds a value other than its default.)
TEST_F(EngineFixture, UpdateKeepsEveryFieldItDoesNotChange) {
  Settings full = defaultSettings();
  full.Accepted = true;
  full.People = std::vector<Person>{person("00000001"), person("00000002")};
  full.Days = std::vector<std::int64_t>{1, 7};
  full.Hour = 9;
  full.Notified = {{"00000001|1", 1700000000}};
  Engine e{full, [this] { return platform.now(); }, [](const std::vector<Event>&, bool) {},
           [](const Settings&) { return Status{}; }};
  ASSERT_TRUE(e.update([](Settings& s) {
    s.Hour = 20;
    return Status{};
  }));
  Settings expected = full;
  expected.Hour = 20;
  EXPECT_EQ(*e.settings(), expected);
}

// Readers take the committed record while a save is in progress, without waiting for it.
TEST_F(EngineFixture, ReadersDoNotWaitForASaveInProgress) {
  // The save callback spins until it is released, which holds the update inside the save while the
  // main thread reads.
  std::atomic<bool> saving = false;
  std::atomic<bool> release = false;
  Engine e{defaultSettings(), [this] { return platform.now(); },
           [](const std::vector<Event>&, bool) {}, [&](const Settings&) {
             saving = true;
             while (!release) std::this_thread::yield();
             return Status{};
           }};
  const Engine::Snapshot before = e.settings();
  std::thread writer([&] {
    (void)e.update([](Settings& s) {
      s.Hour = 5;
      return Status{};
    });
  });
  while (!saving) std::this_thread::yield();
  // The save is held: these return at once, with the record from before the transaction.
  EXPECT_EQ(e.settings(), before);
  (void)e.pending();
  (void)e.notice();
  release = true;
  writer.join();
  EXPECT_EQ(e.settings()->Hour, 5);
}

TEST_F(EngineFixture, TodayIsTheLocalDateOfTheClock) {
  // Both clock settings put the local date on the first day of 1970, RD 719163, whatever the
  // offset. localHour reads the local hour, which is 0 at 00:30.
  platform.setLocal(1970, 1, 1, 23, 30, 3 * 3600);  // late evening east of UTC
  EXPECT_EQ(engine.today(), 719163);
  platform.setLocal(1970, 1, 1, 0, 30, -5 * 3600);
  EXPECT_EQ(engine.today(), 719163);
  EXPECT_EQ(engine.now().localHour(), 0);
}

}  // namespace
}  // namespace korvalen
