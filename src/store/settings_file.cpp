#include "store/settings_file.hpp"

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

SettingsRead readSettingsFile(const shell::Platform& p, const fs::path& file) {
  SettingsRead r;
  try {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
      if (!ec || ec == std::errc::no_such_file_or_directory) return r;  // absent
    }
    r.kind = SettingsRead::unusable;
    // Only a regular file, opened without waiting: a FIFO or a device at the name must not hold
    // start-up (and the port) forever.
    auto bytes = p.readRegularFile(file, maxSettingsBytes);
    if (!bytes) return r;
    r.bytes = std::move(*bytes);
    // The whole file is one record: bytes after it are damage, and taking the record alone
    // would drop them at the next saves.
    auto j = parseWhole(*r.bytes);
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
  SettingsRead r = readSettingsFile(p, settingsPath(p));
  return r.kind == SettingsRead::usable ? std::move(r.settings) : defaultSettings();
}

Status saveSettings(const shell::Platform& p, const Settings& s) {
  const fs::path path = settingsPath(p);
  const fs::path folder = path.parent_path();
  std::error_code ec;
  // Only a folder made here gets owner-only rights; the user's own choice on an existing one stays.
  const bool made = fs::create_directories(folder, ec);
  if (ec) return fail(ErrorCode::saveFailed, "לא הצלחנו לשמור את ההגדרות (" + ec.message() + ")");
  if (made) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);

  // Names are appended as paths, not as text: on Windows a path's text form is UTF-8 while a path
  // made from text reads the code page, so a Hebrew folder name would be garbled.
  fs::path tmp = path;
  tmp += ".tmp";
  // Created new where nothing stands, so that the record is never written through a link planted
  // at that name: what an interrupted save left there is removed first (a link is removed itself,
  // never what it points to). Flushed before the rename, so a power cut leaves either the old or
  // the new record.
  fs::remove(tmp, ec);
  if (auto st = p.writeNewFile(tmp, settingsBytes(s), fs::perms(0600)); !st)
    return fail(ErrorCode::saveFailed, "לא הצלחנו לשמור את ההגדרות (" + st.error().text + ")");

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
      // The copy is made only where nothing stands, so it never writes through a link either.
      auto previous = p.readRegularFile(path, maxSettingsBytes);
      rotate = previous && p.writeNewFile(bakNew, *previous, fs::perms(0600));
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
