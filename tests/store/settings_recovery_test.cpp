#include "store/settings_recovery.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <set>

#include "calendar/check.hpp"
#include "store/engine.hpp"
#include "core/json.hpp"
#include "store/settings_file.hpp"
#include "support/case_name.hpp"
#include "support/fake_platform.hpp"
#include "web/state.hpp"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using testing::FakePlatform;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64min = std::numeric_limits<std::int64_t>::min();

Person record(std::string id, std::string name, std::int64_t day, std::int64_t month,
              std::int64_t year) {
  return Person{.ID = std::move(id),
                .Name = std::move(name),
                .Kind = "yahrzeit",
                .Day = day,
                .Month = month,
                .Year = year};
}

// A file as this program writes it, so that an unchanged save gives the same bytes.
std::string fileOf(const Settings& s) {
  return settingsBytes(s);
}

Settings withPeople(std::vector<Person> people) {
  Settings s = defaultSettings();
  s.Accepted = true;
  s.People = std::move(people);
  return s;
}

std::string peopleFile(int n) {
  std::vector<Person> people;
  for (int i = 0; i < n; ++i) people.push_back(record("0123456789abcdef", "x", 1, 7, 5700));
  return fileOf(withPeople(std::move(people)));
}

std::string marksFile(int n) {
  Settings s = withPeople({record("00000000000000a1", "אבא", 3, 7, 5780)});
  for (int i = 0; i < n; ++i)
    s.Notified["00000000000000a1:" + std::to_string(700000 + i) + ":7"] = 1700000000 + i;
  return fileOf(s);
}

enum class From { defaults, file, backup };

struct Damaged {
  const char* name;
  std::optional<std::string> file;  // settings.json; none: no file
  std::optional<std::string> bak;   // settings.json.bak; none: no file
  From from;
  bool notice;
  bool kept;  // settings.json kept under a name of its own
};

void PrintTo(const Damaged& d, std::ostream* os) {
  *os << d.name;
}

std::vector<Damaged> table() {
  const std::string good = fileOf(withPeople({record("00000000000000b1", "סבתא", 10, 5, 5740)}));
  const std::string outOfRange =
      fileOf(withPeople({record("00000000000000c1", "חודש", 1, i64max, 5780),
                         record("00000000000000c2", "יום", i64max, 7, 5780),
                         record("00000000000000c3", "שנה", 1, 7, i64min),
                         record("00000000000000c4", "בסדר", 3, 7, 5780)}));
  return {
      {"no file", std::nullopt, std::nullopt, From::defaults, false, false},
      {"empty", "", std::nullopt, From::defaults, true, true},
      {"junk bytes", std::string("\x00\x01\x02junk{[", 9), std::nullopt, From::defaults, true,
       true},
      {"invalid UTF-8", "{\"people\":[{\"name\":\"\xff\xfe\"}],\"accepted\":true}", std::nullopt,
       From::defaults, true, true},
      {"2,001 people", peopleFile(2001), std::nullopt, From::defaults, true, true},
      {"unknown day value", R"({"accepted":true,"days":[7,1,0,60],"hour":9})", std::nullopt,
       From::defaults, true, true},
      {"month, day and year out of range", outOfRange, std::nullopt, From::file, true, false},
      {"80,000 reminder marks", marksFile(80000), std::nullopt, From::file, false, false},
      {"too large", std::string(maxSettingsBytes + 1, ' '), std::nullopt, From::defaults, true,
       true},
      {"junk with a usable backup", "{\"hour\":", good, From::backup, true, true},
      {"no file but a backup", std::nullopt, good, From::backup, true, false},
      {"junk with a junk backup", "{\"hour\":", "[1,", From::defaults, true, true},
      {"junk after the record", good + "\n\"dates\": [\"1\"]}", std::nullopt, From::defaults,
       true, true},
      {"a second record after the first", good + good, std::nullopt, From::defaults, true, true},
      {"junk after the record with a usable backup", good + "x", good, From::backup, true, true},
  };
}

std::set<std::string> contentsOf(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(readFile(e.path()));
  return out;
}

class DamagedFile : public ::testing::TestWithParam<Damaged> {};

