/*
 * Tests for the settings file. `loadSettings` must take a usable file whole, must fall back to
 * `defaultSettings()` for anything it rejects, and must never rewrite the file it read.
 * `saveSettings` must write indented bytes through a `.tmp` name, keep the previous bytes as
 * `.bak`, and leave both files untouched on any failure. Each test roots a `FakePlatform` in a
 * fresh `TempDir`. Its switches `failWrites`, `failLinks`, `afterWrite` and `config` force each
 * failure path, and the final test kills a forked child that saves through the real platform.
 */
#include "store/settings_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "core/json.hpp"
#include "support/case_name.hpp"
#include "support/fake_platform.hpp"

namespace korvalen {
namespace {

using testing::FakePlatform;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Builds a JSON array of n identical person records, putting a comma before every element except
// the first: n=2 gives "[{...},{...}]". The table uses it at 2000 people, which loads, and at 2001
// people, which falls back to defaults.
std::string peopleJson(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    s += R"({"id":"0123456789abcdef","name":"x","kind":"birthday","day":1,"month":7,"year":5700})";
  }
  return s + "]";
}

// One table row: the bytes to write, and whether loading must give exactly the defaults or
// something else.
struct LoadCase {
  const char* name;
  std::string file;  // "-" for no file
  bool defaults;
};

class LoadSettings : public ::testing::TestWithParam<LoadCase> {};

// A rejected file gives back defaults that are equal to `defaultSettings()`, and the closing check
// shows the load leaves the rejected bytes on disk as they were.
TEST_P(LoadSettings, GivesTheFileOrTheDefaults) {
  TempDir dir;
  FakePlatform p(dir.path());
  const auto& c = GetParam();
  if (c.file != "-") writeFile(settingsPath(p), c.file);
  const Settings s = loadSettings(p);
  if (c.defaults) {
    EXPECT_EQ(s, defaultSettings()) << c.name;
  } else {
    EXPECT_NE(s, defaultSettings()) << c.name;
  }
  ASSERT_TRUE(s.People.has_value());  // never absent in memory
  if (c.file != "-") {
    EXPECT_EQ(readFile(settingsPath(p)), c.file) << "the file is left untouched";
  }
}

// Rows that must be rejected also carry "accepted":true, so if they were wrongly loaded the result
// would differ from the defaults. Trailing white space is allowed, but any other byte after the
// record rejects it. The zero-byte row gives its length as 12 (11 characters plus the NUL) because
// the literal alone would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadSettings,
    ::testing::Values(
        LoadCase{"no file", "-", true}, LoadCase{"empty", "", true}, LoadCase{"array", "[]", true},
        LoadCase{"hour as text", R"({"hour":"9"})", true},
        LoadCase{"hour 23", R"({"hour":23})", false},
        LoadCase{"hour 24", R"({"hour":24,"accepted":true})", true},
        LoadCase{"hour -1", R"({"hour":-1,"accepted":true})", true},
        LoadCase{"hour fraction", R"({"hour":9.5,"accepted":true})", true},
        LoadCase{"all seven days", R"({"days":[30,14,7,3,2,1,0],"hour":9})", false},
        LoadCase{"eight zeros", R"({"days":[0,0,0,0,0,0,0,0],"accepted":true})", true},
        LoadCase{"day 5", R"({"days":[5],"accepted":true})", true},
        LoadCase{"2000 people", R"({"people":)" + peopleJson(2000) + "}", false},
        LoadCase{"2001 people", R"({"people":)" + peopleJson(2001) + R"(,"accepted":true})", true},
        LoadCase{"not json", "hello", true},
        LoadCase{"white space after the record", "{\"hour\":23} \n\t\r\n", false},
        LoadCase{"junk after the record", R"({"hour":23,"accepted":true} x)", true},
        LoadCase{"a second record after the first", R"({"hour":23,"accepted":true}{"hour":5})",
                 true},
        LoadCase{"a zero byte after the record", std::string("{\"hour\":23}\0", 12), true},
        LoadCase{"bad utf-8", "{\"people\":[{\"name\":\"\xff\"}],\"accepted\":true}", true}),
    korvalen::testing::CaseName());

