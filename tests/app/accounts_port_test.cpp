// Two accounts of one computer, each with its own copy of the real program: each copy serves its
// own account alone, the second account's copy takes the next port, and a second version of that
// account still takes over its own copy there; the other account's borrowed ports, TIME_WAIT
// entries and crowds get nothing. Needs root (to make the two accounts).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "support/accounts.hpp"
#include "support/crowd.hpp"
#include "support/wait_until.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::readFile;
using testing::requestAs;
using testing::tokenOf;
using testing::TwoAccounts;
using testing::writeFile;
namespace fs = std::filesystem;

TEST_F(TwoAccounts, EachAccountHasItsOwnCopyAndReachesNoOtherAccountsDates) {
  // The first account's copy, with one stored date.
  const fs::path settingsA = startWithADate(a);
  const std::string before = readFile(settingsA);

  // The second account: an older version of its own program already holds 47823.
  const fs::path standIn = b.home / "old.py";
  const fs::path quitMark = b.home / "quit";
  writeFile(standIn,
            "import http.server, sys, threading, os\n"
            "page = '<html><script>var TOKEN = \"00ff00ff\";</script><p>גרסה 0.9.0</p></html>'"
            ".encode()\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def send(self, code, body):\n"
            "        self.send_response(code); self.send_header('Content-Length', str(len(body)))\n"
            "        self.end_headers(); self.wfile.write(body)\n"
            "    def do_GET(self): self.send(200, page)\n"
            "    def do_POST(self):\n"
            "        self.rfile.read(int(self.headers.get('Content-Length') or 0))\n"
            "        ok = self.path == '/api/quit' and self.headers.get('X-Token') == '00ff00ff'\n"
            "        self.send(200 if ok else 403, b'true\\n')\n"
            "        if ok:\n"
            "            open(sys.argv[2], 'w').write('quit')\n"
            "            threading.Timer(0.3, lambda: os._exit(0)).start()\n"
            "    def log_message(self, *a): pass\n"
            "http.server.HTTPServer.allow_reuse_address = True\n"
            "http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), H).serve_forever()\n");
  run(b, {"/usr/bin/python3", standIn.string(), "47823", quitMark.string()});
  ASSERT_TRUE(testing::waitUntil([&] { return requestAs(b, 47823, "GET", "/").status == 200; }));

  // The second account starts the program: it leaves 47822 alone, replaces its own old copy on
  // 47823, and serves there.
  run(b, {KORVALEN_BINARY, "--background"});
  ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(quitMark); }))
      << "the old copy of the same account was not asked to quit";
  ASSERT_TRUE(testing::waitUntil([&] {
    return requestAs(b, 47823, "GET", "/").body.find("גרסה 1.0.0") != std::string::npos;
  }));

  // Each copy answers its own account.
  const std::string tokenA = tokenOf(requestAs(a, 47822, "GET", "/").body);
  const std::string tokenB = tokenOf(requestAs(b, 47823, "GET", "/").body);
  ASSERT_FALSE(tokenA.empty());
  ASSERT_FALSE(tokenB.empty());
  const auto stateA = requestAs(a, 47822, "POST", "/api/state", tokenA);
  EXPECT_EQ(stateA.status, 200);
  EXPECT_NE(stateA.body.find("דנה"), std::string::npos);
  EXPECT_EQ(requestAs(b, 47823, "POST", "/api/state", tokenB).status, 200);

  // The other account reaches nothing of the first, with or without the right token.
  const std::vector<std::string> paths = {
      "/",           "/alert",         "/print?k=" + tokenA + "&y=5786&kinds=yahrzeit",
      "/api/state",  "/api/convert",   "/api/person",
      "/api/delete", "/api/settings",  "/api/accept",
      "/api/test",   "/api/alert",     "/api/docx",
      "/api/pdf",    "/api/export",    "/api/import",
      "/api/open",   "/api/uninstall", "/api/quit"};
  for (const auto& path : paths) {
    for (const std::string& token : {std::string(), tokenA}) {
      const auto r = requestAs(b, 47822, path.starts_with("/api/") ? "POST" : "GET", path, token);
      EXPECT_EQ(r.status, 403) << path << (token.empty() ? "" : " with the token");
      EXPECT_EQ(r.body, "forbidden\n") << path;
    }
  }
  // Root is another account too.
  EXPECT_EQ(testing::http("GET", "/").status, 403);
  EXPECT_EQ(requestAs(a, 47823, "GET", "/").status, 403);

  // Still running, and the first account's dates untouched.
  EXPECT_EQ(requestAs(a, 47822, "GET", "/alert").status, 200);
  EXPECT_EQ(readFile(settingsA), before);
}

