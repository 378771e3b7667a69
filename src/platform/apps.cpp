#include "platform/apps.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "core/assets.hpp"
#include "core/compare.hpp"

namespace korvalen::shell {
namespace {

#ifdef _WIN32
constexpr const char* installedName = "Korvalen.exe";
#else
constexpr const char* installedName = "korvalen";
#endif

// What the browser keeps of sites in a profile (Chromium's names; a name that a version does not
// use is simply not there): service workers, the caches, every kind of site storage, cookies
// and network state, and the sessions it could restore.
constexpr const char* siteData[] = {
    "Service Worker", "Cache", "Code Cache", "GPUCache", "DawnCache", "DawnGraphiteCache",
    "DawnWebGPUCache", "Local Storage", "Session Storage", "Sessions", "IndexedDB", "File System",
    "blob_storage", "databases", "WebStorage", "Storage", "shared_proto_db", "Shared Dictionary",
    "SharedStorage", "SharedStorage-wal", "Network", "Cookies", "Cookies-journal",
    "Network Persistent State", "TransportSecurity", "Reporting and NEL",
    "Reporting and NEL-journal", "Trust Tokens", "Trust Tokens-journal", "Platform Notifications",
    "Current Session", "Current Tabs", "Last Session", "Last Tabs", "History", "History-journal",
    "Visited Links", "Top Sites", "Top Sites-journal", "Favicons", "Favicons-journal",
    "Web Data", "Web Data-journal", "Login Data", "Login Data-journal"};
// The caches beside the profiles.
constexpr const char* sharedCaches[] = {"GrShaderCache", "ShaderCache", "GraphiteDawnCache",
                                        "DawnCache", "GPUCache"};

// A folder of this program's own: there, and no link.
bool realFolder(const Platform& platform, const fs::path& p) {
  std::error_code ec;
  return !platform.isLink(p) && fs::is_directory(fs::symlink_status(p, ec));
}

// Removes a file, or a folder with everything in it, without going through any link: a link is
// removed itself and what it points to stays. Failures (a file in use) leave that entry.
void removeTree(const Platform& platform, const fs::path& top) {
  struct Entry {
    fs::path path;
    bool opened = false;  // its own entries are on the stack above it
  };
  std::vector<Entry> stack{{top}};
  while (!stack.empty()) {
    std::error_code ec;
    if (stack.back().opened || !realFolder(platform, stack.back().path)) {
      fs::remove(stack.back().path, ec);
      stack.pop_back();
      continue;
    }
    stack.back().opened = true;
    const fs::path folder = stack.back().path;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      stack.push_back({it->path()});
  }
}

}  // namespace

fs::path dataDir(const Platform& p) {
  if (auto cache = p.cacheDir()) return *cache / "Korvalen";
  return p.tempDir() / "Korvalen";
}

fs::path windowProfile(const Platform& p) {
  return dataDir(p) / "window";
}

void clearWindowProfile(const Platform& p) {
  const fs::path data = dataDir(p);
  const fs::path profile = windowProfile(p);
  if (!realFolder(p, data) || !realFolder(p, profile)) return;
  for (const char* name : sharedCaches) removeTree(p, profile / name);
  const fs::path own = profile / "Default";
  if (!realFolder(p, own)) return;
  for (const char* name : siteData) removeTree(p, own / name);
}

std::vector<std::string> appArguments(const Platform& p, const std::string& url, int width,
                                      int height) {
  std::vector<std::string> args;
  // Chromium refuses to run as root without it; never added otherwise.
  if (p.privileged()) args.push_back("--no-sandbox");
  args.push_back("--app=" + url);
  args.push_back("--user-data-dir=" + windowProfile(p).string());
  args.push_back("--no-first-run");
  args.push_back("--no-default-browser-check");
  args.push_back("--disable-features=Translate");
  args.push_back("--autoplay-policy=no-user-gesture-required");
  args.push_back("--window-size=" + std::to_string(width) + "," + std::to_string(height));
  return args;
}

bool openApp(const Platform& p, const std::string& url, int width, int height, bool fallback) {
  if (auto browser = p.browserPath()) {
    std::vector<std::string> argv{browser->string()};
    for (auto& a : appArguments(p, url, width, height)) argv.push_back(std::move(a));
    if (p.startDetached(argv)) return true;
  }
  if (fallback) p.openPath(url);
  return false;
}

fs::path installedPath(const Platform& p) {
  return dataDir(p) / installedName;
}

Result<fs::path> install(const Platform& p) {
  auto running = p.executablePath();
  if (!running) return running;
  const fs::path target = installedPath(p);
  if (equalIgnoringAsciiCase(running->string(), target.string())) return *running;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return *running;
  fs::permissions(target.parent_path(), fs::perms(0755), ec);
  // Appended as a path, not as text: on Windows the text form and the path form differ in encoding.
  fs::path part = target;
  part += ".new";
  // A stale copy from an earlier attempt is overwritten.
  fs::copy_file(*running, part, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fs::remove(part, ec);
    return *running;
  }
  fs::permissions(part, fs::perms(0755), ec);
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    return *running;
  }
  return target;
}

Status setAutostart(const Platform& p, bool on) {
  if (!on) {
    if (!p.autostartOn()) return {};
    return p.removeAutostart();
  }
  auto path = install(p);
  if (!path) return std::unexpected(path.error());
  if (auto st = p.writeAutostart(*path); !st) return st;
  // Where users look for a program: the applications menu, with the emblem as its icon.
  const fs::path icon = dataDir(p) / "korvalen.png";
  std::error_code ec;
  fs::create_directories(icon.parent_path(), ec);
  {
    std::ofstream out(icon, std::ios::binary | std::ios::trunc);
    const auto png = assets::get("emblem.png");
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
  }
  (void)p.writeMenuEntry(*path, icon);
  return {};
}

void uninstall(const Platform& p) {
  (void)setAutostart(p, false);
  p.removeMenuEntry();
  p.removeLater(dataDir(p));
}

}  // namespace korvalen::shell
