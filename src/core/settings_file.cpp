#include "core/settings_file.hpp"

#include <fstream>
#include <iterator>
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

namespace {

// The whole file in one read where its size is known (a regular file), else streamed.
std::string readAll(std::ifstream& in) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) {
    in.clear();
    in.seekg(0, std::ios::beg);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));  // shorter if it shrank meanwhile
  return bytes;
}

}  // namespace

Settings loadSettings(const shell::Platform& p) {
  Settings result = defaultSettings();
  try {
    std::ifstream in(settingsPath(p), std::ios::binary);
    if (in) {
      const std::string bytes = readAll(in);
      if (auto j = parseFirst(bytes, std::numeric_limits<std::int64_t>::max()); j) {
        // A usable file is taken whole: no default is mixed into it.
        Settings parsed;
        if (fromJson(*j, parsed) && valid(parsed)) result = std::move(parsed);
      }
    }
  } catch (...) {
    result = defaultSettings();
  }
  if (!result.People) result.People = std::vector<Person>{};
  return result;
}

Status saveSettings(const shell::Platform& p, const Settings& s) {
  const fs::path path = settingsPath(p);
  const fs::path folder = path.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(Error{"לא הצלחנו לשמור את ההגדרות (" + ec.message() + ")"});
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);

  // Names are appended as paths, not as text: on Windows a path's text form is UTF-8 while a path
  // made from text reads the code page, so a Hebrew folder name would be garbled.
  fs::path tmp = path;
  tmp += ".tmp";
  // Flushed before the rename, so a power cut leaves either the old or the new record.
  if (auto st = p.writeFileDurable(tmp, settingsBytes(s), fs::perms(0600)); !st)
    return std::unexpected(Error{"לא הצלחנו לשמור את ההגדרות (" + st.error().text + ")"});

  // The previous version becomes settings.json.bak by a second name for the same file rather than
  // by moving it away, so that settings.json exists at every moment; the rename below then
  // replaces it in one step.
  fs::path bak = path;
  bak += ".bak";
  if (fs::exists(path, ec)) {
    fs::remove(bak, ec);
    fs::create_hard_link(path, bak, ec);
    if (ec) fs::copy_file(path, bak, fs::copy_options::overwrite_existing, ec);
  }
  ec.clear();
  fs::rename(tmp, path, ec);
  p.syncFolder(folder);
  if (ec) return std::unexpected(Error{"לא הצלחנו לשמור את ההגדרות (" + ec.message() + ")"});
  return {};
}

}  // namespace korvalen
