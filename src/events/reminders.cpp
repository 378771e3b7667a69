#include "events/reminders.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <thread>

#include "events/events.hpp"

namespace korvalen {

const Error& errNothingNew() {
  static const Error e{"nothing"};
  return e;
}

std::string reminderKey(std::int64_t daysAhead, const Event& e) {
  return e.ID + ":" + std::to_string(e.RD) + ":" + std::to_string(daysAhead);
}

DueList due(const Settings& s, std::int64_t today, TimeValue now) {
  DueList out;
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
    out.events.push_back(std::move(e));
    out.keys.push_back(std::move(key));
  }
  return out;
}

void markSeen(Settings& c, std::int64_t today, TimeValue now) {
  Settings probe = c;  // acceptance and hour disregarded
  probe.Accepted = true;
  probe.Hour = 0;
  for (const auto& key : due(probe, today, now).keys) c.Notified[key] = now.unix;
}

void deliverDueReminders(Engine& engine) {
  const TimeValue n = engine.now();
  const std::int64_t t = n.localDay();
  std::vector<Event> found;
  (void)engine.update([&](Settings& c) -> Status {
    auto d = due(c, t, n);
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
