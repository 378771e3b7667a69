// Windows only to this account's own copy: with another account holding the ports of the range
// (bound without listening, or listening), the owner's window opens only at a port that the
// owner's own copy serves, at an assigned port recorded in the port file once the whole range is
// held; and the window profile keeps nothing of the sites it showed. Needs root (two accounts).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "store/port_file.hpp"
#include "support/accounts.hpp"
#include "support/wait_until.hpp"

namespace korvalen {
namespace {

using namespace std::chrono_literals;
using testing::Account;
using testing::Process;
using testing::readFile;
using testing::requestAs;
using testing::tokenOf;
using testing::writeFile;
namespace fs = std::filesystem;

struct OwnWindows : testing::TwoAccounts {
  fs::path log;  // the owner's browser writes its arguments here, one a line

  void SetUp() override {
    TwoAccounts::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    log = a.home / "browser.log";
    const fs::path browser = a.home / "browser";
    writeFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + log.string() + "\"\n");
    fs::permissions(browser, fs::perms(0755));
  }

  // The owner's copy of the program, with the recording browser.
  Process& owner(std::vector<std::string> args = {}) {
    args.insert(args.begin(), KORVALEN_BINARY);
    return run(a, args, {{"KORVALEN_BROWSER", (a.home / "browser").string()}});
  }

  // The other account holds ports: "bound" ones without listening (and without SO_REUSEADDR,
  // so that nobody else can bind them), "listen" ones with a listener that answers nothing.
  void otherHolds(const std::vector<std::pair<int, std::string>>& ports) {
    const fs::path script = b.home / "hold.py";
    const fs::path ready = b.home / ("ready" + std::to_string(programs.size()));
    writeFile(script,
              "import socket, sys, time\n"
              "held = []\n"
              "for arg in sys.argv[2:]:\n"
              "    port, mode = arg.split(':')\n"
              "    s = socket.socket()\n"
              "    if mode == 'listen':\n"
              "        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
              "    s.bind(('127.0.0.1', int(port)))\n"
              "    if mode == 'listen': s.listen(8)\n"
              "    held.append(s)\n"
              "open(sys.argv[1], 'w').write('ready')\n"
              "while True: time.sleep(60)\n");
    std::vector<std::string> argv{"/usr/bin/python3", script.string(), ready.string()};
    for (const auto& [port, mode] : ports) argv.push_back(std::to_string(port) + ":" + mode);
    run(b, argv);
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(ready); }))
        << "the other account could not take its ports";
  }

  // The pages the owner's browser was started with, in order.
  std::vector<std::string> windows() const {
    std::vector<std::string> urls;
    std::istringstream in(fs::exists(log) ? readFile(log) : "");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("--app=")) urls.push_back(line.substr(6));
    return urls;
  }
  bool windowsOpened(std::size_t n) {
    return testing::waitUntil([&] { return windows().size() >= n; });
  }

  // True when the owner's own copy serves the port: its main page, with a token, to the owner.
  bool ownersCopyOn(int port) {
    const auto r = requestAs(a, port, "GET", "/");
    return r.status == 200 && !tokenOf(r.body).empty();
  }

  fs::path portFile() const { return a.home / ".config" / "Korvalen" / "port"; }
  static std::string url(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

TEST_F(OwnWindows, AFirstPortBoundWithoutListeningIsAnotherAccountsAndGetsNoWindow) {
  ASSERT_NO_FATAL_FAILURE(otherHolds({{47822, "bound"}}));
  owner();
  ASSERT_TRUE(windowsOpened(1));
  EXPECT_EQ(windows()[0], url(47823));
  EXPECT_TRUE(ownersCopyOn(47823));
  // Every page goes out uncached.
  for (const char* page : {"/", "/alert"})
    EXPECT_EQ(requestAs(a, 47823, "GET", page).cacheControl, "no-store") << page;

  // A second start hands over to the owner's copy there and shows its window.
  EXPECT_EQ(owner().wait(20s), std::optional<int>(0));
  ASSERT_TRUE(windowsOpened(2));
  EXPECT_EQ(windows()[1], url(47823));
  EXPECT_FALSE(fs::exists(portFile())) << "a port of the range is never recorded";
}

TEST_F(OwnWindows, WithTheWholeRangeHeldTheCopyServesOnAnAssignedPortThatItsAccountFindsAgain) {
  std::vector<std::pair<int, std::string>> all{{47822, "bound"}};
  for (int p = 47823; p <= 47830; ++p) all.emplace_back(p, p % 2 ? "listen" : "bound");
  ASSERT_NO_FATAL_FAILURE(otherHolds(all));

  // The copy does not end without a word: it serves on a port the system assigns, records it
  // for the account alone, and opens its window there.
  Process& first = owner();
  ASSERT_TRUE(windowsOpened(1));
  ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(portFile()); }));
  const auto recorded = readPortFile(portFile());
  ASSERT_TRUE(recorded);
  const int assigned = *recorded;
  std::cout << "      assigned port: " << assigned << "\n";
  EXPECT_TRUE(assigned < 47822 || assigned > 47830);
  EXPECT_EQ(windows()[0], url(assigned));
  EXPECT_TRUE(ownersCopyOn(assigned));
  struct stat st{};
  ASSERT_EQ(::stat(portFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, a.uid);
  // The other account gets nothing there.
  EXPECT_EQ(requestAs(b, assigned, "GET", "/").status, 403);

  // The account's next copy looks there first: it hands over to the copy and shows its window.
  EXPECT_EQ(owner().wait(20s), std::optional<int>(0));
  ASSERT_TRUE(windowsOpened(2));
  EXPECT_EQ(windows()[1], url(assigned));

  // The recorded port is checked like any other: once another account listens there, the
  // account's copy leaves it and takes a new port.
  first.kill();
  ASSERT_NO_FATAL_FAILURE(otherHolds({{assigned, "listen"}}));
  owner();
  ASSERT_TRUE(windowsOpened(3));
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto now = readPortFile(portFile());
    return now && *now != assigned;
  }));
  const int next = *readPortFile(portFile());
  std::cout << "      next assigned port: " << next << "\n";
  EXPECT_EQ(windows()[2], url(next));
  EXPECT_TRUE(ownersCopyOn(next));
  for (const auto& w : windows()) EXPECT_NE(w, url(47822));
}

