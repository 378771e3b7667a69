// Hostile local clients against the real program: crowds of idle and trickling connections, a
// single trickler, and tight limits on files and threads. The page must keep answering, the
// threads stay few, and nothing ends the process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Process;
using testing::TempDir;

int connectNonBlocking() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(47822);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// The time GET / takes on a fresh connection, connection included; none when it failed or took
// longer than the limit.
std::optional<Clock::duration> timedPage(std::chrono::milliseconds limit) {
  const auto start = Clock::now();
  const int fd = connectNonBlocking();
  if (fd < 0) return std::nullopt;
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - Clock::now())
            .count());
  };
  const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47822\r\nConnection: close\r\n\r\n";
  std::size_t sent = 0;
  std::string in;
  bool done = false;
  while (!done && left() > 0) {
    pollfd p{fd, static_cast<short>(sent < req.size() ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, left()) <= 0) break;
    if (sent < req.size()) {
      const ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) sent += static_cast<std::size_t>(n);
      continue;
    }
    char buf[65536];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) done = true;  // the whole reply has come: the server closes after it
    if (n > 0) in.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  if (!done || !in.starts_with("HTTP/1.1 200") || in.find("</html>") == std::string::npos)
    return std::nullopt;
  return Clock::now() - start;
}

// GET / from a process of the given account, answered within 1 s.
bool pageAnswersAs(uid_t uid) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
    _exit(timedPage(1000ms) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Connections that connect and say nothing, and connections that send a never-ending head one
// byte at a time; each that the server closes is opened again at once.
class Crowd {
 public:
  Crowd(int idle, int trickling) : idle_(idle), trickling_(trickling) {
    thread_ = std::thread([this] { run(); });
  }
  ~Crowd() {
    stop_ = true;
    thread_.join();
  }
  long reopened() const { return reopened_; }

 private:
  struct Conn {
    int fd = -1;
    bool trickles = false;
    std::size_t sent = 0;
  };

  void run() {
    std::vector<Conn> conns(static_cast<std::size_t>(idle_ + trickling_));
    for (std::size_t i = 0; i < conns.size(); ++i) {
      conns[i].trickles = i >= static_cast<std::size_t>(idle_);
      conns[i].fd = connectNonBlocking();
    }
    static const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47822\r\nX-Slow: ";
    std::vector<pollfd> fds(conns.size());
    while (!stop_) {
      for (std::size_t i = 0; i < conns.size(); ++i) fds[i] = {conns[i].fd, POLLIN | POLLRDHUP, 0};
      poll(fds.data(), fds.size(), 0);
      for (std::size_t i = 0; i < conns.size(); ++i) {
        auto& c = conns[i];
        bool closed = c.fd < 0 || (fds[i].revents & (POLLIN | POLLRDHUP | POLLERR | POLLHUP));
        if (!closed && c.trickles) {
          const char byte = c.sent < head.size() ? head[c.sent] : 'a';
          const ssize_t n = send(c.fd, &byte, 1, MSG_NOSIGNAL);
          if (n == 1) ++c.sent;
          if (n < 0 && errno != EAGAIN && errno != ENOTCONN) closed = true;
        }
        if (closed) {
          if (c.fd >= 0) close(c.fd);
          c = Conn{connectNonBlocking(), c.trickles, 0};
          ++reopened_;
        }
      }
      std::this_thread::sleep_for(200ms);
    }
    for (auto& c : conns)
      if (c.fd >= 0) close(c.fd);
  }

  int idle_, trickling_;
  std::atomic<bool> stop_{false};
  std::atomic<long> reopened_{0};
  std::thread thread_;
};

void raiseFileLimit(rlim_t n) {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur >= n) return;
  r.rlim_cur = n;
  if (r.rlim_max < n) r.rlim_max = n;  // allowed to root; otherwise the soft limit only
  if (setrlimit(RLIMIT_NOFILE, &r) != 0) {
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

struct Hostile : ::testing::Test {
  TempDir home;
  std::unique_ptr<Process> program;

  void SetUp() override {
    ASSERT_FALSE(testing::portTaken()) << "something else holds 127.0.0.1:47822";
    raiseFileLimit(16384);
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
  Crowd crowd(2000, 2000);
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
    Crowd crowd(600, 600);
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.reopened() > 1200; }, 30s));
  }
  // The page is asked for by the program's own account: any other gets 403.
  EXPECT_TRUE(testing::waitUntil([] { return pageAnswersAs(65534); }, 10s));
  EXPECT_FALSE(program->wait(0ms).has_value()) << "the program ended";
}

}  // namespace
}  // namespace korvalen
