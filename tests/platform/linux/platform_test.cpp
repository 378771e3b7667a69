// The Linux platform for real: a temporary HOME and small scripts on PATH standing in for the
// browser, xdg-open and zenity, each recording its arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "platform/apps.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "platform/platform.hpp"
#include "platform/linux/zone_name.hpp"
#include "support/fake_platform.hpp"

namespace korvalen::shell {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Each test gets a fresh temporary HOME whose bin folder comes first on PATH, so scripts written
// there are found before any real program of the same name. Every variable changed through setEnv
// is put back by the destructor, so no test leaks its environment into the next.
struct LinuxPlatform : ::testing::Test {
  TempDir home;
  fs::path bin = home.path() / "bin";
  // Holds the value each changed variable had before the test, or the one-byte marker "\x01" when
  // it was unset, so the destructor can tell "restore" from "unset".
  std::map<std::string, std::string> saved;

  void setEnv(const char* name, const std::string& value) {
    // Only the first change of a name records anything, so later calls keep the value from before
    // the test rather than an intermediate one.
    if (!saved.count(name)) saved[name] = std::getenv(name) ? std::getenv(name) : "\x01";
    // An empty value means unset, not set to empty; the folder test relies on this to make HOME
    // and the XDG variables disappear.
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }

  // Clearing the XDG variables and KORVALEN_BROWSER makes folder and browser lookups fall back to
  // HOME and PATH. PATH keeps /usr/bin and /bin after bin so the scripts' own tools still resolve.
  LinuxPlatform() {
    fs::create_directories(bin);
    setEnv("HOME", home.path().string());
    setEnv("XDG_CONFIG_HOME", "");
    setEnv("XDG_CACHE_HOME", "");
    setEnv("KORVALEN_BROWSER", "");
    setEnv("PATH", bin.string() + ":/usr/bin:/bin");
  }
  ~LinuxPlatform() override {
    for (auto& [k, v] : saved) {
      if (v == "\x01") {
        unsetenv(k.c_str());
      } else {
        setenv(k.c_str(), v.c_str(), 1);
      }
    }
  }

  // A script that writes its arguments, one per line, to a file named after it.
  fs::path recorder(const std::string& name, const std::string& extra = "") {
    const fs::path script = bin / name;
    // The script writes to a .tmp file and then renames it with /bin/mv, so the args file appears
    // only once complete and recorded() never reads half a list. `extra` runs after the rename,
    // for example a sleep that keeps the caller waiting.
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                          (home.path() / (name + ".args")).string() + ".tmp\"\n/bin/mv \"" +
                          (home.path() / (name + ".args")).string() + ".tmp\" \"" +
                          (home.path() / (name + ".args")).string() + "\"\n" + extra);
    fs::permissions(script, fs::perms(0755));
    return script;
  }

