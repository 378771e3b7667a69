// The real program with a stored date far outside the calendar's range: it keeps answering,
// before and after its first reminder check, and the date stays stored until it is corrected.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>

#include "calendar/arithmetic.hpp"
#include "core/json.hpp"
#include "store/settings_file.hpp"
#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"
#include "web/single_instance.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::TempDir;

struct Timed {
  testing::HttpReply reply;
  std::chrono::milliseconds took;
};

Timed call(const std::string& path, const std::string& body, const std::string& token) {
  const auto start = std::chrono::steady_clock::now();
  auto reply =
      testing::http("POST", path, body, {{"X-Token", token}, {"Content-Type", "application/json"}});
  return {std::move(reply), std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)};
}

TEST(RealProgram, StoredDateOutOfRangeNeverStopsTheProgramAndStaysStored) {
  ASSERT_TRUE(testing::waitForPort(false, 5s));
  TempDir home;
  const auto file = home.path() / ".config" / "Korvalen" / "settings.json";
  std::filesystem::create_directories(file.parent_path());

  // Today's local date: a record due today makes the first reminder check write a mark, which
  // shows that the check has run.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const HDate today = toHebrew(TimeValue{now, local.tm_gmtoff}.localDay());
  Settings s = defaultSettings();
  s.Accepted = true;
  s.Days = std::vector<std::int64_t>{0};
  s.Hour = 0;
  s.People = std::vector<Person>{{.ID = "00000000000000a1",
                                  .Name = "far away",
                                  .Kind = "yahrzeit",
                                  .Day = 1,
                                  .Month = std::numeric_limits<std::int64_t>::max(),
                                  .Year = 5780},
                                 {.ID = "00000000000000a2",
                                  .Name = "today",
                                  .Kind = "other",
                                  .Day = today.day,
                                  .Month = today.month,
                                  .Year = today.year - 10}};
  const std::string stored = settingsBytes(s);
  testing::writeFile(file, stored);

  // The program has no clock of its own to move; libfaketime runs its clock and its sleeps 20
  // times faster, so the first reminder check comes about a second after the start, not 20.
  Process program({KORVALEN_BINARY, "--background"},
                  {{"HOME", home.path().string()},
                   {"XDG_CONFIG_HOME", ""},
                   {"XDG_CACHE_HOME", ""},
                   {"DISPLAY", ""},
                   {"PATH", "/nonexistent"},
                   {"KORVALEN_BROWSER", ""},
                   {"LD_PRELOAD", "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"},
                   {"FAKETIME", "+0 x20"}});
  ASSERT_TRUE(testing::waitForPort(true, 5s));
  const auto token = web::findToken(testing::http("GET", "/").body);
  ASSERT_TRUE(token);

  const auto answers = [&](const char* when) {
    const Timed state = call("/api/state", "{}", *token);
    ASSERT_EQ(state.reply.status, 200) << when;
    EXPECT_LT(state.took, 1s) << when;
    const Json j = Json::parse(state.reply.body);
    EXPECT_TRUE(j.contains("notice")) << when;
    EXPECT_EQ(j["people"][0]["needsFix"], true) << when;
    EXPECT_TRUE(j["people"][0]["next"].is_null()) << when;

    // An edit that marks nothing as seen (a saved date or setting would mark what is due).
    const Timed edit = call("/api/accept", R"({"autostart":false})", *token);
    ASSERT_EQ(edit.reply.status, 200) << when << ": " << edit.reply.body;
    EXPECT_LT(edit.took, 1s) << when;
  };

  answers("before the first reminder check");
  EXPECT_NE(testing::readFile(file).find("\"month\": 9223372036854775807"), std::string::npos);

  // The first check is seen by the mark it writes for the date that is due today.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return testing::readFile(file).find("00000000000000a2:") != std::string::npos; }, 60s));
  answers("after the first reminder check");
  const std::string after = testing::readFile(file);
  EXPECT_NE(after.find("\"month\": 9223372036854775807"), std::string::npos);
  EXPECT_EQ(after.find("00000000000000a1:"), std::string::npos) << "never computed";

  // Corrected through the same call as any edit, it is computed from then on.
  const Timed fixed = call("/api/person",
                           R"({"id":"00000000000000a1","name":"far away","kind":"yahrzeit",)"
                           R"("day":1,"month":7,"year":5780})",
                           *token);
  ASSERT_EQ(fixed.reply.status, 200) << fixed.reply.body;
  const Json j = Json::parse(fixed.reply.body);
  EXPECT_FALSE(j["people"][0].contains("needsFix"));
  EXPECT_EQ(j["people"][0]["month"], 7);
  program.kill();
}

}  // namespace
}  // namespace korvalen
