#include "support/fake_platform.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include "calendar/arithmetic.hpp"

namespace korvalen::testing {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = fs::temp_directory_path();
  for (;;) {
    path_ = base / ("korvalen-test-" + std::to_string(rd()) + std::to_string(rd()));
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

FakePlatform::FakePlatform(fs::path root)
    : config(root / "config"),
      cache(root / "cache"),
      temp(root / "tmp"),
      documents(root / "Documents"),
      executable(root / "bin" / "korvalen") {}

Status FakePlatform::randomBytes(std::span<unsigned char> out) const {
  static std::mutex m;
  static std::mt19937_64 gen{std::random_device{}()};
  std::lock_guard lock(m);
  for (auto& b : out) b = static_cast<unsigned char>(gen());
  return {};
}

Status FakePlatform::writeFileDurable(const fs::path& file, std::string_view bytes,
                                      fs::perms mode) const {
  if (failWrites) return std::unexpected(Error{"disk full"});
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(Error{"cannot open " + file.string()});
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return std::unexpected(Error{"cannot write " + file.string()});
  std::error_code ec;
  fs::permissions(file, mode, ec);
  if (afterWrite) afterWrite(file);
  return {};
}

Status FakePlatform::writeNewFile(const fs::path& file, std::string_view bytes,
                                  fs::perms mode) const {
  if (failWrites) return std::unexpected(Error{"disk full"});
  // The real one creates exclusively; here the real one is used for that step.
  auto st = shell::system().writeNewFile(file, bytes, mode);
  if (st && afterWrite) afterWrite(file);
  return st;
}

bool FakePlatform::startDetached(const std::vector<std::string>& argv) const {
  {
    std::lock_guard lock(mu);
    detached.push_back(argv);
  }
  if (onStartDetached) onStartDetached(argv);
  return browserStarts;
}

void FakePlatform::openPath(const std::string& target) const {
  std::lock_guard lock(mu);
  opened.push_back(target);
}

void FakePlatform::messageBox(const std::string& text) const {
  {
    std::lock_guard lock(mu);
    boxes.push_back(text);
  }
  if (onMessageBox) onMessageBox(text);
}

bool FakePlatform::autostartOn() const {
  std::lock_guard lock(mu);
  return autostartEntry;
}

Status FakePlatform::writeAutostart(const fs::path& exe) const {
  std::lock_guard lock(mu);
  if (failAutostart) return std::unexpected(Error{"reg failed"});
  autostartWrites.push_back(exe);
  const_cast<FakePlatform*>(this)->autostartEntry = true;
  return {};
}

Status FakePlatform::removeAutostart() const {
  std::lock_guard lock(mu);
  if (failAutostart) return std::unexpected(Error{"reg failed"});
  const_cast<FakePlatform*>(this)->autostartEntry = false;
  return {};
}

void FakePlatform::removeLater(const fs::path& folder) const {
  std::lock_guard lock(mu);
  removedLater.push_back(folder);
}

void FakePlatform::setLocal(int year, int month, int day, int hour, int minute,
                            std::int64_t zoneOffset) {
  // Local wall time from the day number of the civil date, then back to UTC.
  const std::int64_t days = civilDay(year, month, day) - 719163;
  const std::int64_t local = days * 86400 + hour * 3600 + minute * 60;
  unixTime = local - zoneOffset;
  offset = zoneOffset;
}

}  // namespace korvalen::testing
