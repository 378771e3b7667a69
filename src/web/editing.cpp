// The calls that change stored data or control the program: save and delete a date, the
// reminder settings, the first-run acceptance, opening a saved file, uninstall and quit.
#include <chrono>
#include <filesystem>
#include <thread>

#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "calendar/places.hpp"
#include "core/detach.hpp"
#include "store/settings_file.hpp"
#include "events/reminders.hpp"
#include "print/output_names.hpp"
#include "platform/apps.hpp"
#include "web/open_target.hpp"
#include "web/routes.hpp"
#include "web/state.hpp"

namespace korvalen::web {
namespace {

// Runs after the reply was written: 300 ms, then the given work. False when no task could be
// started, so that the call fails instead of answering for work that never happens.
bool later(std::function<void()> work) {
  // The work is moved into the detached task, so nothing of it stays with the caller; detach's own
  // result says whether that task started.
  return detach([work = std::move(work)] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    work();
  });
}

// Decodes at most 4096 bytes into a Person, then checks and trims it outside the lock. Inside one
// engine update it either replaces the stored record with the same ID or appends it. The reply is
// the whole state.
Status savePerson(Response& res, const Request& req, const Services& s) {
  Person p;
  if (auto st = decode(req, 4096, [&](const Json& j) { return fromJson(j, p); }); !st) return st;
  // An empty ID marks a new date. The identifier is drawn here, before the check, and a failure of
  // newID ends the call with its own error.
  if (p.ID.empty()) {
    auto id = newID(s.platform);
    if (!id) return std::unexpected(id.error());
    p.ID = *id;
  }
  if (auto st = trimAndValidate(p); !st) return st;
  // The Adar choice matters only for a yahrzeit in Adar of a common year.
  if (!(p.Kind == "yahrzeit" && p.Month == 12 && !isLeap(p.Year))) p.Adar.clear();
  // A girl's coming of age is a birthday's.
  if (p.Kind != "birthday") p.Girl = false;

  const TimeValue now = s.engine.now();
  if (auto st = s.engine.update([&](Settings& c) -> Status {
        if (!c.People) c.People.emplace();
        bool replaced = false;
        // The loop does not stop at the first match, so every stored record with this ID is
        // overwritten by the same date.
        for (auto& stored : *c.People) {
          if (stored.ID == p.ID) {
            stored = p;
            replaced = true;
          }
        }
        if (!replaced) c.People->push_back(p);
        // The whole settings are checked after the change, not only the one date, and an invalid
        // result is the error that update returns.
        if (!valid(c)) return std::unexpected(invalidData());
        markSeen(c, now.localDay(), now);
        return {};
      });
      !st)
    return st;
  replyState(res, s);
  return {};
}

Status deletePerson(Response& res, const Request& req, const Services& s) {
  std::string id;
  if (auto st =
          decode(req, 256, [&](const Json& j) { return ObjectReader(j).field("id", id).status(); });
      !st)
    return st;
  if (auto st = s.engine.update([&](Settings& c) -> Status {
        // An unknown id, or a list that is absent, changes nothing; the call still succeeds and
        // replies with the state.
        if (c.People) std::erase_if(*c.People, [&](const Person& p) { return p.ID == id; });
        return {};
      });
      !st)
    return st;
  replyState(res, s);
  return {};
}

// A reader of a true/false member that, when sent, must be one.
auto optionalFlag(std::optional<bool>& out) {
  // The reader holds `out` by reference, so the optional it fills must outlive the decode. A
  // member that is sent but not true or false fails the whole body.
  return [&out](const Json& v) -> Status {
    if (!v.is_boolean()) return std::unexpected(invalidData());
    out = v.get<bool>();
    return {};
  };
}

Status saveSettingsCall(Response& res, const Request& req, const Services& s) {
  std::optional<std::vector<std::int64_t>> days;
  std::int64_t hour = 0;
  bool autostart = false;
  // Absent: unchanged. The place: a known code, or null or "" for none.
  std::optional<std::optional<std::string>> place;
  std::optional<bool> candles;
  std::optional<bool> keepShabbat;
  bool unknownPlace = false;
  if (auto st = decode(req, 1024,
                       [&](const Json& j) {
                         return ObjectReader(j)
                             .field("days", days)
                             .field("hour", hour)
                             .field("autostart", autostart)
                             .field("place",
                                    [&](const Json& v) -> Status {
                                      if (v.is_null() ||
                                          (v.is_string() && v.get_ref<const std::string&>().empty())) {
                                        place.emplace(std::nullopt);
                                      } else if (!v.is_string()) {
                                        return std::unexpected(invalidData());
                                      } else if (findPlace(v.get_ref<const std::string&>())) {
                                        place.emplace(v.get<std::string>());
                                      } else {
                                        unknownPlace = true;
                                      }
                                      return {};
                                    })
                             .field("candles", optionalFlag(candles))
                             .field("keepShabbat", optionalFlag(keepShabbat))
                             .status();
                       });
      !st)
    return st;
  if (unknownPlace) return fail(ErrorCode::invalidData, "המקום שנבחר לא נמצא ברשימת המקומות");
  const TimeValue now = s.engine.now();
  if (auto st = s.engine.update([&](Settings& c) -> Status {
        // Unlike the place and the two flags, the days are not kept when left out: a body without
        // "days" stores an empty list.
        c.Days = days ? *days : std::vector<std::int64_t>{};
        c.Hour = hour;
        if (place) c.Place = *place;
        if (candles) c.Candles = *candles;
        if (keepShabbat) c.KeepShabbat = *keepShabbat;
        if (!valid(c)) return std::unexpected(invalidData());
        markSeen(c, now.localDay(), now);
        return {};
      });
      !st)
    return st;
  // Autostart is changed only after the settings update returned, so a failure here reports an
  // error even though the other settings have already changed.
  if (!shell::setAutostart(s.platform, autostart))
    return fail(ErrorCode::saveFailed, "לא הצלחנו לשנות את ההפעלה עם Windows");
  replyState(res, s);
  return {};
}

Status accept(Response& res, const Request& req, const Services& s) {
  bool autostart = false;
  if (auto st = decode(
          req, 256,
          [&](const Json& j) { return ObjectReader(j).field("autostart", autostart).status(); });
      !st)
    return st;
  // The body only chooses autostart. Acceptance is set unconditionally, and a failed update is the
  // only failure this call reports.
  if (auto st = s.engine.update([](Settings& c) -> Status {
        c.Accepted = true;
        return {};
      });
      !st)
    return st;
  (void)shell::setAutostart(s.platform, autostart);  // the acceptance stands either way
  replyState(res, s);
  return {};
}

Status openCall(Response& res, const Request& req, const Services& s) {
  std::string path, which;
  // A body that cannot be read asks for the folder.
  if (!decode(req, 4096,
              [&](const Json& j) {
                return ObjectReader(j).field("path", path).field("folder", which).status();
              }))
    path.clear(), which.clear();
  // {"folder": "settings"}: the folder of the dates file, which the program alone names.
  if (which == "settings") {
    s.platform.openPath(pathText(settingsPath(s.platform).parent_path()));
    reply(res, true);
    return {};
  }
  const std::filesystem::path folder = outputDir(s.platform);
  // An empty result from openTarget means the path is refused, and the call answers forbidden
  // without creating or opening anything.
  const std::string target = openTarget(pathText(folder), path);
  if (target.empty()) return fail(ErrorCode::forbidden, "forbidden");
  std::error_code ec;
  // The folder is created before opening, and errors are ignored, so asking for the folder on a
  // fresh account still opens something.
  std::filesystem::create_directories(folder, ec);
  s.platform.openPath(target);
  reply(res, true);
  return {};
}

}  // namespace

