/*
 * Tests saving a year's calendar as PDF, Word or iCalendar files into the Documents/Korvalen
 * folder through saveCalendar and makePDF. The fixture puts a FakePlatform with a fixed clock in a
 * temporary folder and builds an Engine over one birthday, with no-op event and save callbacks.
 * browser() writes a shell script that records its arguments and writes to the --print-to-pdf
 * path, standing in for the browser that makePDF runs. The tests cover argument order, the .part
 * file, the timeout, name numbering, refusals, the contents of the iCalendar file and how the
 * print address is escaped.
 */
#include "print/calendar_files.hpp"

#include <gtest/gtest.h>

#include "calendar/anniversary.hpp"
#include "print/pdf.hpp"
#include "support/fake_platform.hpp"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using korvalen::testing::FakePlatform;
using korvalen::testing::readFile;
using korvalen::testing::TempDir;
using korvalen::testing::writeFile;

// Passed as k= in the print address; the PDF test checks it reaches the browser as given.
const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef";

struct CalendarFiles : ::testing::Test {
  TempDir dir;
  FakePlatform platform{dir.path()};
  std::unique_ptr<Engine> engine;

  CalendarFiles() {
    platform.setLocal(2025, 3, 14, 12);  // 14 Adar 5785
    Settings s;
    s.People = std::vector<Person>{Person{.ID = "0123456789abcdef",
                                          .Name = "דנה",
                                          .Kind = "birthday",
                                          .Day = 14,
                                          .Month = 12,
                                          .Year = 5772}};
    // The event callback does nothing and the save callback always succeeds, so only the calendar
    // files are under test.
    engine = std::make_unique<Engine>(
        s, [this] { return platform.now(); }, [](const std::vector<Event>&, bool) {},
        [](const Settings&) { return Status{}; });
  }

  // A stand-in browser: records its arguments, then runs `body` with $out the PDF path.
  void browser(const std::string& body) {
    const fs::path script = dir.path() / "browser.sh";
    // Arguments go one per line to the args file. The loop strips the flag from --print-to-pdf=...
    // and leaves the path in $out, and body then runs with it.
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir.path() / "args").string() +
                          "'\nfor a in \"$@\"; do case \"$a\" in --print-to-pdf=*) "
                          "out=\"${a#--print-to-pdf=}\";; esac; done\n" +
                          body + "\n");
    fs::permissions(script, fs::perms::owner_all);
    platform.browser = script;
  }
  std::string args() { return readFile(dir.path() / "args"); }
  fs::path folder() { return platform.documents / "Korvalen"; }
};

TEST_F(CalendarFiles, PdfArgumentsInTheirOrder) {
  browser("head -c 1500 /dev/zero > \"$out\"");
  const fs::path target = dir.path() / "out.pdf";
  // The browser is told to print to target.part, and the file is renamed to target only after a
  // good run; 1500 bytes passes the size check.
  ASSERT_TRUE(makePDF(platform, "http://127.0.0.1:47822/print?k=t&y=5785&kinds=birthday", target));
  const fs::path profile = dir.path() / "cache" / "Korvalen" / "pdf";
  EXPECT_EQ(args(),
            "--headless=new\n--disable-gpu\n--no-first-run\n--no-pdf-header-footer\n"
            "--user-data-dir=" +
                profile.string() +
                "\n--virtual-time-budget=4000\n--print-to-pdf=" + target.string() +
                ".part\nhttp://127.0.0.1:47822/print?k=t&y=5785&kinds=birthday\n");
  EXPECT_EQ(fs::file_size(target), 1500u);
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
}

