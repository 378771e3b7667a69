// The calls that change stored data or control the program: saving and deleting a date, the
// reminder settings, the acceptance, opening a saved file, uninstall and quit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "store/settings_file.hpp"
#include "events/reminders.hpp"
#include "platform/apps.hpp"
#include "support/wait_until.hpp"
#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using testing::readFile;
using testing::samplePerson;
using testing::waitUntil;
using testing::WebFixture;
using testing::writeFile;

const std::string invalid = "הנתונים לא תקינים\n";

struct Editing : WebFixture {
  const Settings& stored() { return *engine->settings(); }
  std::vector<Person> people() {
    const auto& p = stored().People;
    return p ? *p : std::vector<Person>{};
  }
  std::string file() { return readFile(settingsPath(platform)); }
  bool fileExists() { return std::filesystem::exists(settingsPath(platform)); }
  // The engine's record and the file agree.
  void expectSaved() { EXPECT_EQ(file(), settingsBytes(stored())); }
};

std::string personJson(
    const std::string& id, const std::string& name,
    const std::string& extra = R"("kind":"yahrzeit","day":3,"month":7,"year":5760)") {
  std::string j = "{";
  if (!id.empty()) j += R"("id":")" + id + R"(",)";
  return j + R"("name":")" + name + R"(",)" + extra + "}";
}

std::string hexID(std::size_t n) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016zx", n);
  return buf;
}

// ---- /api/person ---------------------------------------------------------------------------

TEST_F(Editing, PersonNewReplacedOrAppended) {
  Settings s = defaultSettings();
  s.People = {samplePerson("00000000000000a1", "Alef", "other", 1, 1, 5700),
              samplePerson("00000000000000a2", "Bet", "other", 2, 1, 5700),
              samplePerson("00000000000000a3", "Gimel", "other", 3, 1, 5700)};
  makeEngine(s);

  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> ids;  // "new" stands for a fresh identifier
    std::size_t changedAt;
  };
  const Case cases[] = {
      {"no id: new, at the end",
       personJson("", "  Dalet "),
       {"00000000000000a1", "00000000000000a2", "00000000000000a3", "new"},
       3},
      {"stored id: replaced in its place",
       personJson("00000000000000a2", "Bet 2"),
       {"00000000000000a1", "00000000000000a2", "00000000000000a3", "new"},
       1},
      {"well-formed unknown id: appended under it",
       personJson("00000000deadbeef", "He"),
       {"00000000000000a1", "00000000000000a2", "00000000000000a3", "new", "00000000deadbeef"},
       4},
  };
  std::string freshID;
  for (const Case& c : cases) {
    const Json state = callJson("/api/person", c.body);
    const auto list = people();
    ASSERT_EQ(list.size(), c.ids.size()) << c.name;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (c.ids[i] != "new") {
        EXPECT_EQ(list[i].ID, c.ids[i]) << c.name;
        continue;
      }
      if (freshID.empty()) freshID = list[i].ID;
      EXPECT_EQ(list[i].ID, freshID) << c.name;
      EXPECT_EQ(freshID.size(), 16u);
      EXPECT_EQ(freshID.find_first_not_of("0123456789abcdef"), std::string::npos) << freshID;
    }
    EXPECT_EQ(state["people"].size(), c.ids.size()) << c.name;
    EXPECT_EQ(state["people"][c.changedAt]["id"], list[c.changedAt].ID) << c.name;
    expectSaved();
  }
  EXPECT_EQ(people()[3].Name, "Dalet") << "trimmed";
  EXPECT_EQ(people()[1].Name, "Bet 2");
  EXPECT_EQ(people()[1].Kind, "yahrzeit");
}

TEST_F(Editing, PersonRefusedLeavesEverythingAsItWas) {
  const std::string bodies[] = {
      personJson("00000000DEADBEEF", "Capital"),  // identifiers are lowercase
      personJson("", "   "),                      // no name
      personJson("", "Bad day", R"("kind":"other","day":31,"month":7,"year":5760)"),
      R"({"name":"x","day":"3"})",
      "",
  };
  for (const auto& body : bodies) {
    const auto res = call("/api/person", body);
    EXPECT_EQ(res.status, 400) << body;
    EXPECT_TRUE(people().empty()) << body;
  }
  EXPECT_EQ(call("/api/person", bodies[0]).body, invalid);
  EXPECT_FALSE(fileExists());
}

