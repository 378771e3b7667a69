#pragma once
// The evening a Hebrew date begins: sunset at the family's place, shown in the computer's own zone.
// Pure: the place comes from the settings and the zone's offsets are a function given by the caller.
#include <cstdint>
#include <optional>
#include <string>

#include "calendar/places.hpp"
#include "core/clock.hpp"
#include "core/records.hpp"
#include "core/event.hpp"

namespace korvalen {

struct Evening {
  const Place* place = nullptr;  // none: no times are shown
  ZoneOffset zone;               // the computer's offsets; empty counts as UTC

  // Unix seconds of the sunset on civil day n (rounded to the minute); none without a place or
  // when the sun does not set there that day.
  std::optional<std::int64_t> sunsetOn(std::int64_t day) const;
  // The local clock reading "HH:MM" of a moment.
  std::string clock(std::int64_t unix) const;
  // The local time of a moment.
  TimeValue local(std::int64_t unix) const { return {unix, zone ? zone(unix) : 0}; }
};

// The place of the settings (an unknown code counts as none) with the given zone.
Evening eveningOf(const Settings& s, ZoneOffset zone);

// Whether the moment is at or after the sunset of its own local civil day.
bool afterSunset(const Evening& e, std::int64_t unix);

// The memorial candle of a yahrzeit on day rd, lit at the sunset of the civil day before:
// "נר נשמה: " + weekday + " " + d.m + " בשקיעה, " + HH:MM. Empty without a place.
std::string candleText(const Evening& e, std::int64_t rd);

// How long before the eve's sunset the candle notice and alarm come.
inline constexpr std::int64_t candleLead = 30 * 60;

// Adds what the place gives an event: a yahrzeit's candle text and alarm minute, and, when `at`
// (Unix seconds) is after sunset, the words of the turned day for an event today or tomorrow.
void addEvening(Event& e, const Evening& evening, std::optional<std::int64_t> at = std::nullopt);

}  // namespace korvalen