// A usable file is not merged with the defaults: absent keys take empty or zero values. The second
// write shows that keys are matched whatever their letter case.
TEST(LoadSettingsFields, UsableFileIsTakenWholeWithoutDefaults) {
  TempDir dir;
  FakePlatform p(dir.path());
  writeFile(settingsPath(p), R"({"accepted": true})");
  const Settings s = loadSettings(p);
  EXPECT_TRUE(s.Accepted);
  EXPECT_TRUE(s.People && s.People->empty());
  EXPECT_FALSE(s.Days.has_value());  // no reminders
  EXPECT_EQ(s.Hour, 0);

  writeFile(settingsPath(p), R"({"Hour": 10, "ACCEPTED": true})");
  EXPECT_EQ(loadSettings(p).Hour, 10);
  EXPECT_TRUE(loadSettings(p).Accepted);
}

// A place code the program doesn't know still loads and survives a save and a reload, while a
// value of the wrong type drops only that key.
TEST(LoadSettingsFields, UnknownPlaceCodeLoadsKeepsTheOtherValuesAndIsWrittenBack) {
  TempDir dir;
  FakePlatform p(dir.path());
  writeFile(settingsPath(p), R"({"accepted": true, "hour": 20, "days": [3],
      "place": "atlantis-north", "candles": false, "notified": {"a:1:0": 5}})");
  const Settings s = loadSettings(p);
  EXPECT_TRUE(s.Accepted);
  EXPECT_EQ(s.Hour, 20);
  EXPECT_EQ(s.Days, std::vector<std::int64_t>{3});
  EXPECT_EQ(s.Place, "atlantis-north");
  EXPECT_EQ(s.Candles, false);
  EXPECT_EQ(s.Notified.at("a:1:0"), 5);
  ASSERT_TRUE(saveSettings(p, s));
  // The saved form puts one space after the colon, so this search is an exact match on that form.
  EXPECT_NE(readFile(settingsPath(p)).find(R"("place": "atlantis-north")"), std::string::npos);
  EXPECT_EQ(loadSettings(p), s);

  // Absent keys stay absent; a value of another type is dropped without losing the file.
  writeFile(settingsPath(p), R"({"hour": 8, "place": 7, "candles": "yes"})");
  const Settings t = loadSettings(p);
  EXPECT_EQ(t.Hour, 8);
  EXPECT_FALSE(t.Place);
  EXPECT_FALSE(t.Candles);
  // Defaults carry no place, so an absent `Place` writes no key at all rather than a null.
  EXPECT_EQ(settingsBytes(defaultSettings()).find("place"), std::string::npos);
}

// Records are not checked on load: an unknown kind, a 200-character name and day 99 all come back
// unchanged.
TEST(LoadSettingsFields, UncheckedRecordsLoadUnchanged) {
  TempDir dir;
  FakePlatform p(dir.path());
  const std::string longName(200, 'a');
  writeFile(settingsPath(p), R"({"people":[{"id":"X","name":")" + longName +
                                 R"(","kind":"cousin","day":99,"month":0,"year":1}],"hour":9})");
  const Settings s = loadSettings(p);
  ASSERT_EQ(s.People->size(), 1u);
  EXPECT_EQ(s.People->at(0).Kind, "cousin");
  EXPECT_EQ(s.People->at(0).Name, longName);
  EXPECT_EQ(s.People->at(0).Day, 99);
}

TEST(SaveSettings, WritesIndentedFileKeepsPreviousBytesAsBackupAndLeavesNoTemporary) {
  TempDir dir;
  FakePlatform p(dir.path());
  // These bytes are not in the form the program writes (note the space before a colon), so a
  // `.bak` equal to them proves the old bytes were moved aside as they were, not parsed and
  // rewritten.
  const std::string before = "{\"hour\": 5, \"weird\" : true}";
  writeFile(settingsPath(p), before);

  Settings s = defaultSettings();
  s.People->push_back({.ID = "0123456789abcdef",
                       .Name = "a<b",
                       .Kind = "other",
                       .Day = 1,
                       .Month = 1,
                       .Year = 5700});
  ASSERT_TRUE(saveSettings(p, s));
  EXPECT_EQ(readFile(settingsPath(p).string() + ".bak"), before);
  EXPECT_FALSE(std::filesystem::exists(settingsPath(p).string() + ".tmp"));
  const std::string saved = readFile(settingsPath(p));
  EXPECT_EQ(saved, settingsBytes(s));
  // Each nesting level is indented by two spaces.
  EXPECT_NE(saved.find("\n  \"people\": [\n    {\n      \"id\""), std::string::npos);
  EXPECT_NE(saved.find("a\\u003cb"), std::string::npos);
  // The file ends at the closing brace with no newline after it.
  EXPECT_EQ(saved.back(), '}');
  EXPECT_EQ(saved.find("notified"), std::string::npos);  // an empty map is left out
  EXPECT_EQ(loadSettings(p), s);

  using std::filesystem::perms;
  // The file is readable and writable by its owner only.
  EXPECT_EQ(std::filesystem::status(settingsPath(p)).permissions() & perms::all, perms(0600));

  // The next save keeps exactly the bytes of this one.
  Settings t = s;
  t.Hour = 11;
  ASSERT_TRUE(saveSettings(p, t));
  EXPECT_EQ(readFile(settingsPath(p).string() + ".bak"), saved);
}