// The other account reads the port of one of the owner's open connections (as anyone can, from
// /proc/net/tcp) and connects with that same port from 127.0.0.2: the connection's whole
// address, not its port, names its account.
TEST_F(TwoAccounts, AnOwnersPortBorrowedFromAnotherAddressGetsNothing) {
  const fs::path settingsA = startWithADate(a);
  const std::string before = readFile(settingsA);
  const std::string token = tokenOf(requestAs(a, 47822, "GET", "/").body);
  ASSERT_FALSE(token.empty());

  // The owner's connection, kept open and in use (as a browser keeps its own).
  const fs::path held = a.home / "held.py";
  const fs::path portFile = a.home / "port";
  writeFile(held,
            "import http.client, sys, time\n"
            "c = http.client.HTTPConnection('127.0.0.1', 47822, timeout=10)\n"
            "c.connect()\n"
            "open(sys.argv[1] + '.new', 'w').write(str(c.sock.getsockname()[1]))\n"
            "__import__('os').rename(sys.argv[1] + '.new', sys.argv[1])\n"
            "while True:\n"
            "    c.request('GET', '/alert', headers={'Host': '127.0.0.1:47822'})\n"
            "    c.getresponse().read()\n"
            "    time.sleep(0.5)\n");
  run(a, {"/usr/bin/python3", held.string(), portFile.string()});
  ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(portFile); }));
  const int borrowed = std::atoi(readFile(portFile).c_str());
  ASSERT_GT(borrowed, 0);

  const std::vector<std::pair<std::string, std::string>> asks = {
      {"GET", "/"}, {"POST", "/api/state"}, {"POST", "/api/delete"}};
  for (const auto& [method, path] : asks) {
    const auto r = requestAs(b, 47822, method, path, token, {"127.0.0.2", borrowed});
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_EQ(r.body, "forbidden\n") << path;
  }
  // The owner from another loopback address is still the owner.
  EXPECT_EQ(requestAs(a, 47822, "POST", "/api/state", token, {"127.0.0.2", 0}).status, 200);
  EXPECT_EQ(readFile(settingsA), before);
}