// Every stored record with the identifier is replaced (a file may hold it twice).
TEST_F(Editing, PersonReplacesEveryRecordWithTheIdentifier) {
  Settings s = defaultSettings();
  s.People = {samplePerson("00000000000000a1", "One", "other", 1, 1, 5700),
              samplePerson("00000000000000b2", "Two", "other", 1, 1, 5700),
              samplePerson("00000000000000a1", "Three", "other", 1, 1, 5700)};
  makeEngine(s);
  callJson("/api/person", personJson("00000000000000a1", "New"));
  const auto list = people();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "New");
  EXPECT_EQ(list[1].Name, "Two");
  EXPECT_EQ(list[2].Name, "New");
}

// The Adar choice is kept only for a yahrzeit in Adar of a common year.
TEST_F(Editing, AdarPreferenceOnSave) {
  struct Case {
    const char* name;
    std::string fields;
    std::string adar;  // stored
  };
  const Case cases[] = {
      {"birthday in Adar of a common year",
       R"("kind":"birthday","day":14,"month":12,"year":5785,"adar":"adar2")", ""},
      {"yahrzeit 14 Adar 5785 (common)",
       R"("kind":"yahrzeit","day":14,"month":12,"year":5785,"adar":"adar2")", "adar2"},
      {"yahrzeit 14 Adar 5785, adar1",
       R"("kind":"yahrzeit","day":14,"month":12,"year":5785,"adar":"adar1")", "adar1"},
      {"yahrzeit 14 Adar I 5784 (leap)",
       R"("kind":"yahrzeit","day":14,"month":12,"year":5784,"adar":"adar2")", ""},
      {"yahrzeit 14 Adar II 5784",
       R"("kind":"yahrzeit","day":14,"month":13,"year":5784,"adar":"adar1")", ""},
      {"yahrzeit in Nisan", R"("kind":"yahrzeit","day":14,"month":1,"year":5785,"adar":"adar2")",
       ""},
      {"wedding in Adar of a common year",
       R"("kind":"wedding","day":14,"month":12,"year":5785,"adar":"adar1")", ""},
  };
  for (const Case& c : cases) {
    const Json state = callJson("/api/person", personJson("00000000000000a1", "Adar", c.fields));
    ASSERT_EQ(people().size(), 1u) << c.name;
    EXPECT_EQ(people()[0].Adar, c.adar) << c.name;
    EXPECT_EQ(loadSettings(platform).People->at(0).Adar, c.adar) << c.name;
  }
}

TEST_F(Editing, TwoThousandPeopleAtMost) {
  Settings s = defaultSettings();
  s.People.emplace();
  for (std::size_t i = 0; i < maxPeople; ++i)
    s.People->push_back(samplePerson(hexID(i + 1), "P" + std::to_string(i), "other", 1, 1, 5700));
  makeEngine(s);

  const auto refused = call("/api/person", personJson("", "One too many"));
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, invalid);
  EXPECT_EQ(people().size(), maxPeople);
  EXPECT_FALSE(fileExists());

  callJson("/api/person", personJson(hexID(1000), "Edited"));
  ASSERT_EQ(people().size(), maxPeople);
  EXPECT_EQ(people()[999].Name, "Edited");
  expectSaved();
}

