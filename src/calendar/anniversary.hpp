#pragma once
// Anniversary rules: the day on which a stored Hebrew date falls in a given Hebrew year. The
// yahrzeit rule serves the kind "yahrzeit", the birthday rule every other kind. Neither checks
// its input (the stored date must exist); any year may be asked for. Like the arithmetic they
// stand on, they are total: an input outside the calendar's range counts as its nearest end.
#include <cstdint>
#include <string_view>

#include "core/records.hpp"

namespace korvalen {

// The day of person's date in Hebrew year y, by the rule of its kind. An empty Adar preference
// counts as "adar1".
std::int64_t occurrence(std::int64_t y, const Person& person);

// Death on (dy, dm, dd); pref is the Adar preference, of which only "adar2" changes anything.
std::int64_t yahrzeitIn(std::int64_t dy, std::int64_t dm, std::int64_t dd, std::int64_t y,
                        std::string_view pref);

// Birth (or wedding, or other event) on (by, bm, bd).
std::int64_t birthdayIn(std::int64_t by, std::int64_t bm, std::int64_t bd, std::int64_t y);

}  // namespace korvalen
