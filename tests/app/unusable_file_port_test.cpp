// The real program with a FIFO where settings.json belongs: it starts, serves, tells the user and
// saves, instead of waiting forever in the open of that file while it holds the port.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "core/json.hpp"
#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"
#include "web/single_instance.hpp"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Process;
using testing::TempDir;

TEST(RealProgram, AFifoAsTheSettingsFileIsKeptAndStartGoesOn) {
  ASSERT_TRUE(testing::waitForPort(false, 5s));
  TempDir home;
  const fs::path file = home.path() / ".config" / "Korvalen" / "settings.json";
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);

  Process program({KORVALEN_BINARY, "--background"}, {{"HOME", home.path().string()},
                                                      {"XDG_CONFIG_HOME", ""},
                                                      {"XDG_CACHE_HOME", ""},
                                                      {"DISPLAY", ""},
                                                      {"PATH", "/nonexistent"},
                                                      {"KORVALEN_BROWSER", ""}});
  // A generous bound for a start that takes well under a second.
  ASSERT_TRUE(testing::waitForPort(true, 30s)) << "the start waits on the FIFO";
  const auto token = web::findToken(testing::http("GET", "/").body);
  ASSERT_TRUE(token);
  const auto call = [&](const char* path, const char* body) {
    return testing::http("POST", path, body,
                         {{"X-Token", *token}, {"Content-Type", "application/json"}});
  };

  const auto state = call("/api/state", "{}");
  ASSERT_EQ(state.status, 200);
  const Json j = Json::parse(state.body);
  ASSERT_TRUE(j.contains("notice"));
  EXPECT_NE(j["notice"].get<std::string>().find("settings.json.unreadable-"), std::string::npos);

  const auto saved = call("/api/accept", R"({"autostart":false})");
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
  EXPECT_NE(testing::readFile(file).find("\"accepted\": true"), std::string::npos);
  bool fifoKept = false;
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    fifoKept = fifoKept || (e.path().filename().string().starts_with("settings.json.unreadable-") &&
                            fs::is_fifo(e.symlink_status()));
  EXPECT_TRUE(fifoKept);
  program.kill();
}

}  // namespace
}  // namespace korvalen
