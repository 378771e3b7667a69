// The platform on Linux: XDG folders, getrandom, fsync, fork/exec with argument lists,
// xdg-open, zenity/kdialog/xmessage and a desktop entry for autostart.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/tray.hpp"
#include "platform/linux/zone_name.hpp"
#include "platform/platform.hpp"
#include "platform/sockets.hpp"

namespace korvalen::shell {
namespace {

// The name of the computer's zone: TZ when set (a leading colon dropped), else the zoneinfo file
// /etc/localtime links to, else /etc/timezone.
std::string zoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) return tz[0] == ':' ? tz + 1 : tz;
  std::error_code ec;
  const fs::path link = fs::read_symlink("/etc/localtime", ec);
  if (!ec) return link.string();
  std::ifstream in("/etc/timezone");
  std::string name;
  std::getline(in, name);
  return name;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

Error systemError(const std::string& what, int err) {
  return Error{what + ": " + std::strerror(err)};
}

// Writes a whole file, created with `extra` (O_TRUNC: replace, O_EXCL: only where nothing
// stands), flushed to the disk before returning. The mode is set on the open file too, since
// O_CREAT applies it only to a file it creates (and then masked by the umask).
Status writeFile(const fs::path& file, std::string_view bytes, fs::perms mode, int extra) {
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extra, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(systemError("open " + file.string(), errno));
  const auto failed = [&](const char* what) -> Status {
    const int err = errno;
    ::close(fd);
    return std::unexpected(systemError(what + (" " + file.string()), err));
  };
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return failed("fchmod");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("write");
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return failed("fsync");
  if (::close(fd) != 0) return std::unexpected(systemError("close " + file.string(), errno));
  return {};
}

bool executable(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// The full path of a program named on PATH (or given with a slash), or none.
std::optional<fs::path> findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return executable(name) ? std::optional<fs::path>(name) : std::nullopt;
  }
  const auto path = env("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / name;
    if (executable(candidate)) return candidate;
  }
  return std::nullopt;
}