// Each file is loaded as at start and then saved twice (once unchanged, once with a new record):
// its original bytes, and those of its backup, are still in the folder afterwards, and the
// state carries a notice wherever something was not used as it was.
TEST_P(DamagedFile, IsNeverLostAndIsToldOnce) {
  const Damaged& c = GetParam();
  TempDir dir;
  FakePlatform p(dir.path());
  p.setLocal(2025, 3, 10, 14, 5);
  const fs::path file = settingsPath(p);
  const fs::path bak = file.string() + ".bak";
  fs::create_directories(file.parent_path());
  if (c.file) writeFile(file, *c.file);
  if (c.bak) writeFile(bak, *c.bak);

  StartSettings loaded = loadAtStart(p, inStoredRange);
  switch (c.from) {
    case From::defaults: {
      // Defaults in place of a file that was there keep the terms accepted.
      Settings want = defaultSettings();
      want.Accepted = c.notice;
      EXPECT_EQ(loaded.settings, want);
      break;
    }
    case From::file:
      EXPECT_EQ(fileOf(loaded.settings), *c.file);
      break;
    case From::backup:
      EXPECT_EQ(fileOf(loaded.settings), *c.bak);
      break;
  }
  EXPECT_EQ(!loaded.notice.empty(), c.notice) << loaded.notice;
  EXPECT_TRUE(loaded.unkept.empty());
  const fs::path kept = file.string() + ".unreadable-20250310-140500";
  EXPECT_EQ(fs::exists(kept), c.kept);
  if (c.kept) {
    EXPECT_EQ(readFile(kept), *c.file);
    EXPECT_NE(loaded.notice.find("settings.json.unreadable-20250310-140500"), std::string::npos);
  }

  Engine engine(
      loaded.settings, [&p] { return p.now(); }, [](const std::vector<Event>&, bool) {},
      saveAfterKeeping(p, loaded.unkept));
  engine.setNotice(loaded.notice);
  const auto state = web::stateBytes(*engine.settings(), web::stateInputs(engine, p));
  EXPECT_EQ(state.find("\"notice\":") != std::string::npos, c.notice);

  ASSERT_TRUE(engine.update([](Settings&) -> Status { return {}; }));
  if (c.from == From::file) {
    EXPECT_EQ(readFile(file), *c.file) << "saved byte for byte";
  }
  ASSERT_TRUE(engine.update([](Settings& s) -> Status {
    if (!s.People) s.People.emplace();  // an empty list comes absent
    s.People->push_back(record("00000000000000d1", "חדש", 1, 1, 5785));
    return {};
  }));

  const auto contents = contentsOf(file.parent_path());
  if (c.file) {
    EXPECT_TRUE(contents.contains(*c.file)) << "the original bytes are lost";
  }
  if (c.bak) {
    EXPECT_TRUE(contents.contains(*c.bak)) << "the backup's bytes are lost";
  }
  const Settings now = loadSettings(p);
  EXPECT_EQ(now.People->back().Name, "חדש");
  if (c.from == From::file) {
    for (const Person& before : *loaded.settings.People) {
      EXPECT_NE(std::ranges::find(*now.People, before), now.People->end())
          << "a stored record changed: " << before.Name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFile, ::testing::ValuesIn(table()),
                         korvalen::testing::CaseName());

// A settings.json that is no regular file is unusable and never waited on: a FIFO (an open for
// reading would wait for a writer forever), a folder, a link to a device. Start-up goes on with
// the defaults, the thing is kept under a name of its own (a FIFO by a second name, a folder
// moved there whole, a link as itself), and saves work again at once.
TEST(NotARegularFile, IsUnusableStartGoesOnAndItIsKept) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::function<void(const fs::path& kept)> check;
    bool noLinks = false;  // a file system without second names: moved aside
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       [](const fs::path& kept) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(kept))); }},
      {"FIFO without links", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       [](const fs::path& kept) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(kept))); }, true},
      {"folder",
       [](const fs::path& f) {
         fs::create_directory(f);
         writeFile(f / "inside", "kept too");
       },
       [](const fs::path& kept) { EXPECT_EQ(readFile(kept / "inside"), "kept too"); }},
      {"link to a device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       [](const fs::path& kept) {
         ASSERT_TRUE(fs::is_symlink(fs::symlink_status(kept)));
         EXPECT_EQ(fs::read_symlink(kept), "/dev/zero");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakePlatform p(dir.path());
    p.setLocal(2025, 3, 10, 14, 5);
    p.failLinks = c.noLinks;
    const fs::path file = settingsPath(p);
    fs::create_directories(file.parent_path());
    c.make(file);

    auto loading = std::async(std::launch::async, [&] { return loadAtStart(p, inStoredRange); });
    // A generous bound for a load that should take no time: past it, the load is stuck, and a
    // writer at the FIFO lets it go so that the test can end.
    if (loading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the load waits";
      const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    StartSettings loaded = loading.get();
    // Defaults in place of a file that was there keep the terms accepted.
    Settings want = defaultSettings();
    want.Accepted = true;
    EXPECT_EQ(loaded.settings, want);
    EXPECT_TRUE(loaded.unkept.empty());
    const fs::path kept = file.string() + ".unreadable-20250310-140500";
    EXPECT_NE(loaded.notice.find("settings.json.unreadable-20250310-140500"), std::string::npos)
        << loaded.notice;
    c.check(kept);

    Engine engine(
        loaded.settings, [&p] { return p.now(); }, [](const std::vector<Event>&, bool) {},
        saveAfterKeeping(p, loaded.unkept));
    for (const std::int64_t hour : {10, 11}) {
      ASSERT_TRUE(engine.update([&](Settings& s) -> Status {
        s.Hour = hour;
        return {};
      }));
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
      EXPECT_EQ(loadSettings(p).Hour, hour);
    }
    c.check(kept);
  }
}

