#include "events/reminders.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <thread>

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

// The candle notices due now (see due).
void dueCandles(const Settings& s, std::int64_t today, TimeValue now, const Evening& evening,
                DueList& out) {
  if (!s.Accepted || !evening.place || !s.Candles.value_or(true)) return;
  // The eve of a yahrzeit today or tomorrow: yesterday evening or this one.
  for (Event& e : upcoming(peopleOf(s), today, 2)) {
    if (e.Kind != "yahrzeit") continue;
    const auto set = evening.sunsetOn(e.RD - 1);
    if (!set || now.unix < *set - candleLead) continue;
    std::string key = e.ID + ":" + std::to_string(e.RD) + ":candle";
    if (auto it = s.Notified.find(key); it != s.Notified.end() && it->second != 0) continue;
    addEvening(e, evening, now.unix);
    e.Notice = "הערב מדליקים נר נשמה · " + e.Name + " · השקיעה ב-" + evening.clock(*set);
    out.events.push_back(std::move(e));
    out.keys.push_back(std::move(key));
  }
}

}  // namespace

DueList due(const Settings& s, std::int64_t today, TimeValue now, const ZoneOffset& zone) {
  DueList out;
  const Evening evening = zone ? eveningOf(s, zone) : Evening{};
  dueCandles(s, today, now, evening, out);
  if (!s.Accepted || !s.Days || s.Days->empty() || now.localHour() < s.Hour) return out;
  std::int64_t horizon = 0;
  for (auto d : *s.Days) horizon = std::max(horizon, d);
  const auto people = peopleOf(s);
  for (auto& e : upcoming(people, today, horizon + 1)) {
    // Filed under the nearest chosen threshold at or above the days left.
    std::optional<std::int64_t> a;
    for (auto d : *s.Days)
      if (d >= e.DaysLeft && (!a || d < *a)) a = d;
    if (!a) continue;
    std::string key = reminderKey(*a, e);
    if (auto it = s.Notified.find(key); it != s.Notified.end() && it->second != 0) continue;
    addEvening(e, evening, now.unix);
    out.events.push_back(std::move(e));
    out.keys.push_back(std::move(key));
  }
  return out;
}

void markSeen(Settings& c, std::int64_t today, TimeValue now) {
  Settings probe = c;  // acceptance and hour disregarded
  probe.Accepted = true;
  probe.Hour = 0;
  probe.Candles = false;  // a candle notice is its own moment, not a threshold to skip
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
