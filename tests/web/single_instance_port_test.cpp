// One running copy per user: two real processes, and stand-ins on the port that answer like
// another version, like a foreign program, with a huge page, or not at all.
#include "web/single_instance.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

// A stand-in on the port: a plain socket server with a fixed main page and a quit call that it
// counts (and that ends it 300 ms later, like the program, unless told otherwise).
struct StandIn {
  struct Reply {
    int status = 200;
    std::string body;
  };
  std::string page;
  Reply quitReply{200, "true\n"};
  bool quitEndsIt = true;
  std::atomic<int> quits{0};
  std::string quitToken, quitBody, quitType;  // written before quits is counted
  int listener = -1;
  std::atomic<bool> stop{false};
  std::thread thread;

  explicit StandIn(std::string p, Reply quit = {200, "true\n"})
      : page(std::move(p)), quitReply(std::move(quit)) {
    listener = testing::listenOnPort();
    EXPECT_GE(listener, 0);
    thread = std::thread([this] { run(); });
    EXPECT_TRUE(testing::waitForPort(true, 5s));
  }
  ~StandIn() {
    stop = true;
    thread.join();
    if (listener >= 0) close(listener);
  }

  void run() {
    std::optional<std::chrono::steady_clock::time_point> endAt;
    while (!stop && !(endAt && std::chrono::steady_clock::now() >= *endAt)) {
      pollfd p{listener, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (serveOne(fd) && quitEndsIt) endAt = std::chrono::steady_clock::now() + 300ms;
      close(fd);
    }
    close(listener);  // the port is free once the stand-in has ended
    listener = -1;
  }

  // Answers one request; true when it was the quit call.
  bool serveOne(int fd) {
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string in;
    char buf[4096];
    std::size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      in.append(buf, static_cast<std::size_t>(n));
    }
    const std::string head = in.substr(0, headEnd + 2);
    const auto field = [&](const std::string& name) {
      const auto at = head.find("\r\n" + name + ": ");
      if (at == std::string::npos) return std::string();
      const auto start = at + name.size() + 4;
      return head.substr(start, head.find("\r\n", start) - start);
    };
    std::string body = in.substr(headEnd + 4);
    const std::size_t length =
        field("Content-Length").empty() ? 0 : std::stoul(field("Content-Length"));
    while (body.size() < length) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      body.append(buf, static_cast<std::size_t>(n));
    }
    const bool quit = head.starts_with("POST /api/quit ");
    const Reply r = quit ? quitReply : Reply{200, page};
    const std::string out =
        "HTTP/1.1 " + std::to_string(r.status) +
        " X\r\nConnection: close\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n\r\n" +
        r.body;
    testing::sendAll(fd, out);
    if (quit) {
      quitToken = field("X-Token");
      quitBody = body;
      quitType = field("Content-Type");
      ++quits;
    }
    return quit;
  }
};

std::string page(const std::string& version, const std::string& token) {
  std::string p = "<html><script>";
  if (!token.empty()) p += "var TOKEN = \"" + token + "\";";
  p += "</script>";
  if (!version.empty()) p += "<p>גרסה " + version + " · </p>";
  return p + "</html>";
}

struct SingleInstance : ::testing::Test {
  TempDir home;
  fs::path bin = home.path() / "bin";

  void SetUp() override {
    ASSERT_FALSE(testing::portTaken()) << "something else holds 127.0.0.1:47822";
    fs::create_directories(bin);
    // A browser that records its arguments.
    writeFile(bin / "browser", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" +
                                   (home.path() / "browser.log").string() + "\"\n");
    fs::permissions(bin / "browser", fs::perms(0755));
  }
  void TearDown() override { testing::waitForPort(false, 5s); }

  std::map<std::string, std::string> env(const fs::path& h) {
    return {{"HOME", h.string()},   {"XDG_CONFIG_HOME", ""},
            {"XDG_CACHE_HOME", ""}, {"PATH", "/usr/bin:/bin"},
            {"DISPLAY", ""},        {"KORVALEN_BROWSER", (bin / "browser").string()}};
  }
  std::string browserLog() { return readFile(home.path() / "browser.log"); }
};

