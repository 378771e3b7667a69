#pragma once
// A moment in time together with the UTC offset of the zone it is shown in, so that the local
// date and hour can be computed without asking the system (tests run in any zone).
#include <cstdint>
#include <functional>

namespace korvalen {

struct TimeValue {
  std::int64_t unix = 0;    // seconds since 1970-01-01 00:00 UTC
  std::int64_t offset = 0;  // seconds east of UTC of the zone the value is shown in

  // Seconds since the local epoch (the wall-clock reading taken as if it were UTC).
  std::int64_t local() const { return unix + offset; }
  // Day number (day 1 = Monday 1 January of year 1) of the local calendar date.
  std::int64_t localDay() const { return floorDiv(local(), 86400) + 719163; }
  // Local hour of the day, 0 to 23.
  std::int64_t localHour() const { return (local() - floorDiv(local(), 86400) * 86400) / 3600; }

  static constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
  }
};

// The UTC offset (seconds east) that the computer's zone has at a Unix time: the zone of every
// time shown, whose offset changes with summer time. Passed to pure code as a value, so that tests
// choose their own zone.
using ZoneOffset = std::function<std::int64_t(std::int64_t unix)>;

}  // namespace korvalen
