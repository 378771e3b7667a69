// The real program through a real socket: a few guard rows, and that it keeps answering while
// idle connections stay open and a slow client trickles its headers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "support/fake_platform.hpp"
#include "support/process.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::http;
using testing::Process;
using testing::TempDir;

struct RunningProgram : ::testing::Test {
  TempDir home;
  std::unique_ptr<Process> program;
  std::string token;

  void SetUp() override {
    ASSERT_FALSE(testing::portTaken()) << "something else holds 127.0.0.1:47822";
    program =
        std::make_unique<Process>(std::vector<std::string>{KORVALEN_BINARY, "--background"},
                                  std::map<std::string, std::string>{{"HOME", home.path().string()},
                                                                     {"XDG_CONFIG_HOME", ""},
                                                                     {"XDG_CACHE_HOME", ""},
                                                                     {"PATH", "/nonexistent"},
                                                                     {"KORVALEN_BROWSER", ""}});
    ASSERT_TRUE(testing::waitForPort(true, 5s));
    const auto page = http("GET", "/");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.body, m, std::regex("var TOKEN = \"([0-9a-f]+)\"")));
    token = m[1];
  }
  void TearDown() override {
    program.reset();
    testing::waitForPort(false, 5s);
  }
};

TEST_F(RunningProgram, GuardRowsThroughTheSocket) {
  EXPECT_EQ(http("GET", "/", "", {}, "localhost:47822").status, 403);
  EXPECT_EQ(http("POST", "/api/state").status, 403);
  EXPECT_EQ(http("GET", "/api/state", "", {{"X-Token", token}}).status, 405);
  EXPECT_EQ(http("GET", "/nothing").status, 404);
  const auto state = http("POST", "/api/state", "", {{"X-Token", token}});
  EXPECT_EQ(state.status, 200);
  EXPECT_EQ(state.body.substr(0, 12), "{\"accepted\":");
  const auto conv = http("POST", "/api/convert", R"({"greg":"2025-03-13","sunset":true})",
                         {{"X-Token", token}, {"Content-Type", "application/json"}});
  EXPECT_EQ(conv.status, 200);
  EXPECT_NE(conv.body.find("\"day\":14"), std::string::npos) << conv.body;
  const auto bad = http("POST", "/api/person", "{", {{"X-Token", token}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, "הנתונים לא תקינים\n");
}

TEST_F(RunningProgram, KeepsAnsweringWhileIdleConnectionsAndASlowClientHangOn) {
  std::vector<int> idle;
  for (int i = 0; i < 64; ++i) {
    const int fd = testing::connectPort();
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  // Idle keep-alive connections that already made one request, like a browser's.
  for (int i = 0; i < 8; ++i) {
    const std::string req = "GET / HTTP/1.1\r\nHost: 127.0.0.1:47822\r\n\r\n";
    ASSERT_GT(send(idle[i], req.data(), req.size(), MSG_NOSIGNAL), 0);
  }
  const int slow = testing::connectPort();
  ASSERT_GE(slow, 0);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string req = "POST /api/state HTTP/1.1\r\nHost: 127.0.0.1:47822\r\n";
    for (std::size_t i = 0; i < req.size() && !stop; ++i) {
      send(slow, &req[i], 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(100ms);
    }
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(http("POST", "/api/state", "", {{"X-Token", token}}).status, 200) << "request " << i;
  }
  stop = true;
  trickle.join();
  for (int fd : idle) close(fd);
  close(slow);
}

}  // namespace
}  // namespace korvalen
