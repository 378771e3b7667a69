#include "store/settings_file.hpp"

#include <algorithm>

#include <fstream>
#include <limits>

#include "core/json.hpp"

namespace korvalen {

namespace fs = std::filesystem;

fs::path settingsPath(const shell::Platform& p) {
  const fs::path base = p.configDir().value_or(fs::path("."));
  return base / "Korvalen" / "settings.json";
}

std::string settingsBytes(const Settings& s) {
  return dumpIndented(toJson(s));
}

SettingsRead readSettingsFile(const fs::path& file) {
  SettingsRead r;
  try {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
      if (!ec || ec == std::errc::no_such_file_or_directory) return r;  // absent
    }
    r.kind = SettingsRead::unusable;
    std::ifstream in(file, std::ios::binary);
    if (!in) return r;
    // Up to one byte beyond the limit, which tells a file that is too large. The first piece
    // is the file's size, so a regular file takes one read; one that grew meanwhile, more.
    std::string bytes;
    std::error_code sizeError;
    const auto size = fs::file_size(file, sizeError);
    std::size_t piece =
        sizeError ? 65536
                  : static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxSettingsBytes)) + 1;
    while (bytes.size() <= maxSettingsBytes && in) {
      const std::size_t at = bytes.size();
      bytes.resize(at + piece);
      in.read(bytes.data() + at, static_cast<std::streamsize>(piece));
      bytes.resize(at + static_cast<std::size_t>(in.gcount()));
      piece = 65536;
    }
    if (in.bad()) return r;
    if (bytes.size() > maxSettingsBytes) return r;
    r.bytes = std::move(bytes);
    auto j = parseFirst(*r.bytes, std::numeric_limits<std::int64_t>::max());
    if (!j) return r;
    // A usable file is taken whole: no default is mixed into it.
    Settings parsed;
    if (!fromJson(*j, parsed) || !valid(parsed)) return r;
    if (!parsed.People) parsed.People = std::vector<Person>{};
    r.settings = std::move(parsed);
    r.kind = SettingsRead::usable;
  } catch (...) {
    r.kind = SettingsRead::unusable;
  }
  return r;
}

Settings loadSettings(const shell::Platform& p) {
  SettingsRead r = readSettingsFile(settingsPath(p));
  return r.kind == SettingsRead::usable ? std::move(r.settings) : defaultSettings();
}

Status saveSettings(const shell::Platform& p, const Settings& s) {
  const fs::path path = settingsPath(p);
  const fs::path folder = path.parent_path();
  std::error_code ec;
  // Only a folder made here gets owner-only rights; the user's own choice on an existing one stays.
  const bool made = fs::create_directories(folder, ec);
  if (ec) return std::unexpected(Error{"לא הצלחנו לשמור את ההגדרות (" + ec.message() + ")"});
  if (made) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);

  // Names are appended as paths, not as text: on Windows a path's text form is UTF-8 while a path
  // made from text reads the code page, so a Hebrew folder name would be garbled.
  fs::path tmp = path;
  tmp += ".tmp";
  // Flushed before the rename, so a power cut leaves either the old or the new record.
  if (auto st = p.writeFileDurable(tmp, settingsBytes(s), fs::perms(0600)); !st)
    return std::unexpected(Error{"לא הצלחנו לשמור את ההגדרות (" + st.error().text + ")"});

  // The previous version is given a second name first, settings.json.bak.new (a copy where the
  // file system has no second names), so that settings.json exists at every moment, and it
  // becomes settings.json.bak only once the new record is in place: a save that fails on the
  // way leaves settings.json and settings.json.bak as they were.
  fs::path bak = path;
  bak += ".bak";
  fs::path bakNew = bak;
  bakNew += ".new";
  bool rotate = false;
  if (fs::exists(path, ec)) {
    fs::remove(bakNew, ec);
    rotate = p.linkFile(path, bakNew).has_value();
    if (!rotate) {
      ec.clear();
      rotate = fs::copy_file(path, bakNew, fs::copy_options::overwrite_existing, ec) && !ec;
    }
  }
  ec.clear();
  fs::rename(tmp, path, ec);
  if (ec) {
    const Error failed{"לא הצלחנו לשמור את ההגדרות (" + ec.message() + ")"};
    if (rotate) fs::remove(bakNew, ec);
    return std::unexpected(failed);
  }
  if (rotate) fs::rename(bakNew, bak, ec);
  p.syncFolder(folder);
  return {};
}

}  // namespace korvalen
