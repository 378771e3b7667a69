#include "store/settings_recovery.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "core/path_text.hpp"
#include "store/settings_file.hpp"

namespace korvalen {

namespace fs = std::filesystem;

namespace {

// At most this many numbered names are tried for one kept file.
constexpr int maxNumber = 100;

// The local date and time as YYYYMMDD-HHMMSS.
std::string stamp(const TimeValue& t) {
  const std::int64_t local = t.local();
  const std::int64_t days = TimeValue::floorDiv(local, 86400);
  const std::int64_t secs = local - days * 86400;
  const std::chrono::year_month_day d{std::chrono::sys_days{std::chrono::days{days}}};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u-%02lld%02lld%02lld", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()),
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  return buf;
}

// True when the two files hold the same bytes (compared piece by piece).
bool sameContent(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  const auto sa = fs::file_size(a, ec1), sb = fs::file_size(b, ec2);
  if (ec1 || ec2 || sa != sb) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  char px[65536], py[65536];
  while (x && y) {
    x.read(px, sizeof px);
    y.read(py, sizeof py);
    if (x.gcount() != y.gcount() || !std::equal(px, px + x.gcount(), py)) return false;
  }
  return !x.bad() && !y.bad() && x.eof() && y.eof();
}

// A kept file of the same content, if there is one (a file kept at an earlier start that ended
// without a save).
std::optional<fs::path> alreadyKept(const fs::path& file, const fs::path& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& candidate = it->path();
    if (!candidate.filename().native().starts_with(prefix.native())) continue;
    std::error_code eq;
    if (fs::equivalent(file, candidate, eq) || sameContent(file, candidate)) return candidate;
  }
  return std::nullopt;
}

// " (מתאריך d.m.yyyy)": the local date on which the last copy was written, or nothing when
// the file system does not tell.
std::string bakDate(const shell::Platform& p, const fs::path& bak) {
  std::error_code ec;
  const auto written = fs::last_write_time(bak, ec);
  if (ec) return {};
  try {
    const auto unix = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::file_clock::to_sys(written).time_since_epoch())
                          .count();
    const std::int64_t days = TimeValue::floorDiv(unix + p.now().offset, 86400);
    const std::chrono::year_month_day d{std::chrono::sys_days{std::chrono::days{days}}};
    return " (מתאריך " + std::to_string(static_cast<unsigned>(d.day())) + "." +
           std::to_string(static_cast<unsigned>(d.month())) + "." +
           std::to_string(static_cast<int>(d.year())) + ")";
  } catch (...) {
    return {};
  }
}

}  // namespace

Result<fs::path> keepFile(const shell::Platform& p, const fs::path& file) {
  try {
    fs::path prefix = file.filename();
    prefix += ".unreadable-";
    if (auto found = alreadyKept(file, prefix)) return *found;
    const std::string base = pathText(prefix) + stamp(p.now());
    for (int n = 1; n <= maxNumber; ++n) {
      fs::path target = file.parent_path();
      // Appended as a path, so that the folder's own name keeps its characters on Windows.
      target /= utf8Path(base);
      if (n > 1) target += "-" + std::to_string(n);
      std::error_code ec;
      // A second name for the same file: nothing is copied, and it fails when the name is taken.
      if (p.linkFile(file, target)) {
        p.syncFolder(file.parent_path());
        return target;
      }
      if (fs::exists(fs::symlink_status(target, ec))) continue;
      // What is no regular file (a folder, a FIFO, a device, a link) cannot be copied as it is:
      // it is moved aside whole, which also frees the name for the next save. Only where nothing
      // stands, checked just above (and a rename never puts a folder over a file or over a
      // folder with content).
      if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
        fs::rename(file, target, ec);
        if (!ec) {
          p.syncFolder(file.parent_path());
          return target;
        }
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        return fail(ErrorCode::system, "keep");
      }
      // No hard links here (some file systems): a copy, made only where nothing stands.
      ec.clear();
      fs::copy_file(file, target, fs::copy_options::none, ec);
      if (!ec) {
        p.syncFolder(file.parent_path());
        return target;
      }
      if (fs::exists(fs::symlink_status(target, ec))) continue;
      return fail(ErrorCode::system, "keep");
    }
  } catch (...) {
  }
  return fail(ErrorCode::system, "keep");
}

std::function<Status(const Settings&)> saveAfterKeeping(const shell::Platform& p,
                                                        std::vector<fs::path> unkept) {
  // Called under the engine's lock only, so the list needs no lock of its own.
  auto left = std::make_shared<std::vector<fs::path>>(std::move(unkept));
  return [&p, left](const Settings& s) -> Status {
    while (!left->empty()) {
      std::error_code ec;
      // A file that went away meanwhile has nothing left to keep.
      if (fs::exists(fs::symlink_status(left->back(), ec)) && !keepFile(p, left->back()))
        return fail(ErrorCode::saveFailed,
                    "לא הצלחנו לשמור עותק של קובץ התאריכים הקודם, ולכן השינוי לא נשמר.");
      left->pop_back();
    }
    return saveSettings(p, s);
  };
}

