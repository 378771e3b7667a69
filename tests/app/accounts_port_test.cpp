// Two accounts of one computer, each with its own copy of the real program: each copy serves its
// own account alone, the second account's copy takes the next port, and a second version of that
// account still takes over its own copy there. Needs root (to make the two accounts).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>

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

struct Account {
  std::string name;
  fs::path home;
  uid_t uid = 0;
  gid_t gid = 0;

  std::vector<std::string> as() const {
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
            "--clear-groups", "--"};
  }
};

struct Reply {
  int status = 0;
  std::string body;
};

// One request from a process of the given account (python's own HTTP client).
Reply requestAs(const Account& a, int port, const std::string& method, const std::string& target,
                const std::string& token = "") {
  const fs::path script = a.home / "client.py";
  writeFile(script,
            "import http.client, sys\n"
            "c = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]), timeout=10)\n"
            "h = {'Host': '127.0.0.1:47822' if sys.argv[1] == '47822' else '127.0.0.1:' + "
            "sys.argv[1]}\n"
            "if sys.argv[4]: h['X-Token'] = sys.argv[4]\n"
            "c.request(sys.argv[2], sys.argv[3], body=b'{}' if sys.argv[2] == 'POST' else None, "
            "headers=h)\n"
            "r = c.getresponse()\n"
            "sys.stdout.write(str(r.status) + '\\n' + r.read().decode())\n");
  std::string command;
  for (const auto& part : a.as()) command += part + " ";
  command += "/usr/bin/python3 " + script.string() + " " + std::to_string(port) + " " + method +
             " '" + target + "' '" + token + "'";
  Reply r;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return r;
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
  pclose(out);
  const auto nl = text.find('\n');
  if (nl == std::string::npos) return r;
  r.status = std::atoi(text.substr(0, nl).c_str());
  r.body = text.substr(nl + 1);
  return r;
}

std::string tokenOf(const std::string& page) {
  std::smatch m;
  return std::regex_search(page, m, std::regex("var TOKEN = \"([0-9a-f]+)\"")) ? m[1].str() : "";
}

struct TwoAccounts : ::testing::Test {
  TempDir root;
  Account a, b;
  std::vector<std::unique_ptr<Process>> programs;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make two temporary accounts";
    ASSERT_FALSE(testing::portTaken()) << "something else holds 127.0.0.1:47822";
    fs::permissions(root.path(), fs::perms(0755));
    const std::string stem = "kvt" + std::to_string(getpid() % 100000);
    for (auto* acct : {&a, &b}) {
      acct->name = stem + (acct == &a ? "a" : "b");
      acct->home = root.path() / acct->name;
      std::system(("userdel " + acct->name + " >/dev/null 2>&1").c_str());
      ASSERT_EQ(
          std::system(
              ("useradd -M -s /bin/false -d " + acct->home.string() + " " + acct->name).c_str()),
          0);
      const passwd* pw = getpwnam(acct->name.c_str());
      ASSERT_NE(pw, nullptr);
      acct->uid = pw->pw_uid;
      acct->gid = pw->pw_gid;
      fs::create_directories(acct->home);
      ASSERT_EQ(chown(acct->home.c_str(), acct->uid, acct->gid), 0);
    }
  }
  void TearDown() override {
    programs.clear();
    for (auto* acct : {&a, &b})
      if (!acct->name.empty()) std::system(("userdel " + acct->name + " >/dev/null 2>&1").c_str());
  }

  Process& run(const Account& acct, std::vector<std::string> argv) {
    auto full = acct.as();
    full.insert(full.end(), argv.begin(), argv.end());
    programs.push_back(std::make_unique<Process>(
        full, std::map<std::string, std::string>{{"HOME", acct.home.string()},
                                                 {"XDG_CONFIG_HOME", ""},
                                                 {"XDG_CACHE_HOME", ""},
                                                 {"PATH", "/usr/bin:/bin"},
                                                 {"DISPLAY", ""},
                                                 {"KORVALEN_BROWSER", ""}}));
    return *programs.back();
  }
};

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