// Starts argv[0] (found on PATH) with the rest as arguments. When detach is true the program is
// started through an intermediate child, so it is re-parented and never left as a zombie.
// Returns the pid of the started program (detached: 0), or -1 when it could not be started.
pid_t spawn(const std::vector<std::string>& argv, bool detach) {
  if (argv.empty()) return -1;
  const auto program = findProgram(argv[0]);
  if (!program) return -1;
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  const std::string file = program->string();
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    if (devnull >= 0) ::close(devnull);
    return -1;
  }
  if (pid == 0) {
    ::close(pipefd[0]);
    if (detach) {
      ::setsid();
      const pid_t grandchild = ::fork();
      if (grandchild < 0) _exit(1);
      if (grandchild > 0) _exit(0);
    }
    // Report a failed exec through the pipe; a successful exec closes it (close-on-exec).
    const int keep = pipefd[1];
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    // close_range would close the pipe as well; move it to fd 3 first.
    if (keep != 3) {
      ::dup3(keep, 3, O_CLOEXEC);
    }
    ::syscall(SYS_close_range, 4U, ~0U, 0U);
    ::execv(file.c_str(), args.data());
    const int err = errno;
    [[maybe_unused]] auto n = ::write(3, &err, sizeof err);
    _exit(127);
  }
  ::close(pipefd[1]);
  if (devnull >= 0) ::close(devnull);
  if (detach) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  int err = 0;
  ssize_t n;
  while ((n = ::read(pipefd[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(pipefd[0]);
  if (n > 0) {
    if (!detach) {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    return -1;
  }
  return detach ? 0 : pid;
}

class LinuxChild final : public Child {
 public:
  explicit LinuxChild(pid_t pid) : pid_(pid) {}
  ~LinuxChild() override {
    if (!ended_) {
      kill();
    }
  }
  bool wait(std::chrono::milliseconds limit) override {
    if (ended_) return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      if (r < 0 && errno != EINTR) {
        ended_ = true;
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void kill() override {
    if (ended_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
  }
  int exitCode() const override { return code_; }

 private:
  pid_t pid_;
  bool ended_ = false;
  int code_ = -1;
};

class LinuxPlatform final : public Platform {
 public:
  std::optional<fs::path> configDir() const override {
    if (auto x = env("XDG_CONFIG_HOME")) return fs::path(*x);
    if (auto h = env("HOME")) return fs::path(*h) / ".config";
    return std::nullopt;
  }

  std::optional<fs::path> cacheDir() const override {
    if (auto x = env("XDG_CACHE_HOME")) return fs::path(*x);
    if (auto h = env("HOME")) return fs::path(*h) / ".cache";
    return std::nullopt;
  }

  fs::path tempDir() const override { return fs::path(env("TMPDIR").value_or("/tmp")); }

  fs::path documentsDir() const override {
    const auto home = env("HOME");
    // xdg-user-dirs keeps the user's own name for the folder (it may be translated).
    if (auto config = configDir()) {
      std::ifstream in(*config / "user-dirs.dirs");
      std::string line;
      while (std::getline(in, line)) {
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (!line.starts_with(key)) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME")) {
          if (!home) break;
          value = *home + value.substr(5);
        }
        if (!value.empty() && value.front() == '/') return fs::path(value);
      }
    }
    return home ? fs::path(*home) / "Documents" : fs::path("Documents");
  }

  Result<fs::path> executablePath() const override {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(Error{ec.message()});
    return p;
  }

  TimeValue now() const override {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    return TimeValue{static_cast<std::int64_t>(t), static_cast<std::int64_t>(local.tm_gmtoff)};
  }

  std::int64_t utcOffset(std::int64_t t) const override {
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm local{};
    if (!::localtime_r(&at, &local)) return now().offset;
    return static_cast<std::int64_t>(local.tm_gmtoff);
  }

  bool israelZone() const override { return isIsraelZoneName(zoneName()); }

  Status randomBytes(std::span<unsigned char> out) const override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(systemError("getrandom", errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  Status writeFileDurable(const fs::path& file, std::string_view bytes,
                          fs::perms mode) const override {
    return writeFile(file, bytes, mode, O_TRUNC);
  }

  // O_EXCL alone already refuses a link at the name; O_NOFOLLOW says so where it is read.
  Status writeNewFile(const fs::path& file, std::string_view bytes, fs::perms mode) const override {
    return writeFile(file, bytes, mode, O_EXCL | O_NOFOLLOW);
  }

  Result<std::string> readRegularFile(const fs::path& file, std::uintmax_t limit) const override {
    // Looked at before opening, so that no device is opened at all (opening one may act), and
    // again on the open file, in case the name changed in between: O_NONBLOCK keeps the open
    // of a FIFO from waiting for a writer, and O_NOCTTY a terminal from becoming ours.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
      return std::unexpected(systemError("stat " + file.string(), errno));
    const auto notRegular = [&] {
      return std::unexpected(Error{"not a regular file: " + file.string()});
    };
    if (!S_ISREG(st.st_mode)) return notRegular();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(systemError("open " + file.string(), errno));
    const auto failed = [&](Error e) -> Result<std::string> {
      ::close(fd);
      return std::unexpected(std::move(e));
    };
    if (::fstat(fd, &st) != 0) return failed(systemError("fstat " + file.string(), errno));
    if (!S_ISREG(st.st_mode)) return failed(notRegular().error());
    const auto tooLarge = [&] { return Error{"larger than the limit: " + file.string()}; };
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return failed(tooLarge());
    // Up to one byte beyond the limit, which tells a file that grew past it meanwhile.
    std::string bytes;
    std::size_t piece = static_cast<std::size_t>(st.st_size) + 1;
    for (;;) {
      const std::size_t at = bytes.size();
      bytes.resize(at + piece);
      const ssize_t n = ::read(fd, bytes.data() + at, piece);
      if (n < 0) {
        const int err = errno;
        bytes.resize(at);
        if (err == EINTR) continue;
        return failed(systemError("read " + file.string(), err));
      }
      bytes.resize(at + static_cast<std::size_t>(n));
      if (n == 0) break;
      if (bytes.size() > limit) return failed(tooLarge());
      piece = static_cast<std::size_t>(std::min<std::uintmax_t>(limit - bytes.size(), 65535)) + 1;
    }
    ::close(fd);
    return bytes;
  }

  bool isLink(const fs::path& p) const override {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
  }
  void syncFolder(const fs::path& folder) const override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  std::optional<fs::path> browserPath() const override {
    if (auto b = env("KORVALEN_BROWSER")) {
      if (executable(*b)) return fs::path(*b);
    }
    for (const char* name : {"microsoft-edge", "microsoft-edge-stable", "google-chrome",
                             "google-chrome-stable", "chromium", "chromium-browser"}) {
      if (auto p = findProgram(name)) return p;
    }
    return std::nullopt;
  }

  bool startDetached(const std::vector<std::string>& argv) const override {
    return spawn(argv, true) == 0;
  }

  std::unique_ptr<Child> start(const std::vector<std::string>& argv) const override {
    const pid_t pid = spawn(argv, false);
    if (pid <= 0) return nullptr;
    return std::make_unique<LinuxChild>(pid);
  }

  void openPath(const std::string& target) const override { startDetached({"xdg-open", target}); }

  void messageBox(const std::string& text) const override {
    const std::vector<std::vector<std::string>> tools = {
        {"zenity", "--info", "--no-markup", "--title", "Korvalen", "--text", text},
        {"kdialog", "--title", "Korvalen", "--msgbox", text},
        {"xmessage", "-center", text},
    };
    for (const auto& argv : tools) {
      if (auto child = start(argv)) {
        while (!child->wait(std::chrono::hours(24))) {
        }
        return;
      }
    }
  }

  bool privileged() const override { return ::geteuid() == 0; }

  bool autostartOn() const override {
    std::error_code ec;
    return fs::exists(autostartFile(), ec);
  }

  Status writeAutostart(const fs::path& executable) const override {
    const fs::path file = autostartFile();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected(Error{ec.message()});
    const std::string entry = autostartEntry(executable);
    const fs::path tmp = file.string() + ".tmp";
    if (auto st = writeFileDurable(tmp, entry, fs::perms(0644)); !st) return st;
    fs::rename(tmp, file, ec);
    if (ec) {
      fs::remove(tmp, ec);
      return std::unexpected(Error{"rename autostart entry"});
    }
    return {};
  }

  Status removeAutostart() const override {
    std::error_code ec;
    fs::remove(autostartFile(), ec);
    if (ec) return std::unexpected(Error{ec.message()});
    return {};
  }

  Status writeMenuEntry(const fs::path& executable, const fs::path& icon) const override {
    const fs::path file = menuFile();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected(Error{ec.message()});
    return writeFileDurable(file, menuEntry(executable, icon), fs::perms(0644));
  }

  void removeMenuEntry() const override {
    std::error_code ec;
    fs::remove(menuFile(), ec);
  }

  void removeLater(const fs::path& folder) const override {
    // The folder is a positional argument of the shell, never part of the command text.
    startDetached(
        {"/bin/sh", "-c", "sleep 3; rm -rf -- \"$1\"", "korvalen-uninstall", folder.string()});
  }

  void startTray(std::function<void()> open, std::function<void()> quit) const override {
    // The icon file is the one installing writes for the applications menu.
    const auto data = (cacheDir() ? *cacheDir() : tempDir()) / "Korvalen" / "korvalen.png";
    startLinuxTray(data, std::move(open), std::move(quit));
  }

  void removeTray() const override { removeLinuxTray(); }

  Owner connectionOwner(Endpoint client, Endpoint server) const override {
    return shell::connectionOwner(client, server);
  }
  Owner portListener(std::uint16_t port) const override { return shell::portListener(port); }
  void configureListener(std::intptr_t socket) const override { shell::configureListener(socket); }
  void claimListener(std::intptr_t socket) const override { shell::claimListener(socket); }

  [[noreturn]] void exitNow() const override { ::_exit(0); }

 private:
  fs::path menuFile() const {
    fs::path base;
    if (auto x = env("XDG_DATA_HOME")) {
      base = *x;
    } else if (auto h = env("HOME")) {
      base = fs::path(*h) / ".local" / "share";
    } else {
      base = ".";
    }
    return base / "applications" / "korvalen.desktop";
  }

  fs::path autostartFile() const {
    const fs::path base = configDir().value_or(fs::path("."));
    return base / "autostart" / "korvalen.desktop";
  }
};

}  // namespace

Platform& system() {
  static LinuxPlatform platform;
  return platform;
}

}  // namespace korvalen::shell