TEST_F(CalendarFiles, SmallOrMissingPdfFailsAndLeavesNoPart) {
  const fs::path target = dir.path() / "out.pdf";
  for (const char* body : {"head -c 999 /dev/zero > \"$out\"", "exit 0", "exit 3"}) {
    browser(body);
    // Three ways to fail: a 999-byte file that is too small, no file at all, and a nonzero exit.
    // None leaves a .part or a target behind.
    EXPECT_FALSE(makePDF(platform, "http://x/", target)) << body;
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
    EXPECT_FALSE(fs::exists(target));
  }
  // No browser configured, and a browser path that does not exist, also fail.
  platform.browser = std::nullopt;
  EXPECT_FALSE(makePDF(platform, "http://x/", target));
  platform.browser = dir.path() / "missing-browser";
  EXPECT_FALSE(makePDF(platform, "http://x/", target));
}

TEST_F(CalendarFiles, BrowserThatNeverEndsIsKilled) {
  browser("head -c 1500 /dev/zero > \"$out\"; exec sleep 600");
  const fs::path target = dir.path() / "out.pdf";
  // With a 300ms limit, a browser that never exits comes back as a system error "timeout".
  EXPECT_EQ(makePDF(platform, "http://x/", target, std::chrono::milliseconds(300)),
            fail(ErrorCode::system, "timeout"));
  // The partial file stays where the browser left it; the target is never made.
  EXPECT_TRUE(fs::exists(target.string() + ".part"));
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(CalendarFiles, WordFilesAreNumbered) {
  const printReq req{5785, {"yahrzeit", "birthday", "wedding", "other"}};
  const std::vector<std::string> names{"לוח תאריכים תשפה.docx", "לוח תאריכים תשפה (2).docx",
                                       "לוח תאריכים תשפה (3).docx"};
  for (const std::string& name : names) {
    // Saving the same request again numbers the name: the bare name, then (2), then (3).
    const auto saved = saveCalendar(*engine, platform, token, req, CalendarFormat::docx);
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(saved->name, name);
    // The path is built from the UTF-8 bytes of the name through u8string, so the Hebrew name is
    // compared byte for byte.
    EXPECT_EQ(fs::path(saved->path), folder() / fs::path(std::u8string(name.begin(), name.end())));
    // A docx file is a zip archive, and zip archives begin with "PK".
    EXPECT_EQ(readFile(saved->path).substr(0, 2), "PK");
  }
  EXPECT_EQ(dumpCompact(toJson(SavedFile{"a", "b"})), "{\"name\":\"a\",\"path\":\"b\"}\n");
}

TEST_F(CalendarFiles, PdfAndWordAreNumberedApart) {
  browser("head -c 2000 /dev/zero > \"$out\"");
  const printReq req{5785, {"birthday"}};
  ASSERT_TRUE(saveCalendar(*engine, platform, token, req, CalendarFormat::docx));
  // Numbering is per extension: a Word file already saved does not push the PDF to (2).
  const auto pdf = saveCalendar(*engine, platform, token, req, CalendarFormat::pdf);
  ASSERT_TRUE(pdf) << pdf.error().text;
  EXPECT_EQ(pdf->name, "לוח תאריכים תשפה.pdf");
  // The browser is given the print address with the token and only the kind asked for.
  EXPECT_NE(args().find("\nhttp://127.0.0.1:47822/print?k=" + token + "&y=5785&kinds=birthday\n"),
            std::string::npos);
}

TEST_F(CalendarFiles, Failures) {
  struct Case {
    printReq req;
    CalendarFormat format;
    std::string error;
  };
  const std::vector<Case> cases{
      {{5795, {"birthday"}}, CalendarFormat::docx, "הנתונים לא תקינים"},
      {{5785, {}}, CalendarFormat::pdf, "בחרו מה להכניס ללוח"},
      {{5785, {"wedding"}}, CalendarFormat::docx, "אין תאריכים להכניס ללוח"},
      {{5785, {"birthday"}}, CalendarFormat::pdf, pdfFailureText()},  // no browser
  };
  for (const auto& c : cases) {
    const auto saved = saveCalendar(*engine, platform, token, c.req, c.format);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text, c.error);
  }
  EXPECT_EQ(pdfFailureText(),
            "לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור \"שמירה כ-PDF\".");
  // No folder for a calendar without dates; Word still works without a browser.
  EXPECT_TRUE(saveCalendar(*engine, platform, token, {5785, {"birthday"}}, CalendarFormat::docx));

  // With writes failing, the save error suggests the file may be open in another program.
  platform.failWrites = true;
  EXPECT_EQ(saveCalendar(*engine, platform, token, {5785, {"birthday"}}, CalendarFormat::docx)
                .error()
                .text,
            "לא הצלחנו לשמור את הקובץ. אולי הוא פתוח בתוכנה אחרת?");
}

