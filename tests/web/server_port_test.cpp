// The real program through a real socket: a few guard rows, and that it keeps answering while
// idle connections stay open and a slow client trickles its headers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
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

std::string chunked(const std::string& body) {
  std::ostringstream out;
  out << std::hex << body.size() << "\r\n" << body << "\r\n0\r\n\r\n";
  return out.str();
}

// A convert body whose JSON value ends exactly at byte `size` (spaces before the brace).
std::string convertBody(std::size_t size) {
  const std::string value = R"({"greg":"2025-03-13","sunset":true)";
  return value + std::string(size - value.size() - 1, ' ') + "}";
}

struct RawCase {
  const char* name;
  std::function<std::string(const std::string& token)> request;
  int status;
  std::string bodyStart;
};

TEST_F(RunningProgram, EveryRequestIsAnsweredByTheHandlerAtTheEdges) {
  const std::string H = "Host: 127.0.0.1:47822\r\n";
  const auto tok = [](const std::string& t) { return "X-Token: " + t + "\r\n"; };
  const auto withHeaderOf = [&](std::size_t total) {
    // Request line and fields padded so that the whole head is `total` bytes.
    const std::string line = "GET / HTTP/1.1\r\n" + H + "X-Pad: ";
    return line + std::string(total - line.size() - 4, 'p') + "\r\n\r\n";
  };
  const std::vector<RawCase> cases = {
      {"POST without Content-Length is an empty body",
       [&](auto& t) { return "POST /api/state HTTP/1.1\r\n" + H + tok(t) + "\r\n"; }, 200,
       "{\"accepted\":"},
      {"foreign Host without Content-Length",
       [&](auto& t) {
         return "POST /api/state HTTP/1.1\r\nHost: evil.example\r\n" + tok(t) + "\r\n";
       },
       403, "forbidden\n"},
      {"TRACE on a call",
       [&](auto& t) { return "TRACE /api/state HTTP/1.1\r\n" + H + tok(t) + "\r\n"; }, 405,
       "method\n"},
      {"lower-case post",
       [&](auto& t) { return "post /api/state HTTP/1.1\r\n" + H + tok(t) + "\r\n"; }, 405,
       "method\n"},
      {"odd method without the token",
       [&](auto&) { return "PROPFIND /api/state HTTP/1.1\r\n" + H + "\r\n"; }, 403, "forbidden\n"},
      {"PROPFIND on the main page", [&](auto&) { return "PROPFIND / HTTP/1.1\r\n" + H + "\r\n"; },
       200, "<!DOCTYPE html>"},
      {"head of exactly 16 KiB", [&](auto&) { return withHeaderOf(16384); }, 200,
       "<!DOCTYPE html>"},
      {"head one byte over", [&](auto&) { return withHeaderOf(16385); }, 431, ""},
      {"body value ends at the limit",
       [&](auto& t) {
         const auto b = convertBody(1024);
         return "POST /api/convert HTTP/1.1\r\n" + H + tok(t) +
                "Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
       },
       200, "{\"day\":14"},
      {"body value ends one byte past the limit",
       [&](auto& t) {
         const auto b = convertBody(1025);
         return "POST /api/convert HTTP/1.1\r\n" + H + tok(t) +
                "Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
       },
       400, "הנתונים לא תקינים\n"},
      {"chunked body at the limit",
       [&](auto& t) {
         return "POST /api/convert HTTP/1.1\r\n" + H + tok(t) +
                "Transfer-Encoding: chunked\r\n\r\n" + chunked(convertBody(1024));
       },
       200, "{\"day\":14"},
      {"chunked body one byte past",
       [&](auto& t) {
         return "POST /api/convert HTTP/1.1\r\n" + H + tok(t) +
                "Transfer-Encoding: chunked\r\n\r\n" + chunked(convertBody(1025));
       },
       400, "הנתונים לא תקינים\n"},
      {"a gzip body is not unpacked",
       [&](auto& t) {
         const std::string b = "\x1f\x8b\x08\x00\x00\x00\x00\x00";
         return "POST /api/convert HTTP/1.1\r\n" + H + tok(t) +
                "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(b.size()) +
                "\r\n\r\n" + b;
       },
       400, "הנתונים לא תקינים\n"},
      {"trailing bytes past the limit are not read",
       [&](auto& t) {
         const auto b = convertBody(100) + std::string(3 << 20, 'x');
         return "POST /api/convert HTTP/1.1\r\n" + H + tok(t) +
                "Content-Length: " + std::to_string(b.size()) + "\r\n\r\n" + b;
       },
       200, "{\"day\":14"},
  };
  for (const auto& c : cases) {
    const int fd = testing::connectPort();
    ASSERT_GE(fd, 0);
    // Nothing may wait for a time-out: the answer comes at once or the case fails.
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string raw = c.request(token);
    const auto reply = testing::exchange(fd, raw);
    close(fd);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.substr(0, 100);
    EXPECT_EQ(reply.body.substr(0, c.bodyStart.size()), c.bodyStart) << c.name;
  }
}

TEST_F(RunningProgram, AForeignHostsHugeChunkedBodyIsRefusedUnreadAndMemoryStaysFlat) {
  const long before = testing::procStatus(program->pid(), "VmHWM");
  ASSERT_GT(before, 0);
  for (const auto& [host, path] :
       {std::pair{"evil.example", "/api/import"}, std::pair{"127.0.0.1:47822", "/api/import"}}) {
    const int fd = testing::connectPort();
    ASSERT_GE(fd, 0);
    const std::string head = std::string("POST ") + path + " HTTP/1.1\r\nHost: " + host +
                             "\r\nX-Token: " + token + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    ASSERT_GT(send(fd, head.data(), head.size(), MSG_NOSIGNAL), 0);
    // 64 MiB in chunks of 64 KiB, sent while the answer is awaited.
    std::thread sender([fd] {
      const std::string piece = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
      for (int i = 0; i < 1024; ++i)
        if (send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0) return;
      send(fd, "0\r\n\r\n", 5, MSG_NOSIGNAL);
    });
    const auto reply = testing::readReply(fd);
    shutdown(fd, SHUT_RDWR);
    sender.join();
    close(fd);
    if (std::string(host) == "evil.example") {
      EXPECT_EQ(reply.status, 403);
    } else {
      // Read up to the route's limit only: the unfinished value is invalid data.
      EXPECT_EQ(reply.status, 400);
    }
  }
  const long after = testing::procStatus(program->pid(), "VmHWM");
  EXPECT_LT(after - before, 16 * 1024)
      << "peak memory grew from " << before << " to " << after << " kB";
  EXPECT_EQ(http("GET", "/").status, 200);
}

}  // namespace
}  // namespace korvalen