TEST(KeepFile, TakenNamesAreNumberedAndTheSameContentIsKeptOnce) {
  TempDir dir;
  FakePlatform p(dir.path());
  p.setLocal(2025, 3, 10, 9, 0);
  const fs::path file = settingsPath(p);
  fs::create_directories(file.parent_path());
  writeFile(file.string() + ".unreadable-20250310-090000", "someone else's");
  writeFile(file, "junk");

  const auto first = keepFile(p, file);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->filename(), "settings.json.unreadable-20250310-090000-2");
  EXPECT_EQ(readFile(file.string() + ".unreadable-20250310-090000"), "someone else's");
  // A second start that finds the same file again names the copy it already has.
  p.setLocal(2025, 3, 11, 9, 0);
  EXPECT_EQ(keepFile(p, file), first);
  // Also where the copy was made without a link.
  p.failLinks = true;
  fs::remove(file);  // replaced, as every save replaces it, not written over
  writeFile(file, "other junk");
  const auto copied = keepFile(p, file);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->filename(), "settings.json.unreadable-20250311-090000");
  EXPECT_EQ(readFile(*copied), "other junk");
  EXPECT_EQ(keepFile(p, file), copied);
}

TEST(KeepFile, UntilTheFileIsKeptNothingIsSaved) {
  TempDir dir;
  FakePlatform p(dir.path());
  const fs::path file = settingsPath(p);
  fs::create_directories(file.parent_path());
  writeFile(file, "junk");
  // Links fail, and a folder in the copy's way: neither a link nor a copy can be made.
  p.failLinks = true;
  std::vector<fs::path> unkept{file};
  p.setLocal(2025, 3, 10, 9, 0);
  for (int n = 1; n <= 100; ++n)
    fs::create_directories(file.string() + ".unreadable-20250310-090000" +
                           (n > 1 ? "-" + std::to_string(n) : ""));
  auto save = saveAfterKeeping(p, unkept);
  EXPECT_FALSE(save(defaultSettings()));
  EXPECT_EQ(readFile(file), "junk");
  p.setLocal(2025, 3, 10, 9, 1);  // free names again
  ASSERT_TRUE(save(defaultSettings()));
  EXPECT_EQ(readFile(file.string() + ".unreadable-20250310-090100"), "junk");
  EXPECT_EQ(readFile(file), settingsBytes(defaultSettings()));
}

}  // namespace
}  // namespace korvalen