// A copy run as root: the other account connects and closes first, so that its end of the
// connection waits in TIME_WAIT, where the kernel names no account but root; then it connects
// again with that port from 127.0.0.2. Only an established connection names its account.
TEST_F(TwoAccounts, AnotherAccountsTimeWaitEntryDoesNotPassForRoot) {
  const fs::path rootHome = root.path() / "root";
  fs::create_directories(rootHome);
  programs.push_back(std::make_unique<Process>(
      std::vector<std::string>{KORVALEN_BINARY, "--background"},
      std::map<std::string, std::string>{{"HOME", rootHome.string()},
                                         {"XDG_CONFIG_HOME", ""},
                                         {"XDG_CACHE_HOME", ""},
                                         {"PATH", "/usr/bin:/bin"},
                                         {"DISPLAY", ""},
                                         {"KORVALEN_BROWSER", ""}}));
  ASSERT_TRUE(testing::waitUntil([] { return testing::http("GET", "/").status == 200; }));
  const std::string token = tokenOf(testing::http("GET", "/").body);
  ASSERT_FALSE(token.empty());

  // Connect and end the sending side at once, read to the end and close, until the kernel lists
  // this end in TIME_WAIT (state 06); the server, which answers another account at once, may
  // close first now and then.
  const fs::path closer = b.home / "closer.py";
  writeFile(closer,
            "import socket\n"
            "found = []\n"
            "for _ in range(400):\n"
            "    s = socket.create_connection(('127.0.0.1', 47822))\n"
            "    port = s.getsockname()[1]\n"
            "    s.shutdown(socket.SHUT_WR)\n"
            "    while s.recv(4096): pass\n"
            "    s.close()\n"
            "    entry = ['0100007F:%04X' % port, '0100007F:BACE', '06']\n"
            "    if any(l.split()[1:4] == entry for l in open('/proc/net/tcp')):\n"
            "        found.append(port)\n"
            "        if len(found) == 2: break\n"
            "print(*found)\n");
  std::string command;
  for (const auto& part : b.as()) command += part + " ";
  command += "/usr/bin/python3 " + closer.string();
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char line[64] = {};
  const bool got = fgets(line, sizeof line, out) != nullptr;
  pclose(out);
  ASSERT_TRUE(got) << "no TIME_WAIT entry of the other account's came about";
  // One port for each request: the first is refused and closed by the server, whose own side of
  // that exact connection then lingers and could refuse a second connect with the same ends.
  int ports[2] = {};
  ASSERT_EQ(std::sscanf(line, "%d %d", &ports[0], &ports[1]), 2)
      << "two TIME_WAIT entries of the other account's did not come about";

  int at = 0;
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/"}, {"POST", "/api/state"}}) {
    const auto r = requestAs(b, 47822, method, path, token, {"127.0.0.2", ports[at++]});
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_EQ(r.body, "forbidden\n") << path;
  }
  // Root itself, from 127.0.0.2 as well, is served.
  EXPECT_EQ(testing::http("GET", "/").status, 200);
}

// Another account's crowd of 2,000 connections, of each kind, never pushes the owner's page loads
// out: each is refused as soon as it is accepted, and the owner's 20 page loads in a row all come
// within 3 s.
TEST_F(TwoAccounts, AnotherAccountsCrowdNeverPushesTheOwnersPagesOut) {
  testing::raiseFileLimit(16384);
  run(a, {KORVALEN_BINARY, "--background"});
  ASSERT_TRUE(testing::waitUntil([&] { return requestAs(a, 47822, "GET", "/").status == 200; }));
  const pid_t program = programs.back()->pid();
  const std::vector<std::pair<std::string, testing::CrowdMix>> mixes = {
      {"idle", {.idle = 2000}}, {"one byte", {.oneByte = 2000}}, {"trickling", {.trickling = 2000}}};
  for (const auto& [name, mix] : mixes) {
    testing::Crowd crowd(mix, testing::Identity{b.uid, b.gid});
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.opened() >= 2000; })) << name;
    const auto pages = testing::timedPagesAs({a.uid, a.gid}, 20, 3000ms);
    int ok = 0;
    std::chrono::steady_clock::duration slowest{};
    for (const auto& t : pages) {
      if (t) slowest = std::max(slowest, *t);
      ok += t.has_value();
    }
    EXPECT_EQ(ok, 20) << name << ": page loads within 3 s";
    // Open files of the program: its connections stay within their bound of 128, whatever the
    // crowd (the rest are its own files and pipes).
    const auto files = std::distance(fs::directory_iterator("/proc/" + std::to_string(program) + "/fd"),
                                     fs::directory_iterator{});
    EXPECT_LE(files, 128 + 32) << name;
    // Each of the crowd's connections is closed at once, so it keeps connecting again.
    EXPECT_TRUE(testing::waitUntil([&] { return crowd.reopened() >= 1000; }))
        << name << ": the crowd was not turned away (" << crowd.reopened() << " made again)";
    std::cout << name << ": " << ok << " of 20 page loads, slowest "
              << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
              << " ms; crowd connections made " << crowd.opened() << ", program files " << files
              << "\n";
  }
}

}  // namespace
}  // namespace korvalen
