// One running copy per user: two real processes, and stand-ins on the port that answer like
// another version, like a foreign program, with a huge page, or not at all.
#include "web/single_instance.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "support/fake_platform.hpp"
#include "support/process.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

// Like the program's own listener: a restart is not held up by connections still closing.
void reuseAddress(httplib::Server& server) {
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

// A stand-in on the port, serving a fixed main page and counting quit calls.
struct StandIn {
  httplib::Server server;
  std::thread thread;
  std::atomic<int> quits{0};
  std::string quitToken, quitBody, quitType;
  bool quitEndsIt = true;

  explicit StandIn(std::string page) {
    server.Get("/", [page](const httplib::Request&, httplib::Response& res) {
      res.set_content(page, "text/html; charset=utf-8");
    });
    server.Post("/api/quit", [this](const httplib::Request& req, httplib::Response& res) {
      ++quits;
      quitToken = req.get_header_value("X-Token");
      quitBody = req.body;
      quitType = req.get_header_value("Content-Type");
      res.set_content("true\n", "application/json");
      if (quitEndsIt) {
        std::thread([this] {
          std::this_thread::sleep_for(300ms);
          server.stop();
        }).detach();
      }
    });
    reuseAddress(server);
    EXPECT_TRUE(server.bind_to_port("127.0.0.1", 47822));
    thread = std::thread([this] { server.listen_after_bind(); });
    EXPECT_TRUE(testing::waitForPort(true, 5s));
  }
  ~StandIn() {
    server.stop();
    thread.join();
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
  EXPECT_NE(browserLog().find("--app=http://127.0.0.1:47822/\n"), std::string::npos);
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
  httplib::Server refusing;
  refusing.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(page("0.9.0", "abcdef"), "text/html");
  });
  refusing.Post("/api/quit", [](const httplib::Request&, httplib::Response& res) {
    res.status = 403;
    res.set_content("forbidden\n", "text/plain");
  });
  reuseAddress(refusing);
  ASSERT_TRUE(refusing.bind_to_port("127.0.0.1", 47822));
  std::thread t([&] { refusing.listen_after_bind(); });
  testing::waitForPort(true, 5s);
  EXPECT_FALSE(web::replaceRunning());
  refusing.stop();
  t.join();
}

TEST_F(SingleInstance, APageIsReadOnlyUpToFourMebibytes) {
  const std::string filler(4 * 1024 * 1024, 'x');
  StandIn big("<html>" + filler + page("0.9.0", "abcdef"));
  big.quitEndsIt = false;
  EXPECT_FALSE(web::replaceRunning()) << "the token lies beyond the limit";
  EXPECT_EQ(big.quits, 0);
}

TEST_F(SingleInstance, AListenerThatNeverAnswersGivesFalse) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(47822);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 16), 0);  // connections wait in the backlog and are never answered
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