namespace {

// The words about stored records that cannot be computed, or nothing.
std::string recordsNotice(const Settings& s, const std::function<bool(const Person&)>& computable) {
  std::vector<std::string> names;
  for (const Person& person : peopleOf(s))
    if (!computable(person)) names.push_back(person.Name);
  if (names.empty()) return {};
  constexpr std::size_t named = 5;
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < named; ++i)
    list += (i ? ", \"" : "\"") + names[i] + "\"";
  if (names.size() > named) list += " ועוד " + std::to_string(names.size() - named);
  if (names.size() == 1)
    return "התאריך של " + list +
           " לא תקין, ולכן התוכנה לא מחשבת אותו ולא מזכירה עליו עד שיתוקן. אפשר לפתוח ולתקן "
           "אותו בלשונית \"כל התאריכים\".";
  return std::to_string(names.size()) + " תאריכים לא תקינים (" + list +
         "), ולכן התוכנה לא מחשבת אותם ולא מזכירה עליהם עד שיתוקנו. אפשר לפתוח ולתקן אותם "
         "בלשונית \"כל התאריכים\".";
}

StartSettings loadFiles(const shell::Platform& p) {
  StartSettings out;
  const fs::path file = settingsPath(p);
  SettingsRead main = readSettingsFile(p, file);
  if (main.kind == SettingsRead::usable) {
    out.settings = std::move(main.settings);
    return out;
  }
  fs::path bakFile = file;
  bakFile += ".bak";
  SettingsRead bak = readSettingsFile(p, bakFile);
  if (main.kind == SettingsRead::absent && bak.kind == SettingsRead::absent) {
    out.settings = defaultSettings();  // the first start
    // Sunset times need a place; a computer on Israel's time is most likely near Jerusalem.
    if (p.israelZone()) out.settings.Place = "jerusalem";
    return out;
  }

  // Keeps one file, or leaves it for the first save to keep; the kept copy's full path.
  out.files.emplace();
  const auto keep = [&](const fs::path& f) -> std::optional<std::string> {
    if (auto kept = keepFile(p, f)) {
      out.files->push_back(pathText(*kept));
      return out.files->back();
    }
    out.unkept.push_back(f);
    return std::nullopt;
  };
  const std::string notKept =
      " לא הצלחנו לשמור ממנו עותק, ולכן שינויים לא יישמרו עד שנצליח (הקובץ עצמו לא נמחק ולא "
      "ישתנה).";
  const std::string restored =
      "התאריכים שוחזרו מהעותק האחרון שנשמר" + bakDate(p, bakFile) + ".";
  const std::string loadBackup = " אם יש לכם קובץ גיבוי, אפשר לטעון אותו.";

  std::string notice;
  if (main.kind == SettingsRead::unusable) {
    notice = "לא הצלחנו לקרוא את קובץ התאריכים. ";
    if (bak.kind == SettingsRead::usable) {
      out.settings = std::move(bak.settings);
      notice += restored;
    } else {
      out.settings = defaultSettings();
      notice += "התוכנה נפתחה בלי התאריכים שבו.";
    }
    if (auto kept = keep(file))
      notice += " שום דבר לא נמחק: הקובץ נשמר כמו שהוא כאן: " + *kept + ".";
    else
      notice += notKept;
    std::error_code ec;
    if (bak.kind == SettingsRead::unusable && !fs::equivalent(file, bakFile, ec)) {
      notice += " גם את העותק האחרון שלו לא הצלחנו לקרוא;";
      if (auto kept = keep(bakFile))
        notice += " גם הוא נשמר כמו שהוא כאן: " + *kept + ".";
      else
        notice += notKept;
    }
    if (bak.kind != SettingsRead::usable) notice += loadBackup;
  } else if (bak.kind == SettingsRead::usable) {
    out.settings = std::move(bak.settings);
    notice = "קובץ התאריכים לא נמצא. " + restored;
  } else {
    out.settings = defaultSettings();
    notice =
        "קובץ התאריכים לא נמצא, ואת העותק האחרון שלו לא הצלחנו לקרוא, ולכן התוכנה נפתחה בלי "
        "תאריכים.";
    if (auto kept = keep(bakFile))
      notice += " שום דבר לא נמחק: העותק נשמר כמו שהוא כאן: " + *kept + ".";
    else
      notice += notKept;
    notice += loadBackup;
  }
  // A dates file was there, so the terms were accepted on this computer before: the way back
  // (the notice's buttons) is not hidden behind them again.
  out.settings.Accepted = true;
  out.notice = std::move(notice);
  return out;
}

}  // namespace

StartSettings loadAtStart(const shell::Platform& p,
                          const std::function<bool(const Person&)>& computable) {
  StartSettings out = loadFiles(p);
  if (const std::string more = recordsNotice(out.settings, computable); !more.empty())
    out.notice += (out.notice.empty() ? "" : " ") + more;
  return out;
}

}  // namespace korvalen
