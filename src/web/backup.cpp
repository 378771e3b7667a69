// Backup: all dates written to a file in the output folder, and dates read back from such a file
// (each checked, given a new identifier, and added only when not already in the list).
#include <cstdio>
#include <filesystem>
#include <set>

#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "events/reminders.hpp"
#include "print/output_names.hpp"
#include "web/routes.hpp"
#include "web/state.hpp"
#include "core/utf8.hpp"

namespace korvalen::web {
namespace {

const char* notABackup = "הקובץ הזה לא נראה כמו גיבוי של התוכנה";

// Two records with the same name, kind and Hebrew date are the same date. The numbers name the
// date as its text would, and need no calendar for a stored date that is out of range.
std::string duplicateKey(const Person& p) {
  return p.Name + "|" + p.Kind + "|" + std::to_string(p.Year) + "-" + std::to_string(p.Month) +
         "-" + std::to_string(p.Day);
}

// The local date of t as YYYY-MM-DD.
std::string localDate(const TimeValue& t) {
  const CivilDate c = civilDate(t.localDay());
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(c.year),
                static_cast<long long>(c.month), static_cast<long long>(c.day));
  return buf;
}

// A name as the import's reply shows it: at most 80 characters, cut only between characters.
std::string shownName(std::string_view name) {
  std::size_t at = 0;
  char32_t c;
  for (int n = 0; at < name.size() && n < 80; ++n) {
    const std::size_t len = decodeUtf8(name, at, c);
    if (len == 0) break;
    at += len;
  }
  return std::string(name.substr(0, at));
}

Status exportBackup(Response& res, const Services& s) {
  const std::filesystem::path folder = outputDir(s.platform);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec))
    return fail(ErrorCode::saveFailed, "לא הצלחנו ליצור את התיקייה " + pathText(folder));
  const auto snapshot = s.engine.settings();
  Json backup = Json::object();
  backup["people"] = toJson(snapshot->People);
  backup["program"] = "Korvalen";
  backup["version"] = std::string(version);
  const std::string base = "גיבוי תאריכים " + localDate(s.platform.now());
  const std::string bytes = dumpIndented(backup);
  // Readable by the owner only: the file holds the family's dates.
  const auto path = createUnique(folder, base, ".json", [&](const std::filesystem::path& p) {
    return s.platform.writeNewFile(p, bytes, std::filesystem::perms(0600));
  });
  if (!path) return fail(ErrorCode::saveFailed, "לא הצלחנו לשמור את הגיבוי");
  Json j = Json::object();
  j["name"] = pathText(path->filename());
  j["path"] = pathText(*path);
  reply(res, j);
  return {};
}

Status importBackup(Response& res, const Request& req, const Services& s) {
  std::optional<std::vector<Person>> incoming;
  if (!decode(req, 2'097'152,
              [&](const Json& j) {
                if (!j.is_object()) return Status{std::unexpected(invalidData())};
                return ObjectReader(j)
                    .field("people", [&](const Json& v) { return readPeople(v, incoming); })
                    .status();
              }) ||
      !incoming || incoming->empty())
    return fail(ErrorCode::invalidData, notABackup);

  // Each record is checked before the lock is taken and before it draws an identifier, so that
  // a body full of records that fail costs no random bytes and holds up nobody.
  std::vector<Person> fit;
  // The first records left out, by name with the reason, so the user knows which to look at.
  std::vector<std::pair<std::string, std::string>> failedList;
  for (Person& r : *incoming) {
    r.ID = "00000000";  // the file's identifiers are never used; a real one is drawn on adding
    if (auto ok = trimAndValidate(r)) {
      fit.push_back(std::move(r));
    } else if (failedList.size() < namedSkips) {
      failedList.emplace_back(shownName(r.Name), ok.error().text);
    }
  }
  const int failedCheck = static_cast<int>(incoming->size() - fit.size());
  incoming.reset();

  const TimeValue now = s.engine.now();
  // Every record of the request ends in one count: added, already in the list, or skipped
  // (failed the check, or the list is full).
  int added = 0, existing = 0, skipped = 0;
  std::vector<std::pair<std::string, std::string>> skippedList;
  const auto skip = [&](const Person& p, const char* why) {
    ++skipped;
    if (skippedList.size() < namedSkips) skippedList.emplace_back(shownName(p.Name), why);
  };
  if (auto st = s.engine.update([&](Settings& c) -> Status {
        added = existing = skipped = 0;
        skippedList = failedList;
        if (!c.People) c.People.emplace();
        std::set<std::string> seen;
        for (const auto& p : *c.People) seen.insert(duplicateKey(p));
        skipped = failedCheck;
        for (const Person& p : fit) {
          const std::string key = duplicateKey(p);
          if (seen.count(key)) {
            ++existing;
            continue;
          }
          if (c.People->size() >= maxPeople) {
            skip(p, "הרשימה מלאה (יש בה כבר 2000 תאריכים)");
            continue;
          }
          auto id = newID(s.platform);
          if (!id) {
            skip(p, "משהו השתבש");
            continue;
          }
          Person r = p;
          r.ID = *id;
          seen.insert(key);
          c.People->push_back(std::move(r));
          ++added;
        }
        markSeen(c, now.localDay(), now);
        return {};
      });
      !st)
    return st;
  replyJson(res, stateBytes(*s.engine.settings(), stateInputs(s.engine, s.platform),
                            ImportCounts{added, existing, skipped, std::move(skippedList)}));
  return {};
}

}  // namespace

void addBackupRoutes(Handler& h, const Services& s) {
  h.api("/api/export", [s](Response& res, const Request&) { return exportBackup(res, s); });
  h.api(
      "/api/import", [s](Response& res, const Request& req) { return importBackup(res, req, s); },
      2'097'152);
}

}  // namespace korvalen::web