// A save marks what is due at that moment, whatever the hour, so the save itself never sets off
// a notice; the next threshold still comes.
TEST_F(Editing, SavingMarksWhatIsDueAtAnyHour) {
  const HDate in3 = toHebrew(739320 + 3);  // 13 March 2025
  const std::string date = R"("kind":"other","day":)" + std::to_string(in3.day) + R"(,"month":)" +
                           std::to_string(in3.month) + R"(,"year":5770)";
  for (int hour : {0, 8, 9, 23}) {
    Settings s = defaultSettings();  // days 7, 1, 0 from 9 o'clock
    s.Accepted = true;
    makeEngine(s);
    {
      std::lock_guard lock(noticeMu);
      notices.clear();
    }
    platform.setLocal(2025, 3, 10, hour);
    callJson("/api/person", personJson("00000000000000a1", "Three days", date));
    EXPECT_TRUE(stored().Notified.contains("00000000000000a1:739323:7")) << hour;
    for (int later : {9, 23}) {
      if (later < hour) continue;
      platform.setLocal(2025, 3, 10, later, 30);
      deliverDueReminders(*engine);
    }
    platform.setLocal(2025, 3, 11, 9);
    deliverDueReminders(*engine);
    EXPECT_TRUE(notices.empty()) << hour;
    platform.setLocal(2025, 3, 12, 9);  // one day left
    deliverDueReminders(*engine);
    ASSERT_EQ(notices.size(), 1u) << hour;
    EXPECT_EQ(notices[0].first[0].DaysLeft, 1);
  }
}

// Saving the settings marks every date that is due, also before the terms were accepted.
TEST_F(Editing, SavingMarksEverybodysDueDates) {
  const HDate today = toHebrew(739320);
  Settings s = defaultSettings();
  s.Days = std::vector<std::int64_t>{};
  s.People = {samplePerson("00000000000000a1", "Today", "other", today.day, today.month, 5770)};
  makeEngine(s);
  platform.setLocal(2025, 3, 10, 7);
  callJson("/api/settings", R"({"days":[0],"hour":9,"autostart":false})");
  EXPECT_EQ(
      stored().Notified,
      (std::map<std::string, std::int64_t>{{"00000000000000a1:739320:0", platform.now().unix}}));
  callJson("/api/accept", R"({"autostart":false})");
  platform.setLocal(2025, 3, 10, 9);
  deliverDueReminders(*engine);
  EXPECT_TRUE(notices.empty());
}

// ---- /api/settings and /api/accept -------------------------------------------------------

TEST_F(Editing, SettingsOutsideTheLimitsChangeNothing) {
  callJson("/api/person", personJson("", "Someone"));
  const std::string before = file();
  const Settings was = stored();
  const std::string bodies[] = {
      R"({"days":[7,1,0],"hour":24,"autostart":true})",
      R"({"days":[7,1,0],"hour":-1,"autostart":true})",
      R"({"days":[5],"hour":9,"autostart":true})",
      R"({"days":[1,1,1,1,1,1,1,1],"hour":9,"autostart":true})",
      R"({"days":[0,0,0,0,0,0,0,0],"hour":9,"autostart":true})",
      R"({"days":[0,1,2,3,7,14,30,30],"hour":9,"autostart":true})",
      R"({"days":[1.5],"hour":9,"autostart":true})",
      R"({"days":[1],"hour":"9","autostart":true})",
  };
  for (const auto& body : bodies) {
    const auto res = call("/api/settings", body);
    EXPECT_EQ(res.status, 400) << body;
    EXPECT_EQ(res.body, invalid) << body;
    EXPECT_EQ(stored(), was) << body;
    EXPECT_EQ(file(), before) << body;
  }
  EXPECT_TRUE(platform.autostartWrites.empty());
}

TEST_F(Editing, SettingsStoredAsSent) {
  struct Case {
    std::string body;
    std::vector<std::int64_t> days;
    std::int64_t hour;
    const char* fileDays;  // as written in the file
  };
  const Case cases[] = {
      {R"({"days":[],"hour":0,"autostart":false})", {}, 0, R"("days": [])"},
      {R"({"days":[1,1],"hour":23,"autostart":false})",
       {1, 1},
       23,
       "\"days\": [\n    1,\n    1\n  ]"},
      {R"({"days":[30,14,7,3,2,1,0],"hour":5,"autostart":false})",
       {30, 14, 7, 3, 2, 1, 0},
       5,
       "30"},
  };
  for (const Case& c : cases) {
    const Json state = callJson("/api/settings", c.body);
    EXPECT_EQ(state["days"], Json(c.days)) << c.body;
    EXPECT_EQ(state["hour"], c.hour) << c.body;
    EXPECT_EQ(stored().Days, c.days) << c.body;
    EXPECT_NE(file().find(c.fileDays), std::string::npos) << file();
    EXPECT_EQ(loadSettings(platform).Days, c.days) << c.body;
  }
}