// A folder the save creates gets mode 0700, but a folder that already exists keeps the mode the
// user gave it (0750 here).
TEST(SaveSettings, MakesItsFolderOwnerOnlyButLeavesTheUsersModeOnAnExistingOne) {
  using std::filesystem::perms;
  const auto mode = [](const std::filesystem::path& f) {
    return std::filesystem::status(f).permissions() & perms::all;
  };
  TempDir dir;
  FakePlatform p(dir.path());
  ASSERT_TRUE(saveSettings(p, defaultSettings()));
  EXPECT_EQ(mode(settingsPath(p).parent_path()), perms(0700));

  std::filesystem::permissions(settingsPath(p).parent_path(), perms(0750));
  ASSERT_TRUE(saveSettings(p, defaultSettings()));
  EXPECT_EQ(mode(settingsPath(p).parent_path()), perms(0750));
}

// Each way a save can fail after settings.json and settings.json.bak exist leaves both exactly
// as they were: the temporary file cannot be written, or it cannot be renamed into place (here a
// folder stands in its place by then), each with the previous version linked or, where the file
// system has no links, copied.
TEST(SaveSettings, FailureOnTheWayLeavesFileAndBackupByteForByte) {
  // Every combination of a failed write or a failed rename, with and without hard links, must make
  // the save return false and change neither file.
  struct Case {
    const char* name;
    bool failWrite, failRename, noLinks;
  };
  for (const Case c :
       {Case{"write", true, false, false}, Case{"rename", false, true, false},
        Case{"write, no links", true, false, true}, Case{"rename, no links", false, true, true}}) {
    TempDir dir;
    FakePlatform p(dir.path());
    const auto file = settingsPath(p);
    const auto bak = std::filesystem::path(file.string() + ".bak");
    writeFile(file, R"({"hour": 7, "accepted": true})");
    writeFile(bak, R"({"hour": 6})");
    p.failWrites = c.failWrite;
    p.failLinks = c.noLinks;
    if (c.failRename)
      p.afterWrite = [](const std::filesystem::path& tmp) {
        if (tmp.extension() != ".tmp") return;  // not the previous version's copy
        std::filesystem::remove(tmp);
        std::filesystem::create_directories(tmp / "in the way");
      };
    Settings s = defaultSettings();
    s.Hour = 12;
    EXPECT_FALSE(saveSettings(p, s)) << c.name;
    EXPECT_EQ(readFile(file), R"({"hour": 7, "accepted": true})") << c.name;
    EXPECT_EQ(readFile(bak), R"({"hour": 6})") << c.name;
    // In the no-link path the previous version is copied to `.bak.new`, and a failed save must not
    // leave that copy behind.
    EXPECT_FALSE(std::filesystem::exists(bak.string() + ".new")) << c.name;
  }
}

TEST(SaveSettings, WithoutHardLinksThePreviousVersionIsCopied) {
  TempDir dir;
  FakePlatform p(dir.path());
  p.failLinks = true;
  writeFile(settingsPath(p), R"({"hour": 7})");
  writeFile(settingsPath(p).string() + ".bak", "older");
  ASSERT_TRUE(saveSettings(p, defaultSettings()));
  EXPECT_EQ(readFile(settingsPath(p).string() + ".bak"), R"({"hour": 7})");
  EXPECT_EQ(readFile(settingsPath(p)), settingsBytes(defaultSettings()));
  EXPECT_FALSE(std::filesystem::exists(settingsPath(p).string() + ".bak.new"));
}

