#pragma once
// Anniversary rules: the day on which a stored Hebrew date falls in a given Hebrew year. The
// yahrzeit rule serves the kind "yahrzeit", the birthday rule every other kind. Neither checks
// its input (the stored date must exist); any year may be asked for. Like the arithmetic they
// stand on, they are total: an input outside the calendar's range counts as its nearest end.
#include <cstdint>
#include <string_view>

#include "calendar/kinds.hpp"
#include "core/records.hpp"

namespace korvalen {

// The Adar of a leap year in which a yahrzeit of Adar of a common year falls.
enum class AdarChoice : std::uint8_t { adar1, adar2 };

// A stored date with its kind and Adar choice read once from their texts, for the rules that run
// for many years of the same record.
struct Anniversary {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  KindCode kind = KindCode::unknown;
  AdarChoice adar = AdarChoice::adar1;  // only "adar2" chooses Adar II; empty counts as "adar1"
};

Anniversary anniversaryOf(const Person& person);

// The day of the stored date in Hebrew year y, by the rule of its kind.
std::int64_t occurrence(std::int64_t y, const Anniversary& a);
std::int64_t occurrence(std::int64_t y, const Person& person);

// Death on (dy, dm, dd); pref is the Adar preference, of which only "adar2" changes anything.
std::int64_t yahrzeitIn(std::int64_t dy, std::int64_t dm, std::int64_t dd, std::int64_t y,
                        AdarChoice pref);
std::int64_t yahrzeitIn(std::int64_t dy, std::int64_t dm, std::int64_t dd, std::int64_t y,
                        std::string_view pref);

// Birth (or wedding, or other event) on (by, bm, bd).
std::int64_t birthdayIn(std::int64_t by, std::int64_t bm, std::int64_t bd, std::int64_t y);

}  // namespace korvalen
