#include "events/reminders.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <thread>

#include "calendar/arithmetic.hpp"
#include "calendar/festivals.hpp"
#include "calendar/sunset.hpp"
#include "events/evening.hpp"
#include "events/events.hpp"

namespace korvalen {

const Error& errNothingNew() {
  static const Error e{"nothing"};
  return e;
}

std::string reminderKey(std::int64_t daysAhead, const Event& e) {
  return e.ID + ":" + std::to_string(e.RD) + ":" + std::to_string(daysAhead);
}

namespace {

// Unix seconds of a local clock reading on day n.
std::int64_t localMoment(std::int64_t n, std::int64_t hour, std::int64_t offset) {
  return (n - 719163) * 86400 + hour * 3600 - offset;
}

// The candle notices due now (see due). With `eveNow`, the hour before the candles of a day of
// rest: a yahrzeit whose eve is today is told now, since its notice would fall in the rest.
void dueCandles(const Settings& s, std::int64_t today, TimeValue now, const Family& family,
                bool eveNow, DueList& out) {
  const Evening& evening = family.evening;
  if (!s.Accepted || !evening.place || !s.Candles.value_or(true)) return;
  // A yahrzeit up to three days ahead: one on the last of three days of rest (Rosh Hashanah
  // before Shabbat) has its candle lit before the candles of the first.
  for (Event& e : upcoming(peopleOf(s), today, 4, family)) {
    if (e.Kind != "yahrzeit") continue;
    const auto candle = yahrzeitCandle(e.RD, family);
    if (!candle || !candle->notice ||
        (now.unix < *candle->notice && !(eveNow && e.RD - 1 == today)))
      continue;
    std::string key = e.ID + ":" + std::to_string(e.RD) + ":candle";
    if (auto it = s.Notified.find(key); it != s.Notified.end() && it->second != 0) continue;
    addEvening(e, family, now.unix);
    // On an ordinary eve the sunset; on a day of rest or after one, the candle's own words.
    const bool ordinary =
        restDayName(e.RD, family.schedule).empty() && !followsRestDay(e.RD, family.schedule);
    e.Notice = ordinary ? "הערב מדליקים נר נשמה · " + e.Name + " · השקיעה ב-" +
                              evening.clock(*evening.sunsetOn(e.RD - 1))
                        : "נר נשמה · " + e.Name + " · " + candle->text;
    out.events.push_back(std::move(e));
    out.keys.push_back(std::move(key));
  }
}

}  // namespace

std::int64_t candleMoment(std::int64_t eve, const Evening& evening, std::int64_t offset) {
  if (const auto set = evening.sunsetOn(eve))
    return *set - 60 * candleLightingMinutes(evening.place->code);
  return localMoment(eve, 12, offset);
}

std::int64_t nightfallMoment(std::int64_t day, const Evening& evening, std::int64_t offset) {
  if (evening.place)
    if (const auto night =
            sunset(day, evening.place->latitude, evening.place->longitude, nightfallDepression))
      return *night;
  return localMoment(day, 22, offset);
}

RestTime restTime(const Family& family, std::int64_t today, TimeValue now) {
  const Schedule s = family.schedule;
  const Evening& evening = family.evening;
  today = calendarDay(today);
  if (isRestDay(today, s)) {
    if (isRestDay(today + 1, s) || now.unix < nightfallMoment(today, evening, now.offset))
      return {RestTime::rest, today};
    return {};
  }
  if (!isRestDay(today + 1, s)) return {};
  const std::int64_t candles = candleMoment(today, evening, now.offset);
  if (now.unix >= candles) return {RestTime::rest, today};
  if (now.unix < candles - 3600) return {};
  std::int64_t last = today + 1;
  while (last < calendarLastDay && isRestDay(last + 1, s)) ++last;
  return {RestTime::before, last};
}

DueList due(const Settings& s, std::int64_t today, TimeValue now, const ZoneOffset& zone) {
  DueList out;
  // Without the computer's zone, no place: neither candle notices nor times in the texts.
  const Family family = familyOf(s, zone);
  const Evening& evening = zone ? family.evening : Evening{};
  // With Shabbat kept, nothing from candle lighting to nightfall; in the hour before candle
  // lighting, whatever would come in that time: the eve's after candle lighting, the days of
  // rest's, and the last day's before nightfall.
  std::int64_t first = today, last = today;
  bool early = false;
  if (s.KeepShabbat) {
    const RestTime r = restTime(family, today, now);
    if (r.state == RestTime::rest) return out;
    if (r.state == RestTime::before) {
      early = true;
      const bool eveLate =
          localMoment(today, s.Hour, now.offset) >= candleMoment(today, family.evening, now.offset);
      if (now.localHour() < s.Hour && !eveLate) first = today + 1;
      last = r.last;
      if (localMoment(last, s.Hour, now.offset) >=
          nightfallMoment(last, family.evening, now.offset))
        --last;
    }
  }
  dueCandles(s, today, now, {family.schedule, evening}, early, out);
  if (!s.Accepted || !s.Days || s.Days->empty()) return out;
  if (!early && now.localHour() < s.Hour) return out;
  std::int64_t horizon = 0;
  for (auto d : *s.Days) horizon = std::max(horizon, d);
  const auto people = peopleOf(s);
  const Family texts{family.schedule, evening};
  std::set<std::string> taken;
  for (std::int64_t day = first; day <= last; ++day) {
    for (auto& e : upcoming(people, day, horizon + 1, texts)) {
      // Filed under the nearest chosen threshold at or above the days left.
      std::optional<std::int64_t> a;
      for (auto d : *s.Days)
        if (d >= e.DaysLeft && (!a || d < *a)) a = d;
      if (!a) continue;
      std::string key = reminderKey(*a, e);
      if (auto it = s.Notified.find(key); it != s.Notified.end() && it->second != 0) continue;
      if (!taken.insert(key).second) continue;
      e.DaysLeft = e.RD - today;
      addEvening(e, texts, now.unix);
      out.events.push_back(std::move(e));
      out.keys.push_back(std::move(key));
    }
  }
  return out;
}

void markSeen(Settings& c, std::int64_t today, TimeValue now) {
  Settings probe = c;  // acceptance and hour disregarded
  probe.Accepted = true;
  probe.Hour = 0;
  probe.Candles = false;  // a candle notice is its own moment, not a threshold to skip
  probe.KeepShabbat = false;
  for (const auto& key : due(probe, today, now).keys) c.Notified[key] = now.unix;
}

void deliverDueReminders(Engine& engine) {
  const TimeValue n = engine.now();
  const std::int64_t t = n.localDay();
  std::vector<Event> found;
  (void)engine.update([&](Settings& c) -> Status {
    auto d = due(c, t, n, engine.zone());
    found = d.events;
    for (const auto& key : d.keys) c.Notified[key] = n.unix;
    // Compared without subtracting the stored mark, which may hold any value.
    const std::int64_t oldest = n.unix - markLifetime;
    std::erase_if(c.Notified, [&](const auto& kv) { return kv.second < oldest; });
    if (d.keys.empty()) return std::unexpected(errNothingNew());
    return {};
  });
  // A failed save does not stop the notice: the user is reminded all the same.
  if (found.empty()) return;
  engine.setPending(found);
  engine.notify(found, false);
}

void runReminderLoop(Engine& engine, const std::function<void(std::chrono::seconds)>& sleep) {
  const auto wait = [&](std::chrono::seconds s) {
    if (sleep) {
      sleep(s);
    } else {
      std::this_thread::sleep_for(s);
    }
  };
  wait(std::chrono::seconds(20));
  for (;;) {
    try {
      deliverDueReminders(engine);
    } catch (...) {
      // Nothing may end the reminder task; the next check tries again.
    }
    wait(std::chrono::seconds(60));
  }
}

}  // namespace korvalen
