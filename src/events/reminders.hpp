#pragma once
// The reminder schedule: which occurrences are due now, each reminded once per chosen threshold
// (after the terms were accepted, not before the chosen hour), with marks kept in the settings so
// that a restart repeats nothing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "store/engine.hpp"
#include "core/records.hpp"
#include "core/event.hpp"
#include "events/evening.hpp"
#include "events/events.hpp"

namespace korvalen {

inline constexpr std::int64_t markLifetime = 5'184'000;  // 60 days, in seconds

// The error a check's transaction gives when it marked nothing, so that nothing is saved.
const Error& errNothingNew();

// Person ID, occurrence day number and threshold, joined by colons.
std::string reminderKey(std::int64_t daysAhead, const Event& e);

struct DueList {
  std::vector<Event> events;
  std::vector<std::string> keys;  // same order and length as events
};

// Where a moment stands with respect to Shabbat and the festival days of rest in the family's
// schedule: at rest (from candle lighting to nightfall), in the hour before candle lighting (with
// the last day of rest ahead), or neither. With no place or no sunset, candle lighting is taken as
// 12:00 and nightfall as 22:00 local time: early and late enough for most places and seasons.
struct RestTime {
  enum State : std::uint8_t { none, rest, before } state = none;
  std::int64_t last = 0;
};
RestTime restTime(const Family& family, std::int64_t today, TimeValue now);
// Unix seconds of candle lighting on the eve `eve`, and of nightfall at the end of day `day`; the
// offset places the fallback hours.
std::int64_t candleMoment(std::int64_t eve, const Evening& evening, std::int64_t offset);
std::int64_t nightfallMoment(std::int64_t day, const Evening& evening, std::int64_t offset);

// What is due on day `today` at time `now` and not yet marked.
// With the computer's zone, also the candle notices: a yahrzeit's, from 30 minutes before the
// sunset of its eve at the family's place until its own day ends, once (key ID:RD:candle).
// With Shabbat kept (KeepShabbat), nothing from candle lighting to nightfall of a day of rest; in
// the hour before candle lighting, also what the days of rest ahead would bring, and the candle
// notice of a yahrzeit whose eve it is.
DueList due(const Settings& s, std::int64_t today, TimeValue now, const ZoneOffset& zone = {});

// Marks as seen what is due now for everybody, whatever the hour or the acceptance.
void markSeen(Settings& c, std::int64_t today, TimeValue now);

// One check: marks and saves what is due, then delivers it through the engine's notify hook.
void deliverDueReminders(Engine& engine);

// The reminder loop: the first check after 20 s, then one 60 s after each check ended.
// sleep is injectable for tests; it never returns.
[[noreturn]] void runReminderLoop(Engine& engine,
                      const std::function<void(std::chrono::seconds)>& sleep = nullptr);

}  // namespace korvalen