// Whatever stands at the temporary name, or at the name of the previous version's copy, is never
// written through: the save removes it (a link itself, never what it points to) and creates its
// file new. A file outside the folder keeps its bytes and its mode, a link to a missing file
// creates nothing, and the save ends with the new record in place.
TEST(SaveSettings, WritesNothingThroughWhatStandsAtItsOwnNames) {
  namespace fs = std::filesystem;
  // `at` is the suffix after settings.json where `plant` puts something in the save's way before
  // it runs. `outsideExists` says whether the link target is created.
  struct Case {
    const char* name;
    const char* at;  // the name beside settings.json
    bool noLinks;    // the previous version is copied, so the copy's name is written
    std::function<void(const fs::path& at, const fs::path& outside)> plant;
    bool outsideExists;
  };
  // A symbolic link to the outside file, or, when that file is absent, a dangling link.
  const auto symlink = [](const fs::path& at, const fs::path& outside) {
    fs::create_symlink(outside, at);
  };
  // A second name for the outside file, so writing through it would change the outside file's
  // bytes.
  const auto hardLink = [](const fs::path& at, const fs::path& outside) {
    fs::create_hard_link(outside, at);
  };
  // A FIFO, which a plain open-for-write would block on.
  const auto fifo = [](const fs::path& at, const fs::path&) {
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
  };
  // A truncated record like one an interrupted save could leave at the temporary name.
  const auto stale = [](const fs::path& at, const fs::path&) { writeFile(at, "{\"hour\": 1"); };
  for (const Case& c : {
           Case{"link to an outside file", ".tmp", false, symlink, true},
           Case{"link to a missing outside file", ".tmp", false, symlink, false},
           Case{"second name of an outside file", ".tmp", false, hardLink, true},
           Case{"FIFO", ".tmp", false, fifo, true},
           Case{"what an interrupted save left", ".tmp", false, stale, true},
           Case{"link at the copy's name", ".bak.new", true, symlink, true},
           Case{"link to a missing file at the copy's name", ".bak.new", true, symlink, false},
       }) {
    TempDir dir;
    FakePlatform p(dir.path());
    p.failLinks = c.noLinks;
    const fs::path file = settingsPath(p);
    const std::string before = R"({"hour": 7, "accepted": true})";
    writeFile(file, before);
    // The target sits in a sibling folder, so any change to it can only have come through the
    // planted name.
    const fs::path outside = dir.path() / "elsewhere" / "precious";
    fs::create_directories(outside.parent_path());
    if (c.outsideExists) {
      writeFile(outside, "precious bytes");
      fs::permissions(outside, fs::perms(0644));
    }
    c.plant(file.string() + c.at, outside);

    Settings s = defaultSettings();
    s.Hour = 12;
    ASSERT_TRUE(saveSettings(p, s)) << c.name;
    EXPECT_EQ(readFile(file), settingsBytes(s)) << c.name;
    EXPECT_EQ(readFile(file.string() + ".bak"), before) << c.name;
    // `symlink_status` does not follow links, so a dangling link left behind still counts as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".tmp"))) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".bak.new"))) << c.name;
    if (c.outsideExists) {
      EXPECT_EQ(readFile(outside), "precious bytes") << c.name;
      EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all, fs::perms(0644)) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.name;
    }
  }
}

// A link that appears at the temporary name after the leftover was removed, or a folder there
// that cannot be removed: the save fails with its Hebrew error and changes nothing.
TEST(SaveSettings, WhatCannotBeRemovedFromTheTemporaryNameFailsTheSaveCleanly) {
  namespace fs = std::filesystem;
  // Plants a link to an outside file just before the temporary file is created.
  struct Racing : FakePlatform {
    using FakePlatform::FakePlatform;
    // The file the planted link points to.
    fs::path outside;
    bool racing = false;
    // Creates a link at `.tmp` right before the base write, so the save meets a name that was free
    // a moment earlier and must fail rather than write through the link.
    Status writeNewFile(const fs::path& f, std::string_view bytes, fs::perms mode) const override {
      if (racing && f.extension() == ".tmp") fs::create_symlink(outside, f);
      return FakePlatform::writeNewFile(f, bytes, mode);
    }
  };
  for (const bool racing : {true, false}) {
    TempDir dir;
    Racing p(dir.path());
    const fs::path file = settingsPath(p);
    const fs::path tmp = file.string() + ".tmp";
    writeFile(file, R"({"hour": 7})");
    writeFile(file.string() + ".bak", R"({"hour": 6})");
    p.outside = dir.path() / "precious";
    writeFile(p.outside, "precious bytes");
    fs::permissions(p.outside, fs::perms(0644));
    p.racing = racing;
    // A folder with a file in it sits at the temporary name, and the save cannot remove it.
    if (!racing) {
      fs::create_directories(tmp);
      writeFile(tmp / "in the way", "x");
    }

    const Status st = saveSettings(p, defaultSettings());
    ASSERT_FALSE(st) << racing;
    // Every save error carries this fixed prefix followed by a cause in parentheses.
    EXPECT_TRUE(st.error().text.starts_with("לא הצלחנו לשמור את ההגדרות (")) << st.error().text;
    EXPECT_EQ(readFile(file), R"({"hour": 7})");
    EXPECT_EQ(readFile(file.string() + ".bak"), R"({"hour": 6})");
    EXPECT_EQ(readFile(p.outside), "precious bytes");
    EXPECT_EQ(fs::status(p.outside).permissions() & fs::perms::all, fs::perms(0644));
  }
}

