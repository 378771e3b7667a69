// The platform on Windows: known folders and environment values, BCryptGenRandom, CreateFileW
// with FlushFileBuffers, CreateProcessW with command lines quoted for CommandLineToArgvW, Edge
// under the program-files folders, rundll32.exe, MessageBoxW, reg.exe writing the Run key (read
// in place) and a delayed cmd.exe removal. Every path and text crosses into Windows as UTF-16.
// Windows headers depend on their order (winsock2 before windows, windows before the rest).
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <cwchar>
#include <thread>

#include "platform/platform.hpp"
#include "platform/sockets.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/tray.hpp"

namespace korvalen::shell {
namespace {

using win32::narrow;
using win32::wide;

// The Run key, as reg.exe names it (written through reg.exe) and under HKEY_CURRENT_USER (read).
constexpr const wchar_t* runKey = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* runSubkey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<std::wstring> env(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return std::nullopt;  // unset or empty
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);  // n counts the terminating zero when the buffer was too small
  }
}

Error systemError(const std::string& what) {
  return Error{what + ": error " + std::to_string(::GetLastError())};
}

bool isFile(const fs::path& p) {
  const DWORD a = ::GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

fs::path systemFolder() {
  wchar_t buf[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return fs::path(L"C:\\Windows\\System32");
  return fs::path(std::wstring(buf, n));
}

// The full path of a program: paths as given; bare names of system programs (reg.exe, cmd.exe,
// rundll32.exe) from the system folder, never from the current folder.
std::wstring programPath(const std::wstring& name) {
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  const fs::path inSystem = systemFolder() / name;
  if (isFile(inSystem)) return inSystem.wstring();
  return name;
}

// Starts a program from its command line; console programs get no console window, and no
// handle of this process is inherited (the listening socket above all).
std::optional<PROCESS_INFORMATION> createProcess(const std::wstring& application,
                                                 std::wstring line) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL ok =
      ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi);
  if (!ok) return std::nullopt;
  return pi;
}

std::optional<PROCESS_INFORMATION> startArgv(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  std::vector<std::wstring> args;
  for (const auto& a : argv) args.push_back(wide(a));
  args[0] = programPath(args[0]);
  return createProcess(args[0], win32::commandLine(args));
}

class Win32Child final : public Child {
 public:
  explicit Win32Child(HANDLE process) : process_(process) {}
  ~Win32Child() override {
    if (!ended_) kill();
    ::CloseHandle(process_);
  }
  bool wait(std::chrono::milliseconds limit) override {
    if (ended_) return true;
    const auto ms = limit.count() < 0 ? 0 : limit.count();
    const DWORD step = ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
    if (::WaitForSingleObject(process_, step) != WAIT_OBJECT_0) return false;
    finish();
    return true;
  }
  void kill() override {
    if (ended_) return;
    ::TerminateProcess(process_, 1);
    ::WaitForSingleObject(process_, INFINITE);
    finish();
  }
  int exitCode() const override { return code_; }

 private:
  void finish() {
    ended_ = true;
    DWORD code = 0;
    code_ = ::GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
  }
  HANDLE process_;
  bool ended_ = false;
  int code_ = -1;
};

// Runs a program to its end; its exit status, or none when it could not be started.
std::optional<int> run(const std::vector<std::string>& argv) {
  auto pi = startArgv(argv);
  if (!pi) return std::nullopt;
  ::CloseHandle(pi->hThread);
  Win32Child child(pi->hProcess);
  while (!child.wait(std::chrono::hours(1))) {
  }
  return child.exitCode();
}

Status regStatus(const std::vector<std::string>& argv) {
  const auto code = run(argv);
  if (!code) return std::unexpected(systemError("reg.exe"));
  if (*code != 0) return std::unexpected(Error{"reg.exe exit " + std::to_string(*code)});
  return {};
}

class Win32Platform final : public Platform {
 public:
  std::optional<fs::path> configDir() const override {
    if (auto v = env(L"APPDATA")) return fs::path(*v);
    return std::nullopt;
  }

  std::optional<fs::path> cacheDir() const override {
    if (auto v = env(L"LOCALAPPDATA")) return fs::path(*v);
    return std::nullopt;
  }

  fs::path tempDir() const override {
    wchar_t buf[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH) return fs::path(L"C:\\Windows\\Temp");
    return fs::path(std::wstring(buf, n));
  }