TEST_F(Editing, PlaceAndCandlesAreChosenInTheSettings) {
  // Absent in the request: unchanged; a known code, "" or null: stored.
  Json state = callJson("/api/settings", R"({"days":[1],"hour":9,"autostart":false})");
  EXPECT_TRUE(state["place"].is_null());
  EXPECT_EQ(state["candles"], true);
  ASSERT_TRUE(state["places"].is_array());
  EXPECT_GT(state["places"].size(), 50u);
  EXPECT_EQ(state["places"][0]["code"], "jerusalem");
  EXPECT_EQ(state["places"][0]["name"], "ירושלים");

  state = callJson("/api/settings",
                   R"({"days":[1],"hour":9,"autostart":false,"place":"new-york","candles":false})");
  EXPECT_EQ(state["place"]["code"], "new-york");
  EXPECT_EQ(state["place"]["name"], "ניו יורק");
  EXPECT_DOUBLE_EQ(state["place"]["lat"].get<double>(), 40.7128);
  EXPECT_DOUBLE_EQ(state["place"]["lon"].get<double>(), -74.006);
  EXPECT_EQ(state["candles"], false);
  EXPECT_EQ(stored().Place, "new-york");
  EXPECT_EQ(loadSettings(platform).Place, "new-york");
  EXPECT_EQ(loadSettings(platform).Candles, false);

  state = callJson("/api/settings", R"({"days":[1],"hour":9,"autostart":false})");
  EXPECT_EQ(state["place"]["code"], "new-york");

  // An unknown code is refused in Hebrew and changes nothing.
  const std::string before = file();
  const auto res =
      call("/api/settings", R"({"days":[3],"hour":9,"autostart":false,"place":"atlantis"})");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body, "המקום שנבחר לא נמצא ברשימת המקומות\n");
  EXPECT_EQ(file(), before);
  EXPECT_EQ(call("/api/settings", R"({"days":[3],"hour":9,"autostart":false,"place":5})").status,
            400);

  state = callJson("/api/settings", R"({"days":[1],"hour":9,"autostart":false,"place":""})");
  EXPECT_TRUE(state["place"].is_null());
  EXPECT_FALSE(stored().Place);
}

