// Start-up with a recording platform: what it opens and writes, in which case, and the version
// hand-over between two real copies of the program.
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "platform/apps.hpp"
#include "store/port_file.hpp"
#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"
#include "web/single_instance.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::FakePlatform;
using testing::TempDir;

// Replaces the tray calls with counters, so a test can check how often start-up shows and removes
// the tray icon without any real tray. The counters are mutable because the overridden methods are
// const, and atomic so that a call from another thread is still counted exactly.
struct RecordingPlatform : FakePlatform {
  using FakePlatform::FakePlatform;
  mutable std::atomic<int> trayStarts{0}, trayRemovals{0};
  void startTray(std::function<void()>, std::function<void()>) const override { ++trayStarts; }
  void removeTray() const override { ++trayRemovals; }
};

// Fields are built in the order they are declared. dir comes before platform, and platform before
// deps, so each one is built from members that already exist.
struct StartupFixture : ::testing::Test {
  TempDir dir;
  RecordingPlatform platform{dir.path()};
  bool replaced = false;
  int replaceCalls = 0;
  std::vector<int> replacePorts;
  // Feeds listenerOwner: any port in this set is reported as Owner::other, and every other port as
  // Owner::own.
  std::set<int> othersPorts;  // held by copies of other accounts
  Startup deps{platform};

  StartupFixture() {
    platform.browser = "/usr/bin/browser";
    // Records each hand-over request. It returns `replaced`: true acts as if the running copy
    // agreed to quit, false as if it stayed.
    deps.replaceRunning = [this](int port) {
      ++replaceCalls;
      replacePorts.push_back(port);
      return replaced;
    };
    deps.listenerOwner = [this](int port) {
      return othersPorts.contains(port) ? shell::Owner::other : shell::Owner::own;
    };
    // Does nothing, so no reminder task runs during these tests.
    deps.startReminders = [](Engine&) {};
    // The window task's wait is recorded, not slept.
    deps.sleep = [this](std::chrono::milliseconds d) {
      std::lock_guard lock(platform.mu);
      sleeps.push_back(d);
    };
    // Serving ends once the server answers and the window task has opened the windows awaited,
    // so no task of the start is left to use the fixture after the test.
    deps.serve = [this](web::Server& server, const web::Handler& handler) {
      // Runs beside the blocking server.serve and stops it. The thread captures server by
      // reference, so it is joined before this hook returns. An answered GET / (status not 0)
      // shows the server is live.
      std::thread stopper([&] {
        testing::waitUntil([] { return testing::http("GET", "/").status != 0; });
        testing::waitUntil([&] { return windows() >= awaitWindows; });
        server.stop();
      });
      server.serve(handler);
      stopper.join();
    };
  }

  // Both members are declared after the constructor, but they are built before its body runs, so
  // the hooks can use them. With 0, serving ends as soon as the server answers.
  std::size_t awaitWindows = 1;  // windows the window task opens before serving ends
  std::vector<std::chrono::milliseconds> sleeps;

  // Counts launched windows as the entries in platform.detached. It reads them under platform.mu.
  std::size_t windows() {
    std::lock_guard lock(platform.mu);
    return platform.detached.size();
  }
};

// The expected launch has the app URL at index 1 and the window size as its last argument.
TEST_F(StartupFixture, NormalStartOpensTheMainWindowOnceAndWritesNothing) {
  ASSERT_FALSE(testing::portTaken());
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(windows(), 1u);
  EXPECT_EQ(platform.detached[0].back(), "--window-size=1180,860");
  EXPECT_EQ(platform.detached[0][1], "--app=http://127.0.0.1:47822/");
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{200ms}) << "the window waits 200 ms";
  EXPECT_EQ(platform.trayStarts, 1);
  EXPECT_EQ(replaceCalls, 0) << "the port was free";
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "config"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache"));
}

// awaitWindows is 0 here, because no window will ever open and the serve hook would otherwise wait
// forever.
TEST_F(StartupFixture, BackgroundStartOpensNoWindow) {
  awaitWindows = 0;
  ASSERT_FALSE(testing::portTaken());
  EXPECT_EQ(start({"--background"}, deps), 0);
  EXPECT_EQ(windows(), 0u);
  EXPECT_EQ(platform.trayStarts, 1);
}

