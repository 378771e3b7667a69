#pragma once
// The reminder schedule: which occurrences are due now, each reminded once per chosen threshold
// (after the terms were accepted, not before the chosen hour), with marks kept in the settings so
// that a restart repeats nothing.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "store/engine.hpp"
#include "core/records.hpp"
#include "core/event.hpp"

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

// What is due on day `today` at time `now` and not yet marked.
// With the computer's zone, also the candle notices: a yahrzeit's, from 30 minutes before the
// sunset of its eve at the family's place until its own day ends, once (key ID:RD:candle).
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