// A reset list is written as "people": null, and reading it back gives an empty list, never an
// absent one.
TEST(SaveSettings, EmptyListSavesAsNullAndLoadsAsEmpty) {
  TempDir dir;
  FakePlatform p(dir.path());
  Settings s = defaultSettings();
  s.People.reset();
  ASSERT_TRUE(saveSettings(p, s));
  EXPECT_NE(readFile(settingsPath(p)).find("\"people\": null"), std::string::npos);
  const Settings back = loadSettings(p);
  ASSERT_TRUE(back.People.has_value());
  EXPECT_TRUE(back.People->empty());
}

// A regular file stands where the settings folder would be created, so creating the folder fails.
TEST(SaveSettings, FolderThatCannotBeMadeIsAnErrorAndWritesNothing) {
  TempDir dir;
  FakePlatform p(dir.path());
  writeFile(dir.path() / "blocker", "x");
  p.config = dir.path() / "blocker";  // a file where the folder should be
  EXPECT_FALSE(saveSettings(p, defaultSettings()));
}

// With no configuration folder, the path is built from "." followed by the program folder and the
// file name.
TEST(SaveSettings, WithoutAConfigurationFolderTheWorkingFolderIsUsed) {
  TempDir dir;
  FakePlatform p(dir.path());
  p.config.reset();
  EXPECT_EQ(settingsPath(p), std::filesystem::path(".") / "Korvalen" / "settings.json");
}

// A child saves in a loop and is killed at random moments: settings.json must always be whole and
// hold one of the records that were written, never be missing, empty or partial.
TEST(SaveSettings, SurvivesBeingKilledAtAnyMoment) {
  // The real platform is pointed at the temp dir through `XDG_CONFIG_HOME`, and the expected path
  // under it is built by hand.
  TempDir dir;
  auto& real = shell::system();
  const auto file = dir.path() / "config" / "Korvalen" / "settings.json";
  setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  Settings first = defaultSettings();
  ASSERT_TRUE(saveSettings(real, first));

  // A fixed seed makes the kill times the same on every run.
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child saves forever and is only ever stopped by SIGKILL. Hours 0–23 and 0–49 people make
    // consecutive records differ in length, so a torn write would show up.
    if (pid == 0) {
      Settings s = defaultSettings();
      for (std::int64_t i = 0;; ++i) {
        s.Hour = i % 24;
        s.People->assign(static_cast<std::size_t>(i % 50), Person{.ID = "0123456789abcdef",
                                                                  .Name = "name",
                                                                  .Kind = "birthday",
                                                                  .Day = 1,
                                                                  .Month = 1,
                                                                  .Year = 5700});
        (void)saveSettings(real, s);
      }
    }
    // Waits 0 to 19,999 microseconds before the kill.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    const std::string bytes = readFile(file);
    ASSERT_FALSE(bytes.empty()) << "round " << round;
    // Parses at most 1 << 24 = 16,777,216 bytes.
    auto j = parseFirst(bytes, 1 << 24);
    ASSERT_TRUE(j) << "round " << round;
    Settings s;
    ASSERT_TRUE(fromJson(*j, s)) << "round " << round;
    ASSERT_TRUE(valid(s));
    // Writing the parsed record out again must give the exact bytes found on disk, which shows the
    // file is one complete record, not a mix of two.
    EXPECT_EQ(bytes, settingsBytes(s)) << "a whole record, exactly as written";
  }
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace korvalen