TEST_F(SingleInstance, SecondStartOfTheSameVersionOpensTheRunningCopysWindow) {
  TempDir firstHome;
  Process first({KORVALEN_BINARY, "--background"}, env(firstHome.path()));
  ASSERT_TRUE(testing::waitForPort(true, 5s));
  Process second({KORVALEN_BINARY}, env(home.path()));
  EXPECT_EQ(second.wait(10s), std::optional<int>(0));
  // The window's browser is started detached: wait for it to have written its arguments.
  EXPECT_TRUE(testing::waitUntil([&] {
    return browserLog().find("--app=http://127.0.0.1:47822/\n") != std::string::npos;
  })) << browserLog();
  EXPECT_FALSE(first.wait(0ms).has_value()) << "the running copy goes on";
  EXPECT_EQ(testing::http("GET", "/").status, 200);
}

TEST_F(SingleInstance, AnotherVersionIsAskedToQuitAndTheNewCopyTakesOver) {
  // The autostart entry existed: after taking over it points at the installed new copy.
  writeFile(home.path() / ".config/autostart/korvalen.desktop", "[Desktop Entry]\nExec=old\n");
  auto standIn = std::make_unique<StandIn>(page("0.9.0", "00ff00ff"));
  Process fresh({KORVALEN_BINARY, "--background"}, env(home.path()));
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (standIn->quits == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(standIn->quits, 1);
  EXPECT_EQ(standIn->quitToken, "00ff00ff");
  EXPECT_EQ(standIn->quitBody, "{}");
  EXPECT_EQ(standIn->quitType, "application/json");
  standIn.reset();  // the old copy has ended
  // The new copy takes the port and becomes the running one.
  bool serving = false;
  for (int i = 0; i < 100 && !serving; ++i) {
    serving = testing::http("GET", "/").body.find("גרסה 1.0.0") != std::string::npos;
    if (!serving) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(serving);
  EXPECT_FALSE(fresh.wait(0ms).has_value());
  const std::string entry = readFile(home.path() / ".config/autostart/korvalen.desktop");
  EXPECT_NE(entry.find("Exec=\"" + (home.path() / ".cache/Korvalen/korvalen").string() +
                       "\" --background"),
            std::string::npos)
      << entry;
  EXPECT_TRUE(fs::exists(home.path() / ".cache/Korvalen/korvalen"));
}

TEST_F(SingleInstance, AForeignProgramOnThePortIsLeftAlone) {
  StandIn foreign("<html>something else entirely, גרסה 2.0.0</html>");
  Process fresh({KORVALEN_BINARY, "--background"}, env(home.path()));
  EXPECT_EQ(fresh.wait(10s), std::optional<int>(0));
  EXPECT_EQ(foreign.quits, 0);
}

TEST_F(SingleInstance, PageWithoutVersionButWithTokenIsAskedToQuit) {
  StandIn other(page("", "abcdef"));
  other.quitEndsIt = false;
  EXPECT_TRUE(web::replaceRunning());
  EXPECT_EQ(other.quits, 1);
}

TEST_F(SingleInstance, SameVersionIsNotAskedAndARefusalIsFalse) {
  {
    StandIn same(page("1.0.0", "abcdef"));
    EXPECT_FALSE(web::replaceRunning());
    EXPECT_EQ(same.quits, 0);
  }
  testing::waitForPort(false, 5s);
  StandIn refusing(page("0.9.0", "abcdef"), {403, "forbidden\n"});
  refusing.quitEndsIt = false;
  EXPECT_FALSE(web::replaceRunning());
  EXPECT_EQ(refusing.quits, 1);
}

TEST_F(SingleInstance, APageIsReadOnlyUpToFourMebibytes) {
  const std::string filler(4 * 1024 * 1024, 'x');
  StandIn big("<html>" + filler + page("0.9.0", "abcdef"));
  big.quitEndsIt = false;
  EXPECT_FALSE(web::replaceRunning()) << "the token lies beyond the limit";
  EXPECT_EQ(big.quits, 0);
}

TEST_F(SingleInstance, AListenerThatNeverAnswersGivesFalse) {
  const int fd = testing::listenOnPort();  // connections wait in the backlog, never answered
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(web::replaceRunning());
  close(fd);
}

TEST(SingleInstancePatterns, FindTheFirstWellFormedMatch) {
  EXPECT_EQ(web::findVersion("גרסה 1.0 גרסה 12.3.45x"), "12.3.45");
  EXPECT_EQ(web::findVersion("גרסה a.b.c"), std::nullopt);
  EXPECT_EQ(web::findToken("var TOKEN = \"\"; var TOKEN = \"ab12\""), "ab12");
  EXPECT_EQ(web::findToken("var TOKEN = \"AB12\""), std::nullopt);
  EXPECT_EQ(web::findToken(std::string(5000000, '1')), std::nullopt);
}

}  // namespace
}  // namespace korvalen
