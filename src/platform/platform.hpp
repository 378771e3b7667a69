#pragma once
// Everything that touches the operating system goes through Platform: folders, time, random
// bytes, durable file writes, starting programs, the autostart entry, the message box and the end
// of the process, the owners of sockets. One implementation per system (linux/, win32/); tests use
// a fake.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/error.hpp"
#include "platform/owner.hpp"

namespace korvalen::shell {

namespace fs = std::filesystem;

// A started program that the caller may wait for or kill.
class Child {
 public:
  virtual ~Child() = default;
  // Waits until the program ends or the time is up; true when it has ended.
  virtual bool wait(std::chrono::milliseconds limit) = 0;
  virtual void kill() = 0;
  // The exit status once ended (-1 when it ended by a signal or is unknown).
  virtual int exitCode() const = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Folders. configDir is empty when the system cannot name one.
  virtual std::optional<fs::path> configDir() const = 0;
  virtual std::optional<fs::path> cacheDir() const = 0;
  virtual fs::path tempDir() const = 0;
  virtual fs::path documentsDir() const = 0;
  virtual Result<fs::path> executablePath() const = 0;

  // The current local time.
  virtual TimeValue now() const = 0;
  // The UTC offset (seconds east) of the computer's own zone at Unix time t, summer time
  // included; without the zone's rules, the offset it has now.
  virtual std::int64_t utcOffset(std::int64_t t) const {
    (void)t;
    return now().offset;
  }
  // True when the computer's zone is Israel's.
  virtual bool israelZone() const { return false; }

  // Bytes from the system's cryptographic random source.
  virtual Status randomBytes(std::span<unsigned char> out) const = 0;

  // Reads a whole regular file of at most `limit` bytes. It is opened without waiting, so a FIFO
  // or a device at the name never holds the caller up; anything but a regular file (a FIFO, a
  // device, a folder), a larger file, a missing one or a failed read is an error.
  virtual Result<std::string> readRegularFile(const fs::path& file, std::uintmax_t limit) const = 0;

  // Writes a whole file and flushes it to the disk before returning; the file ends with the
  // given mode (permission bits; on Windows only whether it is read-only), also when it existed.
  virtual Status writeFileDurable(const fs::path& file, std::string_view bytes,
                                  fs::perms mode) const = 0;
  // The same for a new file only: fails, touching nothing, when anything stands at the name (a
  // link there is never followed).
  virtual Status writeNewFile(const fs::path& file, std::string_view bytes,
                              fs::perms mode) const = 0;
  // Gives a file a second name (a hard link); fails when the name is taken or the file system
  // has no such links.
  virtual Status linkFile(const fs::path& from, const fs::path& to) const {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) return std::unexpected(Error{ec.message()});
    return {};
  }
  // Flushes a folder's entries (renames inside it) to the disk; failures are not reported.
  virtual void syncFolder(const fs::path& folder) const = 0;
  // True when the path itself is a link (on Windows any reparse point, a junction too), whether
  // or not what it points to exists; false for a missing path. Removals that must stay inside a
  // folder ask this before going down.
  virtual bool isLink(const fs::path& p) const = 0;

  // Programs, always started with argument lists.
  // The app-mode browser, or none.
  virtual std::optional<fs::path> browserPath() const = 0;
  // Starts a program detached, without waiting; true when it was started.
  virtual bool startDetached(const std::vector<std::string>& argv) const = 0;
  // Starts a program that the caller waits for; none when it could not be started.
  virtual std::unique_ptr<Child> start(const std::vector<std::string>& argv) const = 0;
  // Hands a URL, file or folder to the system's default handler; failures are ignored.
  virtual void openPath(const std::string& target) const = 0;
  // Shows a text in a plain message box and returns when it is closed.
  virtual void messageBox(const std::string& text) const = 0;
  // True when running with administrator rights (the browser then needs --no-sandbox on Linux).
  virtual bool privileged() const = 0;

  // The per-user autostart entry, pointing at an executable started with "--background".
  virtual bool autostartOn() const = 0;
  virtual Status writeAutostart(const fs::path& executable) const = 0;
  virtual Status removeAutostart() const = 0;
  // The entry of the desktop's applications menu that starts the installed copy (where the
  // desktop has one); kept when autostart is turned off, removed at uninstall.
  virtual Status writeMenuEntry(const fs::path& executable, const fs::path& icon) const {
    (void)executable;
    (void)icon;
    return {};
  }
  virtual void removeMenuEntry() const {}
  // Removes a folder a few seconds from now, after this process has ended.
  virtual void removeLater(const fs::path& folder) const = 0;

  // The tray icon (a status-notifier icon on Linux): started on a thread of its own, it calls
  // open for its first menu item (and a click where the desktop has one) and quit for the
  // second. Without a tray host or its library the program runs on without an icon.
  virtual void startTray(std::function<void()> open, std::function<void()> quit) const {
    (void)open;
    (void)quit;
  }
  // Takes the icon away; safe from any thread, more than once, and before it was shown.
  virtual void removeTray() const {}

  // The program's sockets on 127.0.0.1.
  // The account of the client socket of the established connection between exactly these two ends
  // (client and server as the server's accepted socket sees them): own when it is the account this
  // process runs as; other when it is another account's, or when no established connection has
  // exactly these ends (one in another state, such as a root socket's TIME_WAIT left behind, or the
  // same port from another address, is no proof of anything); unknown when the system cannot say
  // now (an error, or, under Wine, a socket that its process has not used yet).
  virtual Owner connectionOwner(Endpoint client, Endpoint server) const = 0;
  // The account of the socket that a connection to 127.0.0.1:port would reach (one listening on
  // that address, or on every address): own only when it is the account this process runs as;
  // other for another account's; unknown when nothing listens there (a port bound by a socket
  // that does not listen included) or the owner cannot be told. Callers count unknown as another
  // account's.
  virtual Owner portListener(std::uint16_t port) const = 0;
  // Makes a second listener on the same address fail, on every system, while a restart is not
  // held up by connections of the previous copy that are still closing.
  virtual void configureListener(std::intptr_t socket) const = 0;
  // Called once the socket listens: makes sure that the system's socket table names this process
  // as the listener's owner, which a second copy of this account checks before it hands over.
  virtual void claimListener(std::intptr_t socket) const = 0;

  // Ends the process at once with exit code 0.
  [[noreturn]] virtual void exitNow() const = 0;
};

// The tray icon's two menu items, the same on every system.
inline constexpr const char* trayOpenLabel = "פתיחת Korvalen";
inline constexpr const char* trayQuitLabel = "סגירת התוכנה";

// The platform of the running system.
Platform& system();

}  // namespace korvalen::shell