TEST_F(OwnWindows, TheFirstWindowFindsAProfileWithoutWhatSitesLeft) {
  const fs::path profile = a.home / ".cache" / "Korvalen" / "window";
  const fs::path own = profile / "Default";
  writeFile(own / "Service Worker" / "Database" / "CURRENT", "MANIFEST-000001\n");
  writeFile(own / "Service Worker" / "ScriptCache" / "index", "worker");
  writeFile(own / "Cache" / "Cache_Data" / "f_000001", "cached page");
  writeFile(own / "Local Storage" / "leveldb" / "000003.log", "stored");
  writeFile(own / "Preferences", "{}");
  // A link inside the profile to a folder outside it, which the owner could remove: the link goes,
  // not the folder.
  writeFile(a.home / "kept" / "file", "outside the profile");
  fs::create_directory_symlink(a.home / "kept", own / "IndexedDB");
  for (const char* folder : {".cache", "kept"})
    std::system(("chown -R " + a.name + " " + (a.home / folder).string()).c_str());

  owner();
  ASSERT_TRUE(windowsOpened(1));
  EXPECT_EQ(windows()[0], url(47822));
  EXPECT_FALSE(fs::exists(own / "Service Worker"));
  EXPECT_FALSE(fs::exists(own / "Cache"));
  EXPECT_FALSE(fs::exists(own / "Local Storage"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(own / "IndexedDB")));
  EXPECT_EQ(readFile(a.home / "kept" / "file"), "outside the profile");
  EXPECT_EQ(readFile(own / "Preferences"), "{}") << "the browser's own settings stay";
}

}  // namespace
}  // namespace korvalen