// Neither a different case nor a later position counts, so each run opens one window. detached is
// cleared first so each run is counted alone.
TEST_F(StartupFixture, OnlyTheExactFirstArgumentMeansBackground) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--Background"}, std::vector<std::string>{"x", "--background"}}) {
    platform.detached.clear();
    EXPECT_EQ(start(args, deps), 0);
    EXPECT_EQ(windows(), 1u) << args[0];
  }
}

// Every bind fails, every port is this account's, and `replaced` stays false, so the running copy
// is treated as staying. Its window is opened and no tray is started. A second start in the
// background adds no window, so the count stays 1.
TEST_F(StartupFixture, PortHeldBySameVersionOpensItsWindowUnlessInTheBackground) {
  deps.bind = [](int) { return nullptr; };
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(windows(), 1u);
  EXPECT_EQ(platform.trayStarts, 0);
  EXPECT_EQ(start({"--background"}, deps), 0);
  EXPECT_EQ(windows(), 1u);
}

// The first two binds fail and the third succeeds, so start-up binds again after the copy agrees
// to quit. The executable gets new content, and the test expects exactly one autostart write.
TEST_F(StartupFixture, AfterAHandOverTheAutostartEntryIsRefreshed) {
  int binds = 0;
  deps.bind = [&](int port) -> std::unique_ptr<web::Server> {
    return ++binds < 3 ? nullptr : web::Server::bind(platform, port);
  };
  awaitWindows = 0;
  replaced = true;
  platform.autostartEntry = true;
  testing::writeFile(platform.executable, "new version");
  ASSERT_FALSE(testing::portTaken());
  EXPECT_EQ(start({"--background"}, deps), 0);
  EXPECT_EQ(binds, 3);
  EXPECT_EQ(platform.autostartWrites.size(), 1u);
  EXPECT_EQ(platform.trayStarts, 1);
}

// The copy agrees to quit but the port never frees. That gives 1 bind plus 40 retries, each after
// a 250 ms wait: 40 × 250 ms = 10 s before it gives up. Then the window opens even in the
// background. The local `sleeps` hides the fixture member of the same name.
TEST_F(StartupFixture, PortNeverFreedOpensTheWindowEvenInTheBackground) {
  int binds = 0;
  deps.bind = [&](int) {
    ++binds;
    return nullptr;
  };
  int sleeps = 0;
  deps.sleep = [&](std::chrono::milliseconds d) {
    EXPECT_EQ(d, 250ms);
    ++sleeps;
  };
  replaced = true;
  EXPECT_EQ(start({"--background"}, deps), 0);
  EXPECT_EQ(binds, 41);
  EXPECT_EQ(sleeps, 40);
  EXPECT_EQ(windows(), 1u);
}

}  // namespace
}  // namespace korvalen

