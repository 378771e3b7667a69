#include <gtest/gtest.h>

#include "support/web_fixture.hpp"

namespace korvalen {
namespace {

using testing::readFile;
using testing::samplePerson;
using testing::WebFixture;

struct Backup : WebFixture {
  void store(int n) {
    Settings s = defaultSettings();
    for (int i = 0; i < n; ++i)
      s.People->push_back(samplePerson("0000" + std::to_string(10000 + i),
                                       "שם " + std::to_string(i), "birthday", 1 + i % 28, 7, 5700));
    makeEngine(s);
  }
  std::string importBody(const std::vector<std::string>& records) {
    std::string body = "{\"people\":[";
    for (std::size_t i = 0; i < records.size(); ++i) body += (i ? "," : "") + records[i];
    return body + "]}";
  }
};

TEST_F(Backup, ExportWritesTheFileAndASecondOneGetsANumber) {
  store(2);
  platform.setLocal(2025, 3, 9, 23, 30, 2 * 3600);
  const Json first = callJson("/api/export");
  EXPECT_EQ(first["name"], "גיבוי תאריכים 2025-03-09.json");
  EXPECT_EQ(first["path"],
            (dir.path() / "Documents" / "Korvalen" / "גיבוי תאריכים 2025-03-09.json").string());
  const std::string bytes = readFile(first["path"].get<std::string>());
  EXPECT_EQ(bytes.substr(0, 16), "{\n  \"people\": [\n");
  EXPECT_NE(bytes.find("\"program\": \"Korvalen\",\n  \"version\": \"1.0.0\"\n}"),
            std::string::npos);
  EXPECT_EQ(bytes.find("hour"), std::string::npos);  // no reminder settings or marks
  const Json second = callJson("/api/export");
  EXPECT_NE(second["name"], first["name"]);
  EXPECT_NE(second["name"].get<std::string>().find("2025-03-09"), std::string::npos);

  // Importing the file exported from the same list adds nothing but still saves.
  ASSERT_FALSE(std::filesystem::exists(settingsPath(platform)));
  const Json st = callJson("/api/import", bytes);
  EXPECT_EQ(st["added"], 0);
  EXPECT_EQ(st["existing"], 2);
  EXPECT_EQ(st["skipped"], 0);
  EXPECT_TRUE(std::filesystem::exists(settingsPath(platform)));
}

TEST_F(Backup, EmptyExportIsRefusedOnImport) {
  const Json exported = callJson("/api/export");
  auto res = call("/api/import", readFile(exported["path"].get<std::string>()));
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body, "הקובץ הזה לא נראה כמו גיבוי של התוכנה\n");
}

TEST_F(Backup, ImportSkipsDuplicatesInvalidRecordsAndGivesNewIdentifiers) {
  store(1);  // "שם 0", birthday, 1 Tishrei 5700
  const Json st = callJson(
      "/api/import",
      importBody({
          R"({"id":"aaaaaaaa","name":"  שם 0 ","kind":"birthday","day":1,"month":7,"year":5700,"note":"other note"})",
          R"({"id":"bbbbbbbb","name":"חדש","kind":"yahrzeit","day":2,"month":8,"year":5750})",
          R"({"id":"cccccccc","name":"חדש","kind":"yahrzeit","day":2,"month":8,"year":5750,"greg":"1989-11-01"})",
          R"({"name":"bad kind","kind":"cousin","day":1,"month":7,"year":5700})",
          R"({"name":"no adar II","kind":"other","day":1,"month":13,"year":5785})",
          R"({"name":"   ","kind":"other","day":1,"month":7,"year":5700})",
          R"({"name":"שלישי","kind":"wedding","day":3,"month":9,"year":5760})",
      }));
  // Every record is counted once: the two copies of a stored or an added date are already there,
  // the three that fail the check are skipped.
  EXPECT_EQ(st["added"], 2);
  EXPECT_EQ(st["existing"], 2);
  EXPECT_EQ(st["skipped"], 3);
  // The skipped records by name, each with the reason the user can act on.
  EXPECT_EQ(st["skippedList"].dump(),
            R"([{"name":"bad kind","why":"הנתונים לא תקינים"},)"
            R"({"name":"no adar II","why":"בשנת תשפ\"ה לא היה אדר ב' (היא לא שנה מעוברת). בחרו \"אדר\"."},)"
            R"({"name":"","why":"כתבו שם"}])");
  const auto& people = st["people"];
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[1]["name"], "חדש");
  EXPECT_EQ(people[2]["name"], "שלישי");
  for (std::size_t i = 1; i < 3; ++i) {
    const std::string id = people[i]["id"];
    EXPECT_EQ(id.size(), 16u);
    EXPECT_NE(id, "bbbbbbbb");
  }
  // The reply is the state with the three counts, keys in lexical order.
  std::vector<std::string> keys;
  for (const auto& [k, v] : st.items()) keys.push_back(k);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(loadSettings(platform).People->size(), 3u);
}

