#include "print/calendar_files.hpp"

#include <system_error>

#include "print/docx.hpp"
#include "print/output_names.hpp"
#include "print/pdf.hpp"

namespace korvalen {

namespace {

constexpr std::string_view saveFailure = "לא הצלחנו לשמור את הקובץ. אולי הוא פתוח בתוכנה אחרת?";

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

Result<SavedFile> saveCalendar(const Engine& engine, const shell::Platform& platform,
                               std::string_view key, const printReq& req, CalendarFormat format,
                               std::chrono::milliseconds pdfLimit, std::string_view host) try {
  const auto list = printList(engine, req.Year, req.Kinds);
  if (!list) return std::unexpected(list.error());
  if (list->Events.empty()) return fail("אין תאריכים להכניס ללוח");

  const fs::path folder = outputDir(platform);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("לא הצלחנו ליצור את התיקייה " + pathText(folder));

  const std::string base = calendarBaseName(req.Year);
  if (format == CalendarFormat::docx) {
    const auto bytes = buildDocx(*list);
    if (!bytes) return std::unexpected(bytes.error());
    // Readable by the owner only: the calendar names the family's dates.
    const auto path = createUnique(folder, base, ".docx", [&](const fs::path& p) {
      return platform.writeNewFile(p, *bytes, fs::perms(0600));
    });
    if (!path) return fail(std::string(saveFailure));
    return SavedFile{pathText(path->filename()), pathText(*path)};
  }

  // The name is taken at once by an empty file, which the finished PDF then replaces.
  const auto path = createUnique(folder, base, ".pdf", [&](const fs::path& p) {
    return platform.writeNewFile(p, "", fs::perms(0600));
  });
  if (!path) return fail(pdfFailureText());
  if (!makePDF(platform, printAddress(key, req, host), *path, pdfLimit)) {
    fs::remove(*path, ec);
    return fail(pdfFailureText());
  }
  return SavedFile{pathText(path->filename()), pathText(*path)};
} catch (const std::exception&) {
  // Only memory or the file system's names can throw here.
  return fail(format == CalendarFormat::pdf ? pdfFailureText() : std::string(saveFailure));
}

}  // namespace korvalen