  // Polls every 10ms until the args file exists or the limit passes, then reads whatever is there.
  // A file that never appeared gives an empty vector. With a limit of 0ms it reads at once, which
  // the message box test uses to prove the call already waited.
  std::vector<std::string> recorded(const std::string& name, std::chrono::milliseconds limit = 5s) {
    const fs::path file = home.path() / (name + ".args");
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(LinuxPlatform, FoldersFollowTheXdgRules) {
  Platform& p = system();
  EXPECT_EQ(p.configDir(), home.path() / ".config");
  EXPECT_EQ(p.cacheDir(), home.path() / ".cache");
  EXPECT_EQ(dataDir(p), home.path() / ".cache" / "Korvalen");
  EXPECT_EQ(p.documentsDir(), home.path() / "Documents");
  // The second documentsDir call sees this file although the first ran before it existed, so the
  // result is looked up on each call. $HOME in the entry is expanded, and the non-ASCII folder
  // name survives intact.
  writeFile(home.path() / ".config" / "user-dirs.dirs",
            "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/מסמכים\"\n");
  EXPECT_EQ(p.documentsDir(), home.path() / "מסמכים");
  setEnv("XDG_CONFIG_HOME", (home.path() / "cfg").string());
  setEnv("XDG_CACHE_HOME", (home.path() / "cch").string());
  EXPECT_EQ(p.configDir(), home.path() / "cfg");
  EXPECT_EQ(dataDir(p), home.path() / "cch" / "Korvalen");
  setEnv("XDG_CACHE_HOME", "");
  setEnv("XDG_CONFIG_HOME", "");
  // With HOME gone as well there is no config folder at all, while dataDir falls back to
  // TMPDIR/Korvalen.
  setEnv("HOME", "");
  setEnv("TMPDIR", (home.path() / "t").string());
  EXPECT_FALSE(p.configDir().has_value());
  EXPECT_EQ(dataDir(p), home.path() / "t" / "Korvalen");
}

TEST_F(LinuxPlatform, AppWindowGetsExactlyTheBrowserArgumentsInOrder) {
  recorder("chromium");
  EXPECT_TRUE(openApp(system(), "http://127.0.0.1:47822/", 1180, 860, true));
  std::vector<std::string> expected;
  // As root, --no-sandbox comes first. The rest is compared as an exact ordered list, so an added,
  // dropped or reordered flag fails. The width and height passed in appear as
  // --window-size=1180,860.
  if (geteuid() == 0) expected.push_back("--no-sandbox");
  for (std::string a : {std::string("--app=http://127.0.0.1:47822/"),
                        "--user-data-dir=" + (home.path() / ".cache/Korvalen/window").string(),
                        std::string("--no-first-run"), std::string("--no-default-browser-check"),
                        std::string("--disable-features=Translate"),
                        std::string("--autoplay-policy=no-user-gesture-required"),
                        std::string("--window-size=1180,860")})
    expected.push_back(a);
  EXPECT_EQ(recorded("chromium"), expected);
}

// A KORVALEN_BROWSER naming an existing file wins over chromium on PATH. One naming a missing file
// is passed over, and the PATH search finds bin/chromium.
TEST_F(LinuxPlatform, BrowserSetByEnvironmentWinsOverPath) {
  recorder("chromium");
  const auto own = recorder("mybrowser");
  setEnv("KORVALEN_BROWSER", own.string());
  EXPECT_EQ(system().browserPath(), own);
  setEnv("KORVALEN_BROWSER", (home.path() / "missing").string());
  EXPECT_EQ(system().browserPath(), bin / "chromium");
}

TEST_F(LinuxPlatform, WithoutABrowserTheDefaultHandlerTakesTheAddressOnlyWithFallback) {
  // PATH holds only bin, so no browser can be found.
  setEnv("PATH", bin.string());
  recorder("xdg-open");
  EXPECT_FALSE(openApp(system(), "http://127.0.0.1:47822/alert", 520, 480, false));
  // Gives a wrongly started xdg-open time to leave its args file before the check below.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(home.path() / "xdg-open.args"));
  // With the fallback flag set, xdg-open gets the address as its only argument, yet openApp still
  // reports false.
  EXPECT_FALSE(openApp(system(), "http://127.0.0.1:47822/", 1180, 860, true));
  EXPECT_EQ(recorded("xdg-open"), std::vector<std::string>{"http://127.0.0.1:47822/"});
}

TEST_F(LinuxPlatform, DetachedProgramsLeaveNoZombie) {
  recorder("chromium");
  ASSERT_TRUE(system().startDetached({"chromium", "x"}));
  recorded("chromium");
  std::this_thread::sleep_for(100ms);
  int status = 0;
  // After recorded() shows the script has run, waitpid returning -1 means this process has no
  // child at all, neither running nor unreaped.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left to be reaped";
  EXPECT_FALSE(system().startDetached({"no-such-program-here"}));
}

TEST_F(LinuxPlatform, MessageBoxUsesZenityWithTheTextAsOneArgumentAndWaits) {
  // The recorder sleeps 0.2s after writing its file. Reading below with a 0ms limit finds the file
  // only if messageBox waited for zenity to end.
  recorder("zenity", "sleep 0.2\n");
  system().messageBox("שורה אחת\n\n<b>שתיים</b> & \"שלוש\"");
  // The text is one --text argument; the script prints each argument with a trailing newline, so
  // its embedded newlines split it into three recorded lines, the empty one included.
  EXPECT_EQ(recorded("zenity", 0ms),
            (std::vector<std::string>{"--info", "--no-markup", "--title", "Korvalen", "--text",
                                      "שורה אחת", "", "<b>שתיים</b> & \"שלוש\""}));
  // A PATH folder that does not exist leaves no zenity to run.
  setEnv("PATH", bin.string() + "/none");
  system().messageBox("nothing to show it with");  // no helper program: nothing, no crash
}

TEST_F(LinuxPlatform, AutostartEntryStartsTheQuotedPathInTheBackground) {
  Platform& p = system();
  EXPECT_FALSE(p.autostartOn());
  ASSERT_TRUE(p.writeAutostart("/opt/my apps/korvalen"));
  EXPECT_TRUE(p.autostartOn());
  const std::string entry = readFile(home.path() / ".config/autostart/korvalen.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  // The path with a space is quoted in Exec and followed by --background.
  EXPECT_NE(entry.find("\nExec=\"/opt/my apps/korvalen\" --background\n"), std::string::npos);
  ASSERT_TRUE(setAutostart(p, false));
  EXPECT_FALSE(p.autostartOn());
  EXPECT_TRUE(setAutostart(p, false)) << "off when already off is no error";
}

TEST(DesktopEntry, ExecArgumentsAreQuotedByTheFormatRules) {
  EXPECT_EQ(quoteExecArgument("/usr/bin/korvalen"), "/usr/bin/korvalen");
  EXPECT_EQ(quoteExecArgument("/a b/k"), "\"/a b/k\"");
  // Inside quotes, each of ", $ and ` gets two backslashes before it and a backslash becomes four.
  // Outside quotes, % is still doubled.
  EXPECT_EQ(quoteExecArgument("/a\"b$c`d\\e"), "\"/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\"");
  EXPECT_EQ(quoteExecArgument("/100%/k"), "/100%%/k");
}

TEST_F(LinuxPlatform, InstallCopiesTheRunningExecutableUnlessItRunsFromThere) {
  testing::FakePlatform fake(home.path());
  writeFile(fake.executable, "program bytes");
  // A stale .new file from an earlier attempt must not stop the copy; the check below shows
  // install removes it.
  writeFile(installedPath(fake).string() + ".new", "stale");
  auto path = install(fake);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, installedPath(fake));
  EXPECT_EQ(readFile(*path), "program bytes");
  EXPECT_FALSE(fs::exists(installedPath(fake).string() + ".new"));
  // The copy must be executable by its owner to be started from autostart.
  EXPECT_TRUE((fs::status(*path).permissions() & fs::perms::owner_exec) != fs::perms::none);

  // Running from the installed copy (letter case aside): nothing to copy.
  writeFile(*path, "installed");
  std::string upper = installedPath(fake).string();
  // The new path matches the installed one only when letter case is ignored. install returns it as
  // given and leaves the installed file's content alone.
  upper.back() = 'N';
  fake.executable = upper;
  EXPECT_EQ(install(fake), fs::path(upper));
  EXPECT_EQ(readFile(installedPath(fake)), "installed");

  // A copy that cannot be made falls back to the running executable.
  fake.executable = home.path() / "missing";
  // A source that cannot be read yields the running path itself rather than an error.
  EXPECT_EQ(install(fake), home.path() / "missing");
}

TEST_F(LinuxPlatform, SetAutostartPointsTheEntryAtTheInstalledCopy) {
  testing::FakePlatform fake(home.path());
  writeFile(fake.executable, "program");
  ASSERT_TRUE(setAutostart(fake, true));
  // Enabling autostart installs first, and the entry is written for the installed copy, never for
  // the running executable.
  EXPECT_EQ(fake.autostartWrites, std::vector<fs::path>{installedPath(fake)});
  // A failing autostart write makes setAutostart report false.
  fake.failAutostart = true;
  EXPECT_FALSE(setAutostart(fake, true));
}

TEST_F(LinuxPlatform, UninstallRemovesTheDataFolderOnlyAfterTheDelay) {
  Platform& p = system();
  ASSERT_TRUE(p.writeAutostart("/x/korvalen"));
  const fs::path data = dataDir(p);
  writeFile(data / "window" / "profile", "x");
  writeFile(home.path() / ".config" / "Korvalen" / "settings.json", "{}");
  uninstall(p);
  // Autostart is turned off at once, while the data folder is removed later.
  EXPECT_FALSE(p.autostartOn());
  std::this_thread::sleep_for(1s);
  // The folder must still be there a second later, so the running program can end first.
  EXPECT_TRUE(fs::exists(data)) << "removed before the program could end";
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (fs::exists(data) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(data));
  // Only the data folder goes; settings under the config folder stay.
  EXPECT_TRUE(fs::exists(home.path() / ".config" / "Korvalen" / "settings.json"));
}

TEST_F(LinuxPlatform, StartedProgramCanBeWaitedForAndKilled) {
  auto quick = system().start({"/bin/sh", "-c", "exit 3"});
  ASSERT_TRUE(quick);
  // wait returns true once the program has ended within the limit, and exitCode then gives its
  // status.
  EXPECT_TRUE(quick->wait(5s));
  EXPECT_EQ(quick->exitCode(), 3);
  auto slow = system().start({"/bin/sleep", "30"});
  ASSERT_TRUE(slow);
  EXPECT_FALSE(slow->wait(50ms));
  slow->kill();
  // After kill, a zero wait already reports the program ended.
  EXPECT_TRUE(slow->wait(0ms));
  // A name that cannot be run gives nullptr rather than a handle.
  EXPECT_EQ(system().start({"no-such-program-here"}), nullptr);
}

TEST(RandomBytes, ComeFromTheSystemSource) {
  std::array<unsigned char, 32> a{}, b{};
  ASSERT_TRUE(system().randomBytes(a));
  ASSERT_TRUE(system().randomBytes(b));
  // Two independent 32-byte draws are equal with chance 2^-256, so a match means the bytes are not
  // random.
  EXPECT_NE(a, b);
}

// The durable write itself: the mode is the one asked for, also when the file was there with
// another (a temporary file left by an interrupted save) and whatever the umask; a new-only write
// never touches a file that is there; each failure comes back as an error.
TEST(DurableWrite, ModeContentAndErrors) {
  TempDir dir;
  auto& p = system();
  const auto mode = [](const fs::path& f) { return fs::status(f).permissions() & fs::perms::all; };
  const auto file = dir.path() / "settings.json.tmp";
  // With umask 0 nothing is masked away, so a 0600 result shows the mode was applied by the call
  // itself. The umask is process-wide, hence restored right after.
  const mode_t before = ::umask(0);
  EXPECT_TRUE(p.writeFileDurable(file, "one", fs::perms(0600)));
  ::umask(before);
  EXPECT_EQ(mode(file), fs::perms(0600));
  // A file already there with a wider mode must come back as 0600 after the rewrite.
  fs::permissions(file, fs::perms(0666));
  EXPECT_TRUE(p.writeFileDurable(file, "two", fs::perms(0600)));
  EXPECT_EQ(readFile(file), "two");
  EXPECT_EQ(mode(file), fs::perms(0600));

  const auto fresh = dir.path() / "backup.json";
  EXPECT_TRUE(p.writeNewFile(fresh, "new", fs::perms(0600)));
  EXPECT_EQ(mode(fresh), fs::perms(0600));
  EXPECT_FALSE(p.writeNewFile(fresh, "again", fs::perms(0600)));
  EXPECT_EQ(readFile(fresh), "new");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "link");
  // A dangling link is not followed: the write fails and its target is never created.
  EXPECT_FALSE(p.writeNewFile(dir.path() / "link", "x", fs::perms(0600)));
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));

  // A missing parent folder and a folder in the file's place are both errors.
  EXPECT_FALSE(p.writeFileDurable(dir.path() / "missing" / "f", "x", fs::perms(0600)));
  fs::create_directory(dir.path() / "folder");
  EXPECT_FALSE(p.writeFileDurable(dir.path() / "folder", "x", fs::perms(0600)));
}