TEST_F(Editing, ConvertGivesTheSunsetOfACivilDateAtThePlace) {
  // Without a place: no time.
  Json r = callJson("/api/convert", R"({"greg":"2025-12-21","sunset":false})");
  EXPECT_FALSE(r.contains("sunset"));
  callJson("/api/settings", R"({"days":[1],"hour":9,"autostart":false,"place":"jerusalem"})");
  // Times in the computer's zone: Israel's, standard time in December and summer time in June.
  engine->setZone([](std::int64_t t) { return t >= 1774573200 && t < 1792882800 ? 10800 : 7200; });
  const std::pair<const char*, const char*> cases[] = {
      {"2025-12-21", "16:40"}, {"2026-06-21", "19:48"}, {"2026-03-26", "17:55"},
      {"2026-03-27", "18:55"}};
  for (const auto& [date, time] : cases) {
    r = callJson("/api/convert", std::string(R"({"greg":")") + date + R"(","sunset":true})");
    EXPECT_EQ(r["sunset"], time) << date;
  }
  // A Hebrew date or a date that does not exist: no time.
  r = callJson("/api/convert", R"({"day":1,"month":7,"year":5786})");
  EXPECT_FALSE(r.contains("sunset"));
  r = callJson("/api/convert", R"({"greg":"2025-02-30","sunset":false})");
  EXPECT_FALSE(r.contains("sunset"));
}

TEST_F(Editing, TheShabbatSettingIsStoredAndAnOlderPageLeavesIt) {
  EXPECT_EQ(callJson("/api/settings", R"({"days":[0],"hour":9,"autostart":false})")["keepShabbat"],
            false);
  EXPECT_EQ(file().find("keepShabbat"), std::string::npos) << "omitted while off";
  Json state =
      callJson("/api/settings", R"({"days":[0],"hour":9,"autostart":false,"keepShabbat":true})");
  EXPECT_EQ(state["keepShabbat"], true);
  EXPECT_TRUE(stored().KeepShabbat);
  EXPECT_NE(file().find(R"("keepShabbat": true)"), std::string::npos) << file();
  // A page that does not know the setting leaves it as it is.
  state = callJson("/api/settings", R"({"days":[1],"hour":9,"autostart":false})");
  EXPECT_EQ(state["keepShabbat"], true);
  state =
      callJson("/api/settings", R"({"days":[1],"hour":9,"autostart":false,"keepShabbat":false})");
  EXPECT_EQ(state["keepShabbat"], false);
  expectSaved();
}

TEST_F(Editing, GirlIsKeptForABirthdayOnly) {
  const struct {
    std::string kind;
    bool stored;
  } cases[] = {{"birthday", true}, {"wedding", false}, {"yahrzeit", false}};
  for (const auto& c : cases) {
    const Json state =
        callJson("/api/person", personJson(hexID(1), "נועה",
                                           R"("kind":")" + c.kind +
                                               R"(","day":3,"month":7,"year":5774,"girl":true)"));
    ASSERT_EQ(people().size(), 1u);
    EXPECT_EQ(people()[0].Girl, c.stored) << c.kind;
    EXPECT_EQ(state["people"][0].contains("girl"), c.stored) << c.kind;
    EXPECT_EQ(file().find("\"girl\"") != std::string::npos, c.stored) << c.kind;
  }
  expectSaved();
}

TEST_F(Editing, AutostartFailureIsReportedAfterTheSettingsWereSaved) {
  platform.failAutostart = true;
  const auto res = call("/api/settings", R"({"days":[3],"hour":20,"autostart":true})");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body, "לא הצלחנו לשנות את ההפעלה עם Windows\n");
  EXPECT_EQ(stored().Days, std::vector<std::int64_t>{3});
  EXPECT_EQ(stored().Hour, 20);
  expectSaved();
}

TEST_F(Editing, AcceptAnswersAcceptedEvenWhenAutostartFails) {
  platform.failAutostart = true;
  const Json state = callJson("/api/accept", R"({"autostart":true})");
  EXPECT_EQ(state["accepted"], true);
  EXPECT_EQ(state["autostart"], false);
  EXPECT_TRUE(loadSettings(platform).Accepted);

  platform.failAutostart = false;
  EXPECT_EQ(callJson("/api/accept", R"({"autostart":true})")["autostart"], true);
  EXPECT_EQ(platform.autostartWrites.size(), 1u);
  EXPECT_EQ(call("/api/accept", "").status, 400);
}

// ---- /api/delete -------------------------------------------------------------------------

TEST_F(Editing, DeletingAnUnknownIdentifierStillRewritesTheFile) {
  callJson("/api/person", personJson("00000000000000a1", "Stays"));
  const Json before = callJson("/api/state");
  writeFile(settingsPath(platform), "written by hand");
  const Json after = callJson("/api/delete", R"({"id":"00000000000000ff"})");
  EXPECT_EQ(after, before);
  expectSaved();
  EXPECT_EQ(readFile(settingsPath(platform).string() + ".bak"), "written by hand");
}