TEST_F(Backup, ImportStopsAtTheLimitOfPeople) {
  store(1999);
  const Json st = callJson(
      "/api/import", importBody({R"({"name":"a","kind":"other","day":1,"month":7,"year":5700})",
                                 R"({"name":"b","kind":"other","day":1,"month":7,"year":5700})",
                                 R"({"name":"c","kind":"other","day":1,"month":7,"year":5700})"}));
  EXPECT_EQ(st["added"], 1);
  EXPECT_EQ(st["existing"], 0);
  EXPECT_EQ(st["skipped"], 2);  // no room left for them
  EXPECT_EQ(st["people"].size(), 2000u);
  EXPECT_EQ(st["skippedList"].dump(),
            R"j([{"name":"b","why":"הרשימה מלאה (יש בה כבר 2000 תאריכים)"},)j"
            R"j({"name":"c","why":"הרשימה מלאה (יש בה כבר 2000 תאריכים)"}])j");
}

// At most ten skipped records are named, each name cut to 80 characters; the count stays whole.
TEST_F(Backup, ImportNamesAtMostTenSkippedRecords) {
  store(0);
  std::vector<std::string> records;
  std::string hebrew;
  for (int i = 0; i < 100; ++i) hebrew += "א";
  for (int i = 0; i < 25; ++i)
    records.push_back(R"({"name":")" + hebrew + R"(","kind":"other","day":31,"month":7,"year":5700})");
  const Json st = callJson("/api/import", importBody(records));
  EXPECT_EQ(st["skipped"], 25);
  ASSERT_EQ(st["skippedList"].size(), 10u);
  EXPECT_EQ(st["skippedList"][0]["name"], hebrew.substr(0, 160));  // 80 letters of two bytes
  EXPECT_EQ(st["skippedList"][9]["why"], "הנתונים לא תקינים");
  // Nothing skipped: no list at all.
  EXPECT_FALSE(callJson("/api/import", importBody({R"({"name":"a","kind":"other","day":1,"month":7,"year":5700})"}))
                   .contains("skippedList"));
}

TEST_F(Backup, RequestsThatAreNoBackupAreRefused) {
  for (const std::string& body :
       {std::string(""), std::string("{}"), std::string(R"({"people":[]})"),
        std::string(R"({"people":null})"), std::string(R"({"people":{}})"), std::string("[1]"),
        R"({"people":[{"name":")" + std::string(2'100'000, 'x') + R"("}]})"}) {
    auto res = call("/api/import", body);
    EXPECT_EQ(res.status, 400) << body.substr(0, 40);
    EXPECT_EQ(res.body, "הקובץ הזה לא נראה כמו גיבוי של התוכנה\n");
  }
}

TEST_F(Backup, ExportIntoAFolderThatCannotBeMadeFails) {
  testing::writeFile(dir.path() / "Documents", "a file where the folder should be");
  auto res = call("/api/export");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body, "לא הצלחנו ליצור את התיקייה " +
                          (dir.path() / "Documents" / "Korvalen").string() + "\n");
}

}  // namespace
}  // namespace korvalen