// A whole regular file within the limit is read; anything else is an error at once, never a
// wait: a FIFO without a writer, a folder, a device (also behind a link), a larger file.
TEST(ReadRegularFile, OnlyRegularFilesWithinTheLimit) {
  TempDir dir;
  const fs::path d = dir.path();
  writeFile(d / "empty", "");
  writeFile(d / "ten", "0123456789");
  fs::create_symlink(d / "ten", d / "link to ten");
  writeFile(d / "eleven", "0123456789a");
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  fs::create_directory(d / "folder");
  fs::create_symlink("/dev/zero", d / "link to a device");
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: an error
  };
  for (const Case& c : {Case{"empty", ""}, Case{"ten", "0123456789"},
                        Case{"link to ten", "0123456789"}, Case{"eleven", std::nullopt},
                        Case{"fifo", std::nullopt}, Case{"folder", std::nullopt},
                        Case{"link to a device", std::nullopt}, Case{"missing", std::nullopt}}) {
    // The read runs on its own thread so a read that blocks, as opening a FIFO without a writer
    // would, cannot hang the test.
    auto reading = std::async(std::launch::async, [&] {
      return system().readRegularFile(d / c.name, 10);
    });
    // A generous bound for what takes no time; past it, a writer lets a stuck FIFO open go.
    if (reading.wait_for(60s) != std::future_status::ready) {
      ADD_FAILURE() << c.name << " waits";
      // A non-blocking open of a FIFO's write end succeeds only while a reader waits, and that
      // releases the stuck open so get() returns. For other names it simply fails.
      const int fd = ::open((d / c.name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    const auto got = reading.get();
    ASSERT_EQ(got.has_value(), c.bytes.has_value()) << c.name;
    if (c.bytes) {
      EXPECT_EQ(*got, *c.bytes) << c.name;
    }
  }
  // /dev/null is a device, not a regular file, so it is an error even though reading it would end
  // at once.
  EXPECT_EQ(system().readRegularFile("/dev/null", 10).has_value(), false);
}

// In a child of its own: a write past a file size limit of 4 bytes fails with the write's error.
bool writePastTheSizeLimitFails(const fs::path& file) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 4;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const auto st = system().writeFileDurable(file, "more than four bytes", fs::perms(0600));
  return !st && st.error().text.starts_with("write ");
}

// A write that fails half way is an error, not a short file taken for whole.
TEST(DurableWrite, FailedWriteIsAnError) {
  TempDir dir;
  // EXPECT_EXIT runs the body in a child, so the file size limit and the ignored signal never
  // touch the test process; _Exit passes the result back without running cleanup.
  EXPECT_EXIT(std::_Exit(writePastTheSizeLimitFails(dir.path() / "big") ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(LinuxPlatform, UtcOffsetFollowsTheZonesSummerTime) {
  struct Case {
    const char* zone;
    std::int64_t at;
    std::int64_t offset;
  };
  const Case cases[] = {
      {"Asia/Jerusalem", 1766102400, 2 * 3600},    // 19 December 2025
      {"Asia/Jerusalem", 1781827200, 3 * 3600},    // 19 June 2026
      {"Asia/Jerusalem", 1774564200, 2 * 3600},    // 26 March 2026 22:30 UTC, before the change
      {"Asia/Jerusalem", 1774573200, 3 * 3600},    // 27 March 2026 01:00 UTC, after it
      {"America/New_York", 1772951400, -5 * 3600},  // 8 March 2026 06:30 UTC, before 2:00 EST
      {"America/New_York", 1772957000, -4 * 3600},  // 8 March 2026 08:03 UTC, after it
      {"UTC", 1781827200, 0},
  };
  for (const Case& c : cases) {
    setEnv("TZ", c.zone);
    // tzset after each TZ change makes the C library read the new zone before utcOffset asks for
    // it.
    tzset();
    EXPECT_EQ(system().utcOffset(c.at), c.offset) << c.zone << " " << c.at;
  }
  setEnv("TZ", "Asia/Jerusalem");
  tzset();
  EXPECT_TRUE(system().israelZone());
  setEnv("TZ", ":Israel");
  // The ":Israel" form, with its leading colon, is also recognised.
  EXPECT_TRUE(system().israelZone());
  setEnv("TZ", "Europe/London");
  EXPECT_FALSE(system().israelZone());
  // TZ is unset and re-read so later tests see the system's own zone.
  setEnv("TZ", "");
  tzset();
}

TEST(ZoneName, IsraelUnderEachOfItsNames) {
  // Accepted are the bare names and paths ending in a zoneinfo folder followed by one of the
  // names.
  for (const char* name : {"Asia/Jerusalem", "Asia/Tel_Aviv", "Israel",
                           "/usr/share/zoneinfo/Asia/Jerusalem", "../zoneinfo/Israel",
                           "/var/db/timezone/zoneinfo/Asia/Tel_Aviv"}) {
    EXPECT_TRUE(isIsraelZoneName(name)) << name;
  }
  // Rejected are an empty name, other zones, a name with extra characters, and a path ending in
  // Israel without a zoneinfo folder before it.
  for (const char* name : {"", "UTC", "Europe/London", "Asia/Jerusalem2", "NotIsrael",
                           "/usr/share/zoneinfo/America/New_York", "/tmp/Israel"}) {
    EXPECT_FALSE(isIsraelZoneName(name)) << name;
  }
}

}  // namespace
}  // namespace korvalen::shell
