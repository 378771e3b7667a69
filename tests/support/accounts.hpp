#pragma once
// Two temporary real accounts of this computer, each running programs of its own, for the tests
// of what one account's copy gives another. Needs root (to make the accounts); skipped without.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/fake_platform.hpp"
#include "support/process.hpp"
#include "support/wait_until.hpp"

namespace korvalen::testing {

struct Account {
  std::string name;
  std::filesystem::path home;
  uid_t uid = 0;
  gid_t gid = 0;

  std::vector<std::string> as() const {
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
            "--clear-groups", "--"};
  }
};

struct Reply {
  int status = 0;
  std::string cacheControl;  // the reply's Cache-Control header
  std::string body;
};

// Where a client connects from: an address of the loopback net and a port (0: any).
struct Source {
  std::string address = "127.0.0.1";
  int port = 0;
};

// One request from a process of the given account (python's own HTTP client).
inline Reply requestAs(const Account& a, int port, const std::string& method,
                       const std::string& target, const std::string& token = "",
                       const Source& from = {}) {
  const std::filesystem::path script = a.home / "client.py";
  writeFile(script,
            "import http.client, sys\n"
            "c = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]), timeout=10,\n"
            "                               source_address=(sys.argv[5], int(sys.argv[6])))\n"
            "h = {'Host': '127.0.0.1:' + sys.argv[1]}\n"
            "if sys.argv[4]: h['X-Token'] = sys.argv[4]\n"
            "c.request(sys.argv[2], sys.argv[3], body=b'{}' if sys.argv[2] == 'POST' else None, "
            "headers=h)\n"
            "r = c.getresponse()\n"
            "sys.stdout.write(str(r.status) + '\\n' + (r.getheader('Cache-Control') or '') + "
            "'\\n' + r.read().decode())\n");
  std::string command;
  for (const auto& part : a.as()) command += part + " ";
  command += "/usr/bin/python3 " + script.string() + " " + std::to_string(port) + " " + method +
             " '" + target + "' '" + token + "' " + from.address + " " + std::to_string(from.port) +
             " 2>/dev/null";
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
  const auto nl2 = text.find('\n', nl + 1);
  if (nl2 == std::string::npos) return r;
  r.status = std::atoi(text.substr(0, nl).c_str());
  r.cacheControl = text.substr(nl + 1, nl2 - nl - 1);
  r.body = text.substr(nl2 + 1);
  return r;
}

inline std::string tokenOf(const std::string& page) {
  std::smatch m;
  return std::regex_search(page, m, std::regex("var TOKEN = \"([0-9a-f]+)\"")) ? m[1].str() : "";
}

struct TwoAccounts : ::testing::Test {
  TempDir root;
  Account a, b;
  std::vector<std::unique_ptr<Process>> programs;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make two temporary accounts";
    ASSERT_FALSE(portTaken()) << "something else holds 127.0.0.1:47822";
    std::filesystem::permissions(root.path(), std::filesystem::perms(0755));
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
      std::filesystem::create_directories(acct->home);
      ASSERT_EQ(chown(acct->home.c_str(), acct->uid, acct->gid), 0);
    }
  }
  void TearDown() override {
    programs.clear();
    for (auto* acct : {&a, &b})
      if (!acct->name.empty()) std::system(("userdel " + acct->name + " >/dev/null 2>&1").c_str());
  }

  // The account's settings with one stored date, and its copy of the program serving them on
  // 47822; the settings file's path.
  std::filesystem::path startWithADate(const Account& acct) {
    const auto settings = acct.home / ".config" / "Korvalen" / "settings.json";
    std::filesystem::create_directories(settings.parent_path());
    writeFile(settings,
              R"({"accepted":true,"people":[{"id":"0123456789abcdef","name":"דנה",)"
              R"("kind":"yahrzeit","day":3,"month":5,"year":5770}],"days":[7,1,0],"hour":9})");
    std::system(("chown -R " + acct.name + " " + (acct.home / ".config").string()).c_str());
    run(acct, {KORVALEN_BINARY, "--background"});
    EXPECT_TRUE(waitUntil([&] { return requestAs(acct, 47822, "GET", "/").status == 200; }));
    return settings;
  }

  // Starts a program as the account, in its own home, without a browser unless env names one.
  Process& run(const Account& acct, std::vector<std::string> argv,
               std::map<std::string, std::string> env = {}) {
    auto full = acct.as();
    full.insert(full.end(), argv.begin(), argv.end());
    std::map<std::string, std::string> all{{"HOME", acct.home.string()},
                                           {"XDG_CONFIG_HOME", ""},
                                           {"XDG_CACHE_HOME", ""},
                                           {"PATH", "/usr/bin:/bin"},
                                           {"DISPLAY", ""},
                                           {"KORVALEN_BROWSER", ""}};
    for (auto& [k, v] : env) all[k] = v;
    programs.push_back(std::make_unique<Process>(full, all));
    return *programs.back();
  }
};

}  // namespace korvalen::testing
