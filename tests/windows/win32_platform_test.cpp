// The Windows platform against Windows itself (run under Wine here): command lines as
// CommandLineToArgvW reads them, UTF-16 paths with Hebrew names, processes, folders from the
// environment, the Run value through reg.exe, the delayed removal through cmd.exe and the tray
// icon.
// Windows headers depend on their order (winsock2 before windows, windows before the rest).
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/apps.hpp"
#include "platform/platform.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/tray.hpp"
#include "print/output_names.hpp"
#include "store/settings_file.hpp"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell::win32::commandLine;
using shell::win32::narrow;
using shell::win32::quoteArgument;
using shell::win32::removalCommand;
using shell::win32::wide;

shell::Platform& platform() {
  return shell::system();
}

// A scratch folder with a Hebrew name and a space, removed at the end.
class Scratch {
 public:
  Scratch() {
    static int n = 0;
    path_ = fs::temp_directory_path() /
            utf8Path("קורבלן בדיקה " + std::to_string(::GetCurrentProcessId()) + "-" +
                     std::to_string(++n));
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets an environment value for one test and puts the old one back.
class EnvValue {
 public:
  EnvValue(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buf[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, buf, 32768);
    if (n > 0 && n < 32768) old_ = std::wstring(buf, n);
    ::SetEnvironmentVariableW(name, value);
  }
  ~EnvValue() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

std::vector<std::wstring> parsed(const std::wstring& line) {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> out(argv, argv + argc);
  ::LocalFree(argv);
  return out;
}

TEST(Win32Text, Utf8AndUtf16RoundTrip) {
  const std::string text = "לוח תאריכים תשפה.docx · \xF0\x9F\x95\xAF";  // a candle: a pair
  const std::wstring w = wide(text);
  EXPECT_EQ(w.substr(0, 3), L"\u05DC\u05D5\u05D7");
  EXPECT_EQ(w.back(), static_cast<wchar_t>(0xDD6F));
  EXPECT_EQ(narrow(w), text);
  // What Windows itself makes of the same bytes.
  wchar_t buf[64];
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buf, 64);
  EXPECT_EQ(std::wstring(buf, n), w);
  EXPECT_EQ(wide("a\xFF"
                 "b"),
            L"a\uFFFDb");
}

TEST(Win32Text, CommandLinesReadBackByCommandLineToArgvW) {
  const std::vector<std::wstring> argv = {
      L"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
      L"--user-data-dir=C:\\Users\\\u05D3\u05D5\u05D3\\AppData\\Local\\Korvalen\\window",
      L"",
      L"plain",
      L"ends with a backslash\\",
      L"C:\\trailing\\",
      L"say \"hi\" there",
      L"back\\\\\"slash",
      L"\\\\server\\share dir\\",
      L"tab\there",
      L"\"C:\\Users\\a b\\Korvalen.exe\" --background",
  };
  EXPECT_EQ(parsed(commandLine(argv)), argv);
  EXPECT_EQ(quoteArgument(L"plain"), L"plain");
  EXPECT_EQ(quoteArgument(L""), L"\"\"");
  EXPECT_EQ(quoteArgument(L"a b\\"), L"\"a b\\\\\"");
}

TEST(Win32Text, RemovalCommandQuotesTheFolderAndRefusesWhatCmdWouldRead) {
  EXPECT_EQ(removalCommand(L"C:\\Users\\a b\\AppData\\Local\\Korvalen"),
            L"ping -n 4 127.0.0.1 >nul & rmdir /s /q \"C:\\Users\\a b\\AppData\\Local\\Korvalen\"");
  for (const wchar_t* bad : {L"C:\\a\"b", L"C:\\%PATH%\\K", L"C:\\a!b!", L"C:\\a^b", L"C:\\a&b",
                             L"C:\\a|b", L"C:\\a<b", L"C:\\a>b", L"C:\\a\nb", L""}) {
    EXPECT_FALSE(removalCommand(bad).has_value()) << narrow(bad);
  }
}

TEST(Win32Platform, DurableWriteUnderHebrewNames) {
  Scratch dir;
  const fs::path file = dir.path() / utf8Path("לוח תאריכים תשפה.json");
  const std::string bytes = "{\"name\": \"משה\"}\n";
  ASSERT_TRUE(platform().writeFileDurable(file, bytes, fs::perms(0644)));
  {
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  }
  // Windows sees the name in UTF-16 exactly.
  WIN32_FIND_DATAW found;
  const HANDLE h = ::FindFirstFileW((dir.path() / L"*.json").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::FindClose(h);
  EXPECT_EQ(narrow(found.cFileName), "לוח תאריכים תשפה.json");
  // An existing file is replaced whole.
  ASSERT_TRUE(platform().writeFileDurable(file, "x", fs::perms(0644)));
  EXPECT_EQ(fs::file_size(file), 1u);
  EXPECT_FALSE(platform().writeFileDurable(dir.path() / "missing" / "f", "x", fs::perms(0644)));
}

TEST(Win32Platform, FoldersComeFromTheEnvironmentInUtf16) {
  EnvValue appdata(L"APPDATA", L"C:\\Users\\\u05DE\u05E9\u05D4\\AppData\\Roaming");
  EnvValue local(L"LOCALAPPDATA", L"C:\\Users\\\u05DE\u05E9\u05D4\\AppData\\Local");
  EXPECT_EQ(platform().configDir()->wstring(), L"C:\\Users\\\u05DE\u05E9\u05D4\\AppData\\Roaming");
  EXPECT_EQ(pathText(shell::installedPath(platform())),
            "C:\\Users\\משה\\AppData\\Local\\Korvalen\\Korvalen.exe");
  {
    EnvValue none(L"LOCALAPPDATA", nullptr);
    EXPECT_FALSE(platform().cacheDir().has_value());
  }
  const auto exe = platform().executablePath();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(fs::exists(*exe));
  EXPECT_EQ(exe->extension(), ".exe");
  EXPECT_TRUE(fs::is_directory(platform().tempDir()));
  EXPECT_EQ(platform().documentsDir().filename(), "Documents");
}

TEST(Win32Platform, SettingsAreSavedAndReadUnderAHebrewUserFolder) {
  // A user whose name is Hebrew has it in every folder of the profile.
  Scratch roaming;
  EnvValue appdata(L"APPDATA", roaming.path().c_str());
  Settings s = loadSettings(platform());
  Person p;
  p.ID = "00000000000000a1";
  p.Name = "שרה";
  p.Kind = "birthday";
  p.Day = 3;
  p.Month = 7;
  p.Year = 5760;
  s.People = std::vector<Person>{p};
  ASSERT_TRUE(saveSettings(platform(), s));
  ASSERT_TRUE(saveSettings(platform(), s));  // the second save keeps the first as .bak
  const fs::path folder = roaming.path() / "Korvalen";
  EXPECT_TRUE(fs::exists(folder / "settings.json"));
  EXPECT_TRUE(fs::exists(folder / "settings.json.bak"));
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
  const Settings back = loadSettings(platform());
  ASSERT_TRUE(back.People && back.People->size() == 1);
  EXPECT_EQ(back.People->front().Name, "שרה");
}

// A temporary file left by an interrupted save is removed and the new one created in its place
// (CREATE_NEW, which never opens what stands at the name); the save ends with the new record, the
// previous one as settings.json.bak and no temporary file.
TEST(Win32Platform, SaveOverATemporaryFileLeftBehind) {
  Scratch roaming;
  EnvValue appdata(L"APPDATA", roaming.path().c_str());
  const fs::path folder = roaming.path() / "Korvalen";
  fs::create_directories(folder);
  const auto put = [](const fs::path& f, const std::string& bytes) {
    std::ofstream(f, std::ios::binary) << bytes;
  };
  put(folder / "settings.json", "{\"hour\": 7}");
  put(folder / "settings.json.tmp", "{\"hour\": 1, \"peo");
  Settings s = defaultSettings();
  s.Hour = 12;
  ASSERT_TRUE(saveSettings(platform(), s));
  EXPECT_EQ(loadSettings(platform()).Hour, 12);
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp"));
  std::ifstream in(folder / "settings.json.bak", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"hour\": 7}");
}

// Only a file on a disk, within the limit, is read: a folder, a device and a larger file are
// errors.
TEST(Win32Platform, ReadRegularFileOnlyWithinTheLimit) {
  Scratch dir;
  const fs::path file = dir.path() / utf8Path("הגדרות.json");
  std::ofstream(file, std::ios::binary) << "0123456789";
  const auto ten = platform().readRegularFile(file, 10);
  ASSERT_TRUE(ten);
  EXPECT_EQ(*ten, "0123456789");
  EXPECT_FALSE(platform().readRegularFile(file, 9));
  EXPECT_FALSE(platform().readRegularFile(dir.path(), 10));
  EXPECT_FALSE(platform().readRegularFile(L"NUL", 10));
  EXPECT_FALSE(platform().readRegularFile(dir.path() / "missing", 10));
  // A settings.json that is a folder is unusable, and loading goes on with the defaults.
  EnvValue appdata(L"APPDATA", dir.path().c_str());
  fs::create_directories(dir.path() / "Korvalen" / "settings.json");
  EXPECT_EQ(readSettingsFile(platform(), dir.path() / "Korvalen" / "settings.json").kind,
            SettingsRead::unusable);
  EXPECT_EQ(loadSettings(platform()), defaultSettings());
}

TEST(Win32Platform, EdgeIsFoundUnderProgramFilesX86First) {
  Scratch x86, programs, local;
  const auto place = [](const fs::path& base) {
    const fs::path edge = base / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    fs::create_directories(edge.parent_path());
    std::ofstream(edge) << "MZ";
    return edge;
  };
  EnvValue a(L"ProgramFiles(x86)", nullptr);
  EnvValue b(L"ProgramFiles", programs.path().c_str());
  EnvValue c(L"LocalAppData", local.path().c_str());
  EXPECT_FALSE(platform().browserPath().has_value());
  const fs::path inLocal = place(local.path());
  EXPECT_EQ(platform().browserPath(), inLocal);
  place(programs.path());
  const fs::path inX86 = place(x86.path());
  EnvValue d(L"ProgramFiles(x86)", x86.path().c_str());
  EXPECT_EQ(platform().browserPath(), inX86);
}

TEST(Win32Platform, StartedProgramsGiveTheirStatusAndCanBeKilled) {
  auto child = platform().start({"cmd.exe", "/c", "exit 7"});
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->wait(60s));
  EXPECT_EQ(child->exitCode(), 7);

  auto slow = platform().start({"ping.exe", "-n", "120", "127.0.0.1"});
  ASSERT_NE(slow, nullptr);
  EXPECT_FALSE(slow->wait(0ms));
  slow->kill();
  EXPECT_TRUE(slow->wait(0ms));

  EXPECT_EQ(platform().start({"C:\\no such folder\\none.exe"}), nullptr);
  EXPECT_FALSE(platform().startDetached({"C:\\no such folder\\none.exe"}));
}

TEST(Win32Platform, ArgumentsArriveWhole) {
  // cmd.exe writes back what it was given; the file's name is Hebrew with a space.
  Scratch dir;
  const fs::path out = dir.path() / utf8Path("פלט א.txt");
  auto child = platform().start({"cmd.exe", "/c", "echo", "ok>", pathText(out)});
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->wait(60s));
  EXPECT_TRUE(fs::exists(out));
}

TEST(Win32Platform, RandomBytesAndTheClock) {
  std::array<unsigned char, 32> a{}, b{};
  ASSERT_TRUE(platform().randomBytes(a));
  ASSERT_TRUE(platform().randomBytes(b));
  EXPECT_NE(a, b);

  // The offset is the zone's own bias, with daylight saving when it is in force. (The C
  // runtime's localtime is no reference: it reads a TZ variable of its own format.)
  const TimeValue now = platform().now();
  TIME_ZONE_INFORMATION zone{};
  const DWORD kind = ::GetTimeZoneInformation(&zone);
  ASSERT_NE(kind, TIME_ZONE_ID_INVALID);
  LONG bias = zone.Bias;
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (kind == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  EXPECT_EQ(now.offset, -static_cast<std::int64_t>(bias) * 60);
  EXPECT_GE(now.unix, static_cast<std::int64_t>(std::time(nullptr)) - 60);
}

// What the single copy rests on: while the program listens, a second copy's bind fails; once it
// has stopped, a new listener takes the port at once, although the old one's last connection
// was closed by the server itself and lingers in TIME_WAIT.
// The zone's offset at any moment, as the sunset times are shown: these tests run with the zone
// of Israel, where daylight saving began in 2026 at 02:00 on Friday 27 March (00:00 UTC) and
// ended at 02:00 on Sunday 25 October (23:00 UTC the day before). Each edge and a second before.
TEST(Win32Platform, TheZoneOffsetOfAnyMomentFollowsDaylightSaving) {
  ASSERT_TRUE(platform().israelZone());
  constexpr std::int64_t springEdge = 1774569600;  // 2026-03-27 00:00:00 UTC
  constexpr std::int64_t autumnEdge = 1792882800;  // 2026-10-24 23:00:00 UTC
  const struct {
    std::int64_t at;
    std::int64_t offset;
  } cases[] = {
      {1768478400, 7200},  // 2026-01-15 12:00 UTC
      {springEdge - 1, 7200},
      {springEdge, 10800},
      {1784116800, 10800},  // 2026-07-15 12:00 UTC
      {autumnEdge - 1, 10800},
      {autumnEdge, 7200},
  };
  for (const auto& c : cases) EXPECT_EQ(platform().utcOffset(c.at), c.offset) << c.at;
  EXPECT_EQ(platform().utcOffset(platform().now().unix), platform().now().offset);
}

TEST(Win32Platform, ListenerRefusesASecondCopyAndFreesThePortAtOnce) {
  WSADATA wsa;
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  const auto listener = [] {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    platform().configureListener(static_cast<std::intptr_t>(s));
    return s;
  };
  const SOCKET first = listener();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ASSERT_EQ(::bind(first, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(first, 4), 0);
  int len = sizeof addr;
  ::getsockname(first, reinterpret_cast<sockaddr*>(&addr), &len);

  const SOCKET second = listener();
  EXPECT_NE(::bind(second, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(::WSAGetLastError(), WSAEADDRINUSE);
  ::closesocket(second);

  // A connection the server closes first, as at an idle time-out.
  const SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const SOCKET accepted = ::accept(first, nullptr, nullptr);
  ASSERT_NE(accepted, INVALID_SOCKET);
  ::shutdown(accepted, SD_SEND);
  char byte;
  EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
  ::closesocket(client);
  ::closesocket(accepted);
  ::closesocket(first);

  const SOCKET next = listener();
  EXPECT_EQ(::bind(next, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::closesocket(next);
  ::WSACleanup();
}

TEST(Win32Platform, OwnConnectionsAndListenersAreRecognisedAsOwn) {
  WSADATA wsa;
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  int len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const auto serverPort = ntohs(addr.sin_port);
  const SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  sockaddr_in local{};
  len = sizeof local;
  ::getsockname(client, reinterpret_cast<sockaddr*>(&local), &len);
  const shell::Endpoint from{ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
  const shell::Endpoint to{INADDR_LOOPBACK, serverPort};
  const SOCKET served = ::accept(listener, nullptr, nullptr);
  ASSERT_NE(served, INVALID_SOCKET);
  // As the server asks at accept: before the client has used its socket, Wine may not name its
  // process yet, but the connection is never taken for another account's.
  EXPECT_NE(platform().connectionOwner(from, to), shell::Owner::other);
  // And once the client has sent something, it is known.
  ASSERT_EQ(::send(client, "x", 1, 0), 1);
  char byte = 0;
  ASSERT_EQ(::recv(served, &byte, 1, 0), 1);
  EXPECT_EQ(platform().connectionOwner(from, to), shell::Owner::own);
  // A listener of this account is never taken for another account's (unknown leads to the
  // hand-over, as with one account).
  EXPECT_NE(platform().portListener(serverPort), shell::Owner::other);
  // The same ports with another address at either end, or another port: no such connection,
  // which is another account's.
  constexpr std::uint32_t loopback2 = 0x7f000002;
  EXPECT_EQ(platform().connectionOwner({loopback2, from.port}, to), shell::Owner::other);
  EXPECT_EQ(platform().connectionOwner(from, {loopback2, to.port}), shell::Owner::other);
  EXPECT_EQ(platform().connectionOwner(from, {to.address, static_cast<std::uint16_t>(to.port + 1)}),
            shell::Owner::other);
  ::closesocket(served);
  ::closesocket(client);
  ::closesocket(listener);
  ::WSACleanup();
}

// The Run value and the delayed removal change the user's registry and files: only in a scratch
// Wine prefix, which the test script marks.
bool scratchPrefix() {
  return std::getenv("KORVALEN_SCRATCH_PREFIX") != nullptr;
}

std::optional<std::wstring> runValue() {
  wchar_t data[4096];
  DWORD size = sizeof data;
  if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                     L"Korvalen", RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(data);
}

TEST(Win32Platform, AutostartIsTheRunValueWrittenByRegExe) {
  if (!scratchPrefix()) GTEST_SKIP() << "changes the Run key; only in a scratch prefix";
  (void)platform().removeAutostart();
  ASSERT_FALSE(platform().autostartOn());
  // Off when already off runs nothing and succeeds.
  EXPECT_TRUE(shell::setAutostart(platform(), false));

  const fs::path exe = utf8Path("C:\\Users\\משה כהן\\AppData\\Local\\Korvalen\\Korvalen.exe");
  ASSERT_TRUE(platform().writeAutostart(exe));
  EXPECT_TRUE(platform().autostartOn());
  EXPECT_EQ(runValue(),
            L"\"C:\\Users\\\u05DE\u05E9\u05D4 \u05DB\u05D4\u05DF\\AppData\\Local\\Korvalen\\"
            L"Korvalen.exe\" --background");
  // Written again, it is overwritten without a question.
  ASSERT_TRUE(platform().writeAutostart(utf8Path("C:\\K\\Korvalen.exe")));
  EXPECT_EQ(runValue(), L"\"C:\\K\\Korvalen.exe\" --background");

  ASSERT_TRUE(shell::setAutostart(platform(), false));
  EXPECT_FALSE(platform().autostartOn());
  EXPECT_FALSE(runValue().has_value());
}

TEST(Win32Platform, InstallCopiesTheRunningProgramIntoTheDataFolder) {
  if (!scratchPrefix()) GTEST_SKIP() << "changes the Run key; only in a scratch prefix";
  Scratch local;
  EnvValue env(L"LOCALAPPDATA", local.path().c_str());
  const fs::path target = shell::installedPath(platform());
  // A stale copy from an earlier attempt is reused.
  fs::create_directories(target.parent_path());
  std::ofstream(fs::path(target) += ".new") << "stale";
  ASSERT_TRUE(shell::setAutostart(platform(), true));
  EXPECT_EQ(fs::file_size(target), fs::file_size(*platform().executablePath()));
  EXPECT_FALSE(fs::exists(fs::path(target) += ".new"));
  EXPECT_EQ(runValue(), L"\"" + target.wstring() + L"\" --background");
  ASSERT_TRUE(shell::setAutostart(platform(), false));
}

TEST(Win32Platform, RemoveLaterTakesTheFolderAwayAfterAFewSeconds) {
  if (!scratchPrefix()) GTEST_SKIP() << "starts cmd.exe on a folder; only in a scratch prefix";
  Scratch parent;
  const fs::path folder = parent.path() / utf8Path("נתונים (1) ו-Korvalen");
  fs::create_directories(folder / "window");
  std::ofstream(folder / "window" / "Preferences") << "{}";
  platform().removeLater(folder);
  for (int i = 0; i < 300 && fs::exists(folder); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(parent.path())) << "only the folder itself goes";
}

// Explorer forgets every icon when it restarts and then announces "TaskbarCreated" to all
// windows: the icon must come back, but not once the program has taken it away to end.
TEST(Win32Tray, IconComesBackWhenExplorerRestartsButNotAfterRemoval) {
  shell::startWin32Tray([] {}, [] {});
  HWND window = nullptr;
  const auto present = [&window] {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof probe;
    probe.hWnd = window;
    probe.uID = 1;
    return ::Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
  };
  const auto eventually = [](auto condition) {
    for (int i = 0; i < 300; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return condition();
  };
  ASSERT_TRUE(eventually([&] {
    window = ::FindWindowW(L"KorvalenTray", nullptr);
    return window != nullptr && present();
  }));
  const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
  const auto explorerRestarts = [&] {
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = window;
    gone.uID = 1;
    ::Shell_NotifyIconW(NIM_DELETE, &gone);
    ASSERT_FALSE(present());
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
  };

  explorerRestarts();
  EXPECT_TRUE(eventually(present));

  shell::removeWin32Tray();
  EXPECT_FALSE(present());
  explorerRestarts();
  // Sent, not posted: the tray window has handled it by now.
  EXPECT_FALSE(present());
}

}  // namespace
}  // namespace korvalen
