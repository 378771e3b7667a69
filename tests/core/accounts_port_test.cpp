// Two accounts of one computer, each with its own copy of the real program: each copy serves its
// own account alone, the second account's copy takes the next port, and a second version of that
// account still takes over its own copy there. Needs root (to make the two accounts).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/accounts.hpp"
#include "support/wait_until.hpp"

namespace korvalen {
namespace {

using testing::readFile;
using testing::requestAs;
using testing::tokenOf;
using testing::TwoAccounts;
using testing::writeFile;
namespace fs = std::filesystem;

TEST_F(TwoAccounts, EachAccountHasItsOwnCopyAndReachesNoOtherAccountsDates) {
  // The first account's copy, with one stored date.
  const fs::path settingsA = a.home / ".config" / "Korvalen" / "settings.json";
  fs::create_directories(settingsA.parent_path());
  writeFile(settingsA,
            R"({"accepted":true,"people":[{"id":"0123456789abcdef","name":"דנה",)"
            R"("kind":"yahrzeit","day":3,"month":5,"year":5770}],"days":[7,1,0],"hour":9})");
  std::system(("chown -R " + a.name + " " + (a.home / ".config").string()).c_str());
  const std::string before = readFile(settingsA);
  run(a, {KORVALEN_BINARY, "--background"});
  ASSERT_TRUE(testing::waitUntil([&] { return requestAs(a, 47822, "GET", "/").status == 200; }));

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

}  // namespace
}  // namespace korvalen
