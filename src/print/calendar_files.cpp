#include "print/calendar_files.hpp"

#include <system_error>

#include "events/evening.hpp"
#include "print/docx.hpp"
#include "print/ics.hpp"
#include "print/output_names.hpp"
#include "print/pdf.hpp"

namespace korvalen {

namespace {

constexpr std::string_view saveFailure = "לא הצלחנו לשמור את הקובץ. אולי הוא פתוח בתוכנה אחרת?";
constexpr std::string_view nothingToSave = "אין תאריכים להכניס ללוח";

std::string percentEncode(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace

Json toJson(const SavedFile& f) {
  Json j = Json::object();
  j["name"] = f.name;
  j["path"] = f.path;
  return j;
}

std::string pdfFailureText() {
  return "לא הצלחנו ליצור PDF. אפשר להשתמש בכפתור ההדפסה ולבחור \"שמירה כ-PDF\".";
}

std::string printAddress(std::string_view key, const printReq& req, std::string_view host) {
  std::string address = "http://" + std::string(host) + "/print?k=" + std::string(key) +
                        "&y=" + std::to_string(req.Year) + "&kinds=";
  for (std::size_t i = 0; i < req.Kinds.size(); ++i) {
    if (i > 0) address += ',';
    address += percentEncode(req.Kinds[i]);
  }
  return address;
}

namespace {

// The output folder, made when missing.
Result<fs::path> makeOutputDir(const shell::Platform& platform) {
  const fs::path folder = outputDir(platform);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ErrorCode::saveFailed, "לא הצלחנו ליצור את התיקייה " + pathText(folder));
  return folder;
}

// Writes the bytes under the first name of the calendar's base name and the extension that is
// still free as it is created, readable by the owner only: the calendar names the family's dates.
Result<SavedFile> writeFree(const shell::Platform& platform, const fs::path& folder,
                            std::string_view base, std::string_view extension,
                            std::string_view bytes) {
  const auto path = createUnique(folder, base, extension, [&](const fs::path& p) {
    return platform.writeNewFile(p, bytes, fs::perms(0600));
  });
  if (!path) return fail(ErrorCode::saveFailed, std::string(saveFailure));
  return SavedFile{pathText(path->filename()), pathText(*path)};
}

Result<SavedFile> saveIcs(const Engine& engine, const shell::Platform& platform,
                          const printReq& req) {
  // One clock reading and one copy of the settings for the whole file.
  const TimeValue now = engine.now();
  const Engine::Snapshot s = engine.settings();
  static const std::vector<Person> none;
  const Family family = familyOf(*s, engine.zone());
  auto events = printYears(s->People ? *s->People : none, now.localDay(), req.Year, icsYears,
                           req.Kinds, family);
  if (!events) return std::unexpected(events.error());
  if (events->empty()) return fail(ErrorCode::nothingChosen, std::string(nothingToSave));
  for (Event& e : *events) addEvening(e, family);

  const auto folder = makeOutputDir(platform);
  if (!folder) return std::unexpected(folder.error());
  static const std::vector<std::int64_t> noDays;
  const std::string bytes = buildIcs(*events, s->Days ? *s->Days : noDays, s->Hour, now);
  // The file holds ten years: its name gives the first and the last.
  return writeFree(platform, *folder, calendarSpanBaseName(req.Year, icsYears), ".ics", bytes);
}

}  // namespace

Result<SavedFile> saveCalendar(const Engine& engine, const shell::Platform& platform,
                               std::string_view key, const printReq& req, CalendarFormat format,
                               std::chrono::milliseconds pdfLimit, std::string_view host) try {
  if (format == CalendarFormat::ics) return saveIcs(engine, platform, req);

  const auto list = printList(engine, req.Year, req.Kinds);
  if (!list) return std::unexpected(list.error());
  if (list->Events.empty()) return fail(ErrorCode::nothingChosen, std::string(nothingToSave));

  const auto folder = makeOutputDir(platform);
  if (!folder) return std::unexpected(folder.error());

  if (format == CalendarFormat::docx) {
    const auto bytes = buildDocx(*list);
    if (!bytes) return std::unexpected(bytes.error());
    return writeFree(platform, *folder, calendarBaseName(req.Year), ".docx", *bytes);
  }

  // The name is taken at once by an empty file, which the finished PDF then replaces.
  const auto path =
      createUnique(*folder, calendarBaseName(req.Year), ".pdf", [&](const fs::path& p) {
        return platform.writeNewFile(p, "", fs::perms(0600));
      });
  if (!path) return fail(ErrorCode::saveFailed, pdfFailureText());
  if (!makePDF(platform, printAddress(key, req, host), *path, pdfLimit)) {
    std::error_code ec;
    fs::remove(*path, ec);
    return fail(ErrorCode::saveFailed, pdfFailureText());
  }
  return SavedFile{pathText(path->filename()), pathText(*path)};
} catch (const std::exception&) {
  // Only memory or the file system's names can throw here.
  return fail(ErrorCode::saveFailed,
              format == CalendarFormat::pdf ? pdfFailureText() : std::string(saveFailure));
}

}  // namespace korvalen
