// The real program on the real port, each start with a temporary HOME.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_platform.hpp"
#include "support/process.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::TempDir;

std::map<std::string, std::string> homeEnv(const TempDir& home) {
  // No browser may be found: a window would otherwise really open.
  return {{"HOME", home.path().string()},
          {"XDG_CONFIG_HOME", ""},
          {"XDG_CACHE_HOME", ""},
          {"PATH", "/nonexistent"},
          {"KORVALEN_BROWSER", ""}};
}

TEST(Spine, HoldsThePortWritesNothingAndASecondStartEndsAtOnce) {
  ASSERT_FALSE(testing::portTaken()) << "something else holds 127.0.0.1:47822";
  TempDir home;
  Process first({KORVALEN_BINARY, "--background"}, homeEnv(home));
  ASSERT_TRUE(testing::waitForPort(true, 5s));
  EXPECT_FALSE(first.wait(0ms).has_value());

  TempDir home2;
  for (const char* arg : {"--background", "--BACKGROUND"}) {
    Process second({KORVALEN_BINARY, arg}, homeEnv(home2));
    EXPECT_EQ(second.wait(5s), std::optional<int>(0)) << arg;
  }
  EXPECT_FALSE(first.wait(0ms).has_value()) << "the running copy is not disturbed";
  EXPECT_EQ(testing::http("GET", "/").status, 200);

  // Nothing is written at start: no settings file, no folders.
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config"));
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));

  first.kill();
  EXPECT_TRUE(testing::waitForPort(false, 5s));
}

TEST(Spine, RestartRightAfterTheFirstCopyEndsTakesThePort) {
  TempDir home;
  {
    Process first({KORVALEN_BINARY, "--background"}, homeEnv(home));
    ASSERT_TRUE(testing::waitForPort(true, 5s));
    // A connection left open by a client of the old copy must not block the next start.
    EXPECT_EQ(testing::http("GET", "/").status, 200);
  }
  ASSERT_TRUE(testing::waitForPort(false, 5s));
  Process again({KORVALEN_BINARY, "--background"}, homeEnv(home));
  EXPECT_TRUE(testing::waitForPort(true, 5s));
  EXPECT_FALSE(again.wait(200ms).has_value());
}

}  // namespace
}  // namespace korvalen