  fs::path documentsDir() const override {
    // The known folder follows a redirected Documents folder.
    PWSTR found = nullptr;
    std::wstring path;
    if (::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &found) == S_OK && found) {
      path.assign(found, ::wcsnlen(found, 32768));
    }
    ::CoTaskMemFree(found);
    if (!path.empty()) return fs::path(path);
    return fs::path(env(L"USERPROFILE").value_or(L"")) / L"Documents";
  }

  Result<fs::path> executablePath() const override {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return std::unexpected(systemError("GetModuleFileNameW"));
      if (n < buf.size()) {
        buf.resize(n);
        return fs::path(buf);
      }
      if (buf.size() >= 32768) return std::unexpected(Error{"GetModuleFileNameW: too long"});
      buf.resize(buf.size() * 2);
    }
  }

  TimeValue now() const override {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    const auto ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // FILETIME counts 100 ns from 1601; Unix seconds from 1970.
    const std::int64_t unix = ticks / 10000000 - 11644473600LL;
    // The zone's offset at this moment, daylight saving included: local time minus UTC.
    FILETIME local;
    std::int64_t offset = 0;
    SYSTEMTIME utcTime, localTime;
    if (::FileTimeToSystemTime(&ft, &utcTime) &&
        ::SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &localTime) &&
        ::SystemTimeToFileTime(&localTime, &local)) {
      const auto lticks =
          (static_cast<std::int64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
      const std::int64_t diff = lticks - ticks;  // 100 ns; milliseconds are dropped on the way
      offset = (diff >= 0 ? diff + 5000000 : diff - 5000000) / 10000000;
      offset = (offset >= 0 ? offset + 30 : offset - 30) / 60 * 60;  // whole minutes
    }
    return TimeValue{unix, offset};
  }

  std::int64_t utcOffset(std::int64_t t) const override {
    // The current zone's rules (daylight saving of that year included) applied to moment t.
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return now().offset;
    const std::int64_t ticks = (t + 11644473600LL) * 10000000;
    if (ticks < 0) return now().offset;
    FILETIME ft{static_cast<DWORD>(ticks & 0xffffffff), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utcTime, localTime;
    FILETIME local;
    // The zone's rules of that moment's year, then the plain conversion: the same as
    // SystemTimeToTzSpecificLocalTimeEx, which Wine lacks (a call to it ends the process there).
    TIME_ZONE_INFORMATION rules{};
    if (!::FileTimeToSystemTime(&ft, &utcTime) ||
        !::GetTimeZoneInformationForYear(utcTime.wYear, &zone, &rules) ||
        !::SystemTimeToTzSpecificLocalTime(&rules, &utcTime, &localTime) ||
        !::SystemTimeToFileTime(&localTime, &local)) {
      return now().offset;
    }
    const auto lticks =
        (static_cast<std::int64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    const std::int64_t diff = (lticks - ticks) / 10000000;
    return (diff >= 0 ? diff + 30 : diff - 30) / 60 * 60;  // whole minutes
  }

  bool israelZone() const override {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (::GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return false;
    return std::wcscmp(zone.TimeZoneKeyName, L"Israel Standard Time") == 0;
  }

  Status randomBytes(std::span<unsigned char> out) const override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ULONG n = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1 << 20));
      if (!BCRYPT_SUCCESS(
              ::BCryptGenRandom(nullptr, out.data() + done, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::unexpected(Error{"BCryptGenRandom"});
      done += n;
    }
    return {};
  }

  Status writeFileDurable(const fs::path& file, std::string_view bytes, fs::perms) const override {
    return writeFile(file, bytes, CREATE_ALWAYS);
  }

  // CREATE_NEW fails when anything stands at the name (a link too), so two saves never meet in
  // one file and no save writes through a link.
  Status writeNewFile(const fs::path& file, std::string_view bytes, fs::perms) const override {
    return writeFile(file, bytes, CREATE_NEW);
  }

  // The C++ library of this build does not tell links on Windows (it follows them everywhere),
  // so the attribute is read: symbolic links, junctions and mount points are all reparse points.
  bool isLink(const fs::path& p) const override {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  Result<std::string> readRegularFile(const fs::path& file, std::uintmax_t limit) const override {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened; the type and attributes of
    // the open handle refuse a pipe, a device or anything else that is not a file on a disk.
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(systemError("CreateFileW"));
    const auto failed = [&](Error e) -> Result<std::string> {
      ::CloseHandle(h);
      return std::unexpected(std::move(e));
    };
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return failed(Error{"not a regular file"});
    const std::uintmax_t size =
        (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit) return failed(Error{"larger than the limit"});
    // Up to one byte beyond the limit, which tells a file that grew past it meanwhile.
    std::string bytes;
    std::size_t piece = static_cast<std::size_t>(size) + 1;
    for (;;) {
      const std::size_t at = bytes.size();
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece, 1 << 30));
      bytes.resize(at + chunk);
      DWORD got = 0;
      if (!::ReadFile(h, bytes.data() + at, chunk, &got, nullptr)) {
        return failed(systemError("ReadFile"));
      }
      bytes.resize(at + got);
      if (got == 0) break;
      if (bytes.size() > limit) return failed(Error{"larger than the limit"});
      piece = static_cast<std::size_t>(std::min<std::uintmax_t>(limit - bytes.size(), 65535)) + 1;
    }
    ::CloseHandle(h);
    return bytes;
  }

  static Status writeFile(const fs::path& file, std::string_view bytes, DWORD disposition) {
    const HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::unexpected(systemError("CreateFileW"));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
      DWORD written = 0;
      if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        const Error e = systemError("WriteFile");
        ::CloseHandle(h);
        return std::unexpected(e);
      }
      done += written;
    }
    if (!::FlushFileBuffers(h)) {
      const Error e = systemError("FlushFileBuffers");
      ::CloseHandle(h);
      return std::unexpected(e);
    }
    if (!::CloseHandle(h)) return std::unexpected(systemError("CloseHandle"));
    return {};
  }

  // NTFS journals its folder entries, and a folder cannot be flushed like a file; nothing to do.
  void syncFolder(const fs::path&) const override {}

  std::optional<fs::path> browserPath() const override {
    for (const wchar_t* var : {L"ProgramFiles(x86)", L"ProgramFiles", L"LocalAppData"}) {
      const auto base = env(var);
      if (!base) continue;
      const fs::path edge =
          fs::path(*base) / L"Microsoft" / L"Edge" / L"Application" / L"msedge.exe";
      if (isFile(edge)) return edge;
    }
    return std::nullopt;
  }

  bool startDetached(const std::vector<std::string>& argv) const override {
    auto pi = startArgv(argv);
    if (!pi) return false;
    // Windows keeps no zombie once the handles are closed.
    ::CloseHandle(pi->hThread);
    ::CloseHandle(pi->hProcess);
    return true;
  }

  std::unique_ptr<Child> start(const std::vector<std::string>& argv) const override {
    auto pi = startArgv(argv);
    if (!pi) return nullptr;
    ::CloseHandle(pi->hThread);
    return std::make_unique<Win32Child>(pi->hProcess);
  }

  void openPath(const std::string& target) const override {
    startDetached({"rundll32.exe", "url.dll,FileProtocolHandler", target});
  }

  void messageBox(const std::string& text) const override {
    ::MessageBoxW(
        nullptr, wide(text).c_str(), L"Korvalen",
        MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST | MB_RIGHT | MB_RTLREADING);
  }

  // Edge needs no switch of its own when the user is an administrator.
  bool privileged() const override { return false; }

  bool autostartOn() const override {
    // Read in place: every state reply asks, and a reg.exe child each time would cost tens of
    // milliseconds. Any type of value counts, as for "reg.exe query".
    const LSTATUS r = ::RegGetValueW(HKEY_CURRENT_USER, runSubkey, L"Korvalen", RRF_RT_ANY, nullptr,
                                     nullptr, nullptr);
    return r == ERROR_SUCCESS;
  }

  Status writeAutostart(const fs::path& executable) const override {
    return regStatus({"reg.exe", "add", narrow(runKey), "/v", "Korvalen", "/t", "REG_SZ", "/d",
                      narrow(win32::autostartValue(executable.wstring())), "/f"});
  }

  Status removeAutostart() const override {
    return regStatus({"reg.exe", "delete", narrow(runKey), "/v", "Korvalen", "/f"});
  }

  void removeLater(const fs::path& folder) const override {
    // cmd.exe reads its own command line, not by the argv rules: the text after /c goes in one
    // pair of quotes that cmd takes off, and the folder, quoted inside, may hold nothing that
    // cmd would still act on (a path that does is not removed).
    const auto command = win32::removalCommand(folder.wstring());
    if (!command) return;
    const std::wstring cmd = programPath(L"cmd.exe");
    auto pi = createProcess(cmd, L"cmd.exe /c \"" + *command + L"\"");
    if (!pi) return;
    ::CloseHandle(pi->hThread);
    ::CloseHandle(pi->hProcess);
  }

  void startTray(std::function<void()> open, std::function<void()> quit) const override {
    startWin32Tray(std::move(open), std::move(quit));
  }

  void removeTray() const override { removeWin32Tray(); }

  Owner connectionOwner(Endpoint client, Endpoint server) const override {
    return shell::connectionOwner(client, server);
  }
  Owner portListener(std::uint16_t port) const override { return shell::portListener(port); }
  void configureListener(std::intptr_t socket) const override { shell::configureListener(socket); }
  void claimListener(std::intptr_t socket) const override { shell::claimListener(socket); }

  [[noreturn]] void exitNow() const override { ::ExitProcess(0); }
};

}  // namespace

Platform& system() {
  static Win32Platform platform;
  return platform;
}

}  // namespace korvalen::shell