TEST_F(Editing, DeletingRemovesEveryRecordWithTheIdentifierKeepingTheOrder) {
  Settings s = defaultSettings();
  s.People = {samplePerson("00000000000000a1", "One", "other", 1, 1, 5700),
              samplePerson("00000000000000b2", "Two", "other", 1, 1, 5700),
              samplePerson("00000000000000c3", "Three", "other", 1, 1, 5700),
              samplePerson("00000000000000b2", "Four", "other", 1, 1, 5700),
              samplePerson("00000000000000d4", "Five", "other", 1, 1, 5700)};
  makeEngine(s);
  const Json state = callJson("/api/delete", R"({"id":"00000000000000b2"})");
  ASSERT_EQ(state["people"].size(), 3u);
  EXPECT_EQ(state["people"][0]["name"], "One");
  EXPECT_EQ(state["people"][1]["name"], "Three");
  EXPECT_EQ(state["people"][2]["name"], "Five");
  EXPECT_TRUE(stored().Notified.empty());
  EXPECT_EQ(call("/api/delete", R"({"id":5})").status, 400);
}

// ---- /api/open -----------------------------------------------------------------------------

TEST_F(Editing, OpenOnlyTheOutputFolderOrAFileDirectlyInIt) {
  const std::string docs = (dir.path() / "Documents").string();
  const std::string folder = docs + "/Korvalen";
  const auto path = [](const std::string& p) { return Json({{"path", p}}).dump(); };
  struct Case {
    const char* name;
    std::string body;
    std::string opened;  // empty: refused
  };
  const Case cases[] = {
      {"empty body", "", folder},
      {"not JSON", "open please", folder},
      {"no path", "{}", folder},
      {"path of the wrong type", R"({"path":7})", folder},
      {"the folder", path(folder), folder},
      {"the folder with a slash at the end", path(folder + "/"), folder},
      {"the folder, doubled slashes", path(docs + "//Korvalen//"), folder},
      {"a file in it", path(folder + "/לוח תאריכים תשפה.docx"), folder + "/לוח תאריכים תשפה.docx"},
      {"a file, doubled slashes and a dot", path(folder + "//./a.pdf"), folder + "/a.pdf"},
      {"a file by way of ..", path(folder + "/sub/../a.pdf"), folder + "/a.pdf"},
      {"a file in a subfolder", path(folder + "/sub/a.pdf"), ""},
      {".. leading out", path(folder + "/../secret.txt"), ""},
      {"the parent", path(folder + "/.."), ""},
      {"a sibling whose name starts with the folder's", path(docs + "/Korvalen2/x.pdf"), ""},
      {"the sibling itself", path(docs + "/Korvalen2"), ""},
      {"elsewhere", path("/etc/passwd"), ""},
      {"relative", path("Korvalen/a.pdf"), ""},
  };
  for (const Case& c : cases) {
    platform.opened.clear();
    const auto res = call("/api/open", c.body);
    if (c.opened.empty()) {
      EXPECT_EQ(res.status, 400) << c.name;
      EXPECT_EQ(res.body, "forbidden\n") << c.name;
      EXPECT_TRUE(platform.opened.empty()) << c.name;
    } else {
      EXPECT_EQ(res.status, 200) << c.name << ": " << res.body;
      EXPECT_EQ(res.body, "true\n") << c.name;
      EXPECT_EQ(platform.opened, std::vector<std::string>{c.opened}) << c.name;
      EXPECT_TRUE(std::filesystem::is_directory(folder)) << c.name;
    }
  }
}

// ---- /api/quit and /api/uninstall ---------------------------------------------------------

TEST_F(Editing, QuitAnswersTrueThenEnds) {
  const auto res = call("/api/quit", "{}");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "true\n");
  ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
  EXPECT_TRUE(platform.removedLater.empty());
}

TEST_F(Editing, UninstallRemovesAutostartAndTheDataFolderThenEnds) {
  callJson("/api/person", personJson("", "Kept"));
  platform.autostartEntry = true;
  const std::string settingsBefore = file();
  const auto res = call("/api/uninstall");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "true\n");
  ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
  std::lock_guard lock(platform.mu);
  EXPECT_FALSE(platform.autostartEntry);
  EXPECT_EQ(platform.removedLater, std::vector<std::filesystem::path>{shell::dataDir(platform)});
  EXPECT_EQ(file(), settingsBefore) << "the settings file stays";
}

}  // namespace
}  // namespace korvalen
