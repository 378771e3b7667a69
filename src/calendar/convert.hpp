#pragma once
// The conversion behind the edit dialog: a Hebrew date to its text and civil date, or a civil
// date (with the after-sunset flag) to its Hebrew date. Never fails: a failure is the reply
// {"error": message}.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json.hpp"
#include "core/records.hpp"

namespace korvalen {

// Reads only Day, Month, Year, Greg and Sunset. The reply's keys are in ascending order:
// day, greg (Hebrew date given only), heb, month, plainAdar, year (the service adds sunset).
Json convert(const Person& request);

// The day number of a civil date typed as yyyy-mm-dd, when it exists as written.
std::optional<std::int64_t> typedCivilDay(std::string_view text);

}  // namespace korvalen