TEST_F(CalendarFiles, CalendarFileHoldsTenYearsWithTheSettingsReminders) {
  Settings s;
  s.People = std::vector<Person>{
      Person{.ID = "0123456789abcdef",
             .Name = "דנה",
             .Kind = "birthday",
             .Day = 14,
             .Month = 12,
             .Year = 5772},
      // Stored in the year asked for: not in that year's list, but in the nine after it.
      Person{.ID = "00000000000000ff",
             .Name = "סבא",
             .Kind = "yahrzeit",
             .Day = 1,
             .Month = 1,
             .Year = 5785}};
  // Three reminder offsets in days, at hour 9; the trigger counts below follow from them.
  s.Days = std::vector<std::int64_t>{7, 1, 0};
  s.Hour = 9;
  const Engine withDays(
      s, [this] { return platform.now(); }, [](const std::vector<Event>&, bool) {},
      [](const Settings&) { return Status{}; });
  const auto count = [](const std::string& file, const std::string& what) {
    std::size_t n = 0;
    // Searching again from at + 1 counts every occurrence, overlapping ones included.
    for (auto at = file.find(what); at != std::string::npos; at = file.find(what, at + 1)) ++n;
    return n;
  };

  // The iCalendar name spans the first and the tenth year; a second save is numbered (2).
  for (const std::string name : {"לוח תאריכים תשפה-תשצד.ics", "לוח תאריכים תשפה-תשצד (2).ics"}) {
    const auto saved = saveCalendar(withDays, platform, token, {5785, {"yahrzeit", "birthday"}},
                                    CalendarFormat::ics);
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(saved->name, name);
    EXPECT_EQ(fs::path(saved->path), folder() / fs::path(std::u8string(name.begin(), name.end())));
    const std::string file = readFile(saved->path);
    EXPECT_TRUE(file.starts_with("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"));
    // Ten birthday events for 5785 to 5794 plus nine yahrzeit events, since the grandfather's
    // begin in 5786.
    EXPECT_EQ(count(file, "BEGIN:VEVENT"), 10u + 9u);
    // Nineteen of these triggers, one per event, and the nine below match the nine yahrzeit
    // events.
    EXPECT_EQ(count(file, "TRIGGER:-PT15H"), 19u);
    EXPECT_EQ(count(file, "TRIGGER:-PT6H"), 9u);
    // 14 Adar of 5785 and of 5794, the tenth year; the engine's clock stamps every event.
    for (const std::int64_t y : {5785, 5794}) {
      const std::string uid = "UID:0123456789abcdef-" +
                              std::to_string(occurrence(y, s.People->front())) + "@korvalen\r\n";
      EXPECT_NE(file.find(uid), std::string::npos) << y;
    }
    EXPECT_EQ(
        file.find("UID:0123456789abcdef-" + std::to_string(occurrence(5795, s.People->front()))),
        std::string::npos);
    // All nineteen events carry the same stamp, taken from the fixture's fixed clock.
    EXPECT_EQ(count(file, "DTSTAMP:20250314T120000Z"), 19u);
  }
  // The Yizkor days are a kind of their own: four a year abroad (no place is set), each with the
  // names remembered. The grandfather died in 5785, so he is named from 5786 on: nine years.
  const auto yizkor =
      saveCalendar(withDays, platform, token, {5785, {"yizkor"}}, CalendarFormat::ics);
  ASSERT_TRUE(yizkor) << yizkor.error().text;
  const std::string yizkorFile = readFile(yizkor->path);
  // Four Yizkor days a year over nine years gives 36.
  EXPECT_EQ(count(yizkorFile, "BEGIN:VEVENT"), 36u);
  EXPECT_EQ(count(yizkorFile, "SUMMARY:יזכור"), 36u);
  // Each VEVENT block, up to its END:VEVENT, must name the grandfather.
  for (auto at = yizkorFile.find("BEGIN:VEVENT"); at != std::string::npos;) {
    const auto end = yizkorFile.find("END:VEVENT", at);
    EXPECT_NE(yizkorFile.substr(at, end - at).find("סבא"), std::string::npos);
    at = yizkorFile.find("BEGIN:VEVENT", end);
  }

  // A Word file and a calendar file of the same year are numbered apart.
  const auto docx =
      saveCalendar(withDays, platform, token, {5785, {"birthday"}}, CalendarFormat::docx);
  ASSERT_TRUE(docx);
  EXPECT_EQ(docx->name, "לוח תאריכים תשפה.docx");

  // The same refusals as the other calendar files.
  EXPECT_EQ(saveCalendar(withDays, platform, token, {5795, {"birthday"}}, CalendarFormat::ics)
                .error()
                .text,
            "הנתונים לא תקינים");
  EXPECT_EQ(
      saveCalendar(withDays, platform, token, {5785, {"x"}}, CalendarFormat::ics).error().text,
      "בחרו מה להכניס ללוח");
  EXPECT_EQ(
      saveCalendar(withDays, platform, token, {5785, {"other"}}, CalendarFormat::ics).error().text,
      "אין תאריכים להכניס ללוח");
  platform.failWrites = true;
  EXPECT_EQ(saveCalendar(withDays, platform, token, {5785, {"birthday"}}, CalendarFormat::ics)
                .error()
                .text,
            "לא הצלחנו לשמור את הקובץ. אולי הוא פתוח בתוכנה אחרת?");
}

