// Hostile local clients against the real program: crowds of idle and trickling connections, a
// single trickler, and tight limits on files and threads. The page must keep answering, the
// threads stay few, and nothing ends the process.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/crowd.hpp"
#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Crowd;
using testing::Process;
using testing::TempDir;
using testing::timedPage;

// GET / from a process of the given account, answered within 1 s.
bool pageAnswersAs(uid_t uid) {
  return testing::timedPagesAs({uid, uid}, 1, 1000ms).front().has_value();
}

struct Hostile : ::testing::Test {
  TempDir home;
  std::unique_ptr<Process> program;

  void SetUp() override {
    ASSERT_FALSE(testing::portTaken()) << "something else holds 127.0.0.1:47822";
    testing::raiseFileLimit(16384);
  }
  void TearDown() override {
    program.reset();
    testing::waitForPort(false, 5s);
  }

  void startProgram(std::vector<std::string> prefix = {}) {
    prefix.push_back(KORVALEN_BINARY);
    prefix.push_back("--background");
    program = std::make_unique<Process>(
        prefix, std::map<std::string, std::string>{{"HOME", home.path().string()},
                                                   {"XDG_CONFIG_HOME", ""},
                                                   {"XDG_CACHE_HOME", ""},
                                                   {"PATH", "/usr/bin:/bin"},
                                                   {"DISPLAY", ""},
                                                   {"KORVALEN_BROWSER", ""}});
    ASSERT_TRUE(testing::waitForPort(true, 10s));
  }
};

TEST_F(Hostile, TricklingAndIdleCrowdsNeverHoldUpThePage) {
  startProgram();
  Crowd crowd({.idle = 2000, .trickling = 2000});
  long maxThreads = 0;
  Clock::duration slowest{};
  int pages = 0;
  // Long enough for the head deadline and the idle limit to pass twice over.
  const auto end = Clock::now() + 12s;
  while (Clock::now() < end) {
    // A page held up by the crowd would wait for a crowd connection's 5 s deadline; well under
    // that, whatever the machine's load, it was not held up (it takes some 50 ms when idle).
    const auto t = timedPage(3000ms);
    EXPECT_TRUE(t.has_value()) << "page " << pages << " did not answer within 3 s";
    if (t) slowest = std::max(slowest, *t);
    ++pages;
    maxThreads = std::max(maxThreads, testing::procStatus(program->pid(), "Threads"));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GT(crowd.reopened(), 2000) << "the crowd was never cut off";
  EXPECT_LE(maxThreads, 12) << "threads grew with the connections";
  std::cout << "pages " << pages << ", slowest "
            << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
            << " ms, threads at most " << maxThreads << ", connections reopened "
            << crowd.reopened() << "\n";
}

TEST_F(Hostile, ATricklingClientIsCutOffWithinTheHeadDeadline) {
  startProgram();
  const int fd = testing::connectPort();
  ASSERT_GE(fd, 0);
  const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47822\r\nX-Slow: ";
  const auto start = Clock::now();
  bool cut = false;
  for (std::size_t i = 0; Clock::now() - start < 15s; ++i) {
    const char byte = i < head.size() ? head[i] : 'a';
    if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
      cut = true;
      break;
    }
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 500) > 0) {
      cut = true;
      break;
    }
  }
  const auto took = Clock::now() - start;
  close(fd);
  EXPECT_TRUE(cut);
  // Cut at the 5 s deadline; the slack is for a loaded machine. Without a deadline for the whole
  // head, a byte every 500 ms would keep the connection for the full 15 s.
  EXPECT_LE(took, 9s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
}

TEST_F(Hostile, UnderTightFileAndThreadLimitsItStillAnswersAfterTheLoad) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to run the program as another user with a limit "
                    "on threads (root itself is not held to one)";
  // The program runs as nobody, so that the limit on threads holds; nobody needs its HOME.
  std::filesystem::permissions(home.path(), std::filesystem::perms::all);
  startProgram({"/usr/bin/prlimit", "--nofile=256:256", "--nproc=4:4", "--", "/usr/bin/setpriv",
                "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  {
    Crowd crowd({.idle = 600, .trickling = 600});
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.reopened() > 1200; }, 30s));
  }
  // The page is asked for by the program's own account: any other gets 403.
  EXPECT_TRUE(testing::waitUntil([] { return pageAnswersAs(65534); }, 10s));
  EXPECT_FALSE(program->wait(0ms).has_value()) << "the program ended";
}

}  // namespace
}  // namespace korvalen