namespace korvalen {
namespace {

// exitProgram is expected to throw ExitCalled instead of ending the test process, and to remove
// the tray icon exactly once before that.
TEST_F(StartupFixture, ExitRemovesTheTrayIconBeforeEnding) {
  EXPECT_THROW(exitProgram(platform), testing::ExitCalled);
  EXPECT_EQ(platform.trayRemovals, 1);
}

// Each call gets a fresh process, and the loop first waits for the previous copy to free the port.
// The reply body must arrive before the process ends with code 0.
TEST(RealProgram, QuitAndUninstallEndTheProcessWithCodeZeroAfterTheirReply) {
  for (const char* call : {"/api/quit", "/api/uninstall"}) {
    ASSERT_TRUE(testing::waitForPort(false, 5s));
    TempDir home;
    testing::Process program({KORVALEN_BINARY, "--background"},
                             {{"HOME", home.path().string()},
                              {"XDG_CONFIG_HOME", ""},
                              {"XDG_CACHE_HOME", ""},
                              {"DISPLAY", ""},
                              {"PATH", "/usr/bin:/bin"},
                              {"KORVALEN_BROWSER", "/nonexistent"}});
    ASSERT_TRUE(testing::waitForPort(true, 5s));
    // The token is read from the page, as a browser client would get it, and sent as X-Token.
    const auto page = testing::http("GET", "/").body;
    const auto token = web::findToken(page);
    ASSERT_TRUE(token);
    const auto reply = testing::http("POST", call, "{}",
                                     {{"X-Token", *token}, {"Content-Type", "application/json"}});
    EXPECT_EQ(reply.status, 200) << call;
    EXPECT_EQ(reply.body, "true\n");
    EXPECT_EQ(program.wait(5s), std::optional<int>(0)) << call;
  }
}

// The serve hook returns at once without serving, so start ends as soon as the server is bound.
// Ports are tried upward from 47822 and skip the other account's ports.
TEST_F(StartupFixture, PortsOfOtherAccountsAreLeftAndTheNextFreeOneIsTaken) {
  othersPorts = {47822, 47823};
  std::vector<int> tried;
  deps.bind = [&](int port) -> std::unique_ptr<web::Server> {
    tried.push_back(port);
    return othersPorts.contains(port) ? nullptr : web::Server::bind(platform, port);
  };
  std::string served;
  deps.serve = [&](web::Server& server, const web::Handler& handler) {
    served = handler.host();
    EXPECT_EQ(server.port(), 47824);
  };
  EXPECT_EQ(start({"--background"}, deps), 0);
  EXPECT_EQ(tried, (std::vector<int>{47822, 47823, 47824}));
  EXPECT_EQ(replaceCalls, 0) << "another account's copy is never asked to quit";
  EXPECT_EQ(served, "127.0.0.1:47824");
}

// 47822 belongs to another account and 47823 to this one, and no bind succeeds. The hand-over goes
// to 47823 and, since it is refused, the window points there.
TEST_F(StartupFixture, OwnCopyOnALaterPortIsHandedOverThere) {
  othersPorts = {47822};
  deps.bind = [](int) { return nullptr; };
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(replacePorts, std::vector<int>{47823});
  std::lock_guard lock(platform.mu);
  ASSERT_EQ(platform.detached.size(), 1u);
  EXPECT_NE(std::ranges::find(platform.detached[0], "--app=http://127.0.0.1:47823/"),
            platform.detached[0].end());
}

// Owner::unknown is treated like Owner::other: it is not asked to quit and it is skipped. The
// serve hook waits for the window so that the window task is done before start returns. opened
// stays empty.
TEST_F(StartupFixture, AListenerOfNoKnownOwnerIsLeftLikeAnotherAccounts) {
  // A port bound without listening, or a listener whose owner cannot be told.
  deps.listenerOwner = [](int port) {
    return port == 47822 ? shell::Owner::unknown : shell::Owner::own;
  };
  deps.bind = [this](int port) {
    return port == 47822 ? nullptr : web::Server::bind(platform, port);
  };
  std::string served;
  deps.serve = [&](web::Server&, const web::Handler& handler) {
    served = handler.host();
    testing::waitUntil([&] { return windows() >= 1; });
  };
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(replaceCalls, 0) << "never asked to quit";
  EXPECT_EQ(served, "127.0.0.1:47823");
  std::lock_guard lock(platform.mu);
  ASSERT_EQ(platform.detached.size(), 1u);
  EXPECT_EQ(platform.detached[0][1], "--app=http://127.0.0.1:47823/");
  EXPECT_TRUE(platform.opened.empty());
}

// The first bind fails. The copy asked to quit vanishes, and from then on its owner reads unknown.
// The second bind succeeds, so there are exactly 2 binds. Being in the background, no window is
// opened.
TEST_F(StartupFixture, AnOwnCopyThatEndsWhileAskedIsNotShownAndItsPortIsTakenInstead) {
  // The hand-over finds no answer because the copy ended: no window at its port, which is free.
  bool gone = false;
  deps.replaceRunning = [&](int) {
    gone = true;
    return false;
  };
  deps.listenerOwner = [&](int) { return gone ? shell::Owner::unknown : shell::Owner::own; };
  int binds = 0;
  deps.bind = [&](int port) { return ++binds == 1 ? nullptr : web::Server::bind(platform, port); };
  awaitWindows = 0;
  EXPECT_EQ(start({"--background"}, deps), 0);
  EXPECT_EQ(binds, 2);
  EXPECT_EQ(windows(), 0u);
}

// freePort is not replaced here, so the assigned port comes from the real system. The test only
// requires that it is outside 47822..47830, that it was bound last, that it is recorded in the
// port file and that the window uses it.
TEST_F(StartupFixture, EveryPortHeldByOthersServesOnAnAssignedPortAndRecordsIt) {
  for (int p = 47822; p <= 47830; ++p) othersPorts.insert(p);
  std::vector<int> bound;
  deps.bind = [&](int port) -> std::unique_ptr<web::Server> {
    bound.push_back(port);
    return othersPorts.contains(port) ? nullptr : web::Server::bind(platform, port);
  };
  int served = 0;
  deps.serve = [&](web::Server& server, const web::Handler& handler) {
    served = server.port();
    EXPECT_EQ(handler.host(), "127.0.0.1:" + std::to_string(served));
    testing::waitUntil([&] { return windows() >= 1; });
  };
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(replaceCalls, 0);
  ASSERT_GT(served, 0);
  EXPECT_FALSE(othersPorts.contains(served));
  EXPECT_EQ(bound.back(), served);
  EXPECT_EQ(readPortFile(portFilePath(platform)), served);
  std::lock_guard lock(platform.mu);
  ASSERT_EQ(platform.detached.size(), 1u);
  EXPECT_EQ(platform.detached[0][1], "--app=" + mainURL(served));
  EXPECT_TRUE(platform.boxes.empty());
}

// Since every bind fails, only the recorded port 50123 is offered the hand-over, ahead of 47822.
TEST_F(StartupFixture, ARecordedPortIsLookedAtFirstAndHandedOverToWhenItIsThisAccounts) {
  ASSERT_TRUE(writePortFile(platform, 50123));
  deps.bind = [](int) { return nullptr; };
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(replacePorts, std::vector<int>{50123});
  std::lock_guard lock(platform.mu);
  ASSERT_EQ(platform.detached.size(), 1u);
  EXPECT_EQ(platform.detached[0][1], "--app=http://127.0.0.1:50123/");
  EXPECT_EQ(readPortFile(portFilePath(platform)), 50123) << "the file still names the copy";
}

// replaceCalls adds up over both loop runs, so 0 means neither owner kind was ever asked. Binds
// succeed, yet only 47822 is bound, and the port file is deleted.
TEST_F(StartupFixture, ARecordedPortNotThisAccountsIsNeitherTakenNorShownAndIsForgotten) {
  for (auto owner : {shell::Owner::other, shell::Owner::unknown}) {
    ASSERT_TRUE(writePortFile(platform, 50123));
    std::vector<int> bound;
    deps.bind = [&](int port) {
      bound.push_back(port);
      return web::Server::bind(platform, port);
    };
    deps.listenerOwner = [owner](int) { return owner; };
    platform.detached.clear();
    EXPECT_EQ(start({}, deps), 0);
    EXPECT_EQ(replaceCalls, 0);
    EXPECT_EQ(bound, std::vector<int>{47822}) << "the recorded port is never bound by itself";
    EXPECT_EQ(windows(), 1u);
    EXPECT_EQ(platform.detached[0][1], "--app=http://127.0.0.1:47822/");
    EXPECT_FALSE(std::filesystem::exists(portFilePath(platform)));
  }
}

// Each of the 8 assigned ports fails to bind. Start still returns 0, and it shows noPortText once
// with no window and no tray.
TEST_F(StartupFixture, WithNoPortAtAllTheUserIsToldAndNothingIsOpened) {
  deps.bind = [](int) { return nullptr; };
  deps.listenerOwner = [](int) { return shell::Owner::other; };
  int asked = 0;
  deps.freePort = [&]() -> std::optional<int> {
    ++asked;
    return 50000 + asked;
  };
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(asked, 8) << "a few assigned ports, each taken by another program first";
  EXPECT_EQ(platform.boxes, std::vector<std::string>{noPortText});
  EXPECT_EQ(windows(), 0u);
  EXPECT_EQ(platform.trayStarts, 0);
}

// startReminders captures the profile state at the moment the reminder task starts. If the profile
// were cleared later, clearedFirst would stay false.
TEST_F(StartupFixture, TheWindowProfileIsClearedBeforeTheFirstWindow) {
  const auto profile = shell::windowProfile(platform) / "Default";
  testing::writeFile(profile / "Service Worker" / "ScriptCache" / "x", "worker");
  testing::writeFile(profile / "Cache" / "Cache_Data" / "f_000001", "page");
  // The reminder task starts before the window task: the profile is clear by then.
  bool clearedFirst = false;
  deps.startReminders = [&](Engine&) {
    clearedFirst = !std::filesystem::exists(profile / "Service Worker") &&
                   !std::filesystem::exists(profile / "Cache");
  };
  EXPECT_EQ(start({}, deps), 0);
  EXPECT_EQ(windows(), 1u);
  EXPECT_TRUE(clearedFirst);
}

}  // namespace
}  // namespace korvalen
