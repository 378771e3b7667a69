#pragma once
// Test doubles: a temporary folder that removes itself, and a platform whose folders, clock,
// browser and message box are set by the test and whose calls are recorded.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace korvalen::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readFile(const fs::path& p);
void writeFile(const fs::path& p, std::string_view bytes);

// Thrown by exitNow, so a test can see that the program would have ended.
struct ExitCalled {};

class FakePlatform : public shell::Platform {
 public:
  explicit FakePlatform(fs::path root);

  // Settable by tests.
  std::optional<fs::path> config, cache;
  fs::path temp, documents, executable;
  std::atomic<std::int64_t> unixTime{0}, offset{0};
  std::optional<fs::path> browser;
  bool browserStarts = true;
  bool autostartEntry = false;
  bool failAutostart = false;
  bool failWrites = false;
  bool failLinks = false;  // as on a file system without hard links
  // Runs after each successful write, with the file written (a test can spoil what comes next).
  std::function<void(const fs::path&)> afterWrite;
  // Runs for each message box (the box "stays open" until it returns).
  std::function<void(const std::string&)> onMessageBox;
  // Runs after each detached start is recorded: a test can play the started window's part.
  std::function<void(const std::vector<std::string>&)> onStartDetached;

  // Recorded calls.
  mutable std::mutex mu;
  mutable std::vector<std::vector<std::string>> detached;
  mutable std::vector<std::string> opened;
  mutable std::vector<std::string> boxes;
  mutable std::vector<fs::path> removedLater;
  mutable std::vector<fs::path> autostartWrites;

  std::optional<fs::path> configDir() const override { return config; }
  std::optional<fs::path> cacheDir() const override { return cache; }
  fs::path tempDir() const override { return temp; }
  fs::path documentsDir() const override { return documents; }
  Result<fs::path> executablePath() const override { return executable; }
  TimeValue now() const override { return TimeValue{unixTime.load(), offset.load()}; }
  Status randomBytes(std::span<unsigned char> out) const override;
  Status writeFileDurable(const fs::path& file, std::string_view bytes,
                          fs::perms mode) const override;
  Status writeNewFile(const fs::path& file, std::string_view bytes, fs::perms mode) const override;
  bool isLink(const fs::path& p) const override { return shell::system().isLink(p); }
  // The real sockets: a server bound in a test asks the system whose its connections are.
  shell::Owner connectionOwner(shell::Endpoint client, shell::Endpoint server) const override {
    return shell::system().connectionOwner(client, server);
  }
  shell::Owner portListener(std::uint16_t port) const override {
    return shell::system().portListener(port);
  }
  void configureListener(std::intptr_t socket) const override {
    shell::system().configureListener(socket);
  }
  void claimListener(std::intptr_t socket) const override { shell::system().claimListener(socket); }
  Result<std::string> readRegularFile(const fs::path& file, std::uintmax_t limit) const override {
    return shell::system().readRegularFile(file, limit);
  }
  Status linkFile(const fs::path& from, const fs::path& to) const override {
    if (failLinks) return std::unexpected(Error{"no links"});
    return shell::Platform::linkFile(from, to);
  }
  void syncFolder(const fs::path&) const override {}
  std::optional<fs::path> browserPath() const override { return browser; }
  bool startDetached(const std::vector<std::string>& argv) const override;
  // Real programs: tests of the PDF export use small scripts as the browser.
  std::unique_ptr<shell::Child> start(const std::vector<std::string>& argv) const override {
    return shell::system().start(argv);
  }
  void openPath(const std::string& target) const override;
  void messageBox(const std::string& text) const override;
  bool privileged() const override { return false; }
  bool autostartOn() const override;
  Status writeAutostart(const fs::path& executable) const override;
  Status removeAutostart() const override;
  void removeLater(const fs::path& folder) const override;
  [[noreturn]] void exitNow() const override { throw ExitCalled{}; }

  // Sets the clock to a local wall time given as a civil date and hour, in a zone offset.
  void setLocal(int year, int month, int day, int hour, int minute = 0,
                std::int64_t zoneOffset = 0);
};

}  // namespace korvalen::testing
