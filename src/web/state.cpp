#include "web/state.hpp"

#include <span>

#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "calendar/texts.hpp"
#include "events/event_json.hpp"
#include "events/events.hpp"
#include "print/output_names.hpp"

namespace korvalen::web {

Json personView(const Person& p, std::int64_t today) {
  Json j = toJson(p);
  if (!inStoredRange(p)) {
    // Kept as stored and never computed; the list offers it for correcting.
    j["heb"] = "התאריך לא תקין";
    j["next"] = nullptr;
    j["needsFix"] = true;
    return j;
  }
  j["heb"] = HDate{p.Year, p.Month, p.Day}.String();
  const auto next = upcoming(std::span<const Person>(&p, 1), today, 400);
  j["next"] = next.empty() ? Json(nullptr) : toJson(next.front());
  return j;
}

Json buildState(const Settings& s, std::int64_t today, bool autostart, const std::string& folder,
                const std::string& notice) {
  const auto people = peopleOf(s);
  const HDate h = toHebrew(today);

  Json views = Json::array();
  for (const auto& p : people) views.push_back(personView(p, today));
  Json soon = Json::array();
  for (const auto& e : upcoming(people, today, 61)) soon.push_back(toJson(e));
  Json days = Json::array();
  if (s.Days)
    for (auto d : *s.Days) days.push_back(d);

  Json todayObj = Json::object();  // keys in lexical order
  todayObj["greg"] = gregorian(today);
  todayObj["heb"] = h.String();
  todayObj["weekday"] = std::string(weekdayName(today));
  todayObj["year"] = h.year;

  Json years = Json::array();
  for (std::int64_t y : {h.year, h.year + 1}) {
    Json year = Json::object();
    year["name"] = gematria(y);
    year["y"] = y;
    years.push_back(std::move(year));
  }

  // Built as a map: keys in lexical order.
  Json j = Json::object();
  j["accepted"] = s.Accepted;
  j["autostart"] = autostart;
  j["days"] = std::move(days);
  j["folder"] = folder;
  j["hour"] = s.Hour;
  if (!notice.empty()) j["notice"] = notice;
  j["people"] = std::move(views);
  j["today"] = std::move(todayObj);
  j["upcoming"] = std::move(soon);
  j["years"] = std::move(years);
  return j;
}

Json state(const Engine& engine, const shell::Platform& platform) {
  const auto snapshot = engine.settings();
  return buildState(*snapshot, engine.today(), platform.autostartOn(),
                    pathText(outputDir(platform)), engine.notice());
}

}  // namespace korvalen::web