TEST_F(CalendarFiles, NothingIsCreatedForAnEmptyCalendar) {
  EXPECT_FALSE(saveCalendar(*engine, platform, token, {5785, {"other"}}, CalendarFormat::docx));
  EXPECT_FALSE(saveCalendar(*engine, platform, token, {5785, {"other"}}, CalendarFormat::ics));
  // No folder is made when a save is refused for lack of dates.
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(CalendarFiles, FolderThatCannotBeMade) {
  // A file in place of the Documents folder makes creating Korvalen inside it fail, and the error
  // names that folder.
  writeFile(platform.documents, "a file where the folder should be");
  const auto saved =
      saveCalendar(*engine, platform, token, {5785, {"birthday"}}, CalendarFormat::docx);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text, "לא הצלחנו ליצור את התיקייה " + folder().string());
}

TEST(PrintAddress, KindsCannotReshapeTheQuery) {
  EXPECT_EQ(printAddress("tok", {5785, {"yahrzeit", "birthday"}}),
            "http://127.0.0.1:47822/print?k=tok&y=5785&kinds=yahrzeit,birthday");
  EXPECT_EQ(
      printAddress("tok", {5785, {"x&auto=1", "a#b", "", "יום"}}),
      "http://127.0.0.1:47822/print?k=tok&y=5785&kinds=x%26auto%3D1,a%23b,,%D7%99%D7%95%D7%9D");
  // A negative year is printed as is, and no kinds leaves kinds= empty.
  EXPECT_EQ(printAddress("tok", {-3, {}}), "http://127.0.0.1:47822/print?k=tok&y=-3&kinds=");
}

}  // namespace
}  // namespace korvalen