void addEditingRoutes(Handler& h, const Services& s) {
  // The last argument of each route is the same byte limit its decode uses, 4096 here.
  h.api(
      "/api/person", [s](Response& res, const Request& req) { return savePerson(res, req, s); },
      4096);
  h.api(
      "/api/delete", [s](Response& res, const Request& req) { return deletePerson(res, req, s); },
      256);
  h.api(
      "/api/settings",
      [s](Response& res, const Request& req) { return saveSettingsCall(res, req, s); }, 1024);
  h.api(
      "/api/accept", [s](Response& res, const Request& req) { return accept(res, req, s); }, 256);
  h.api(
      "/api/open", [s](Response& res, const Request& req) { return openCall(res, req, s); }, 4096);
  h.api("/api/uninstall", [s](Response& res, const Request&) -> Status {
    // Uninstall and then exit run on the delayed task, after the reply. A task that cannot start
    // is reported as invalid data, and the program keeps running.
    if (!later([s] {
          shell::uninstall(s.platform);
          s.exit();
        }))
      return std::unexpected(invalidData());
    reply(res, true);
    return {};
  });
  h.api("/api/quit", [s](Response& res, const Request&) -> Status {
    if (!later([s] { s.exit(); })) return std::unexpected(invalidData());
    reply(res, true);
    return {};
  });
}

}  // namespace korvalen::web
