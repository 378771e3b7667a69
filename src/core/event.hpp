#pragma once
// One occurrence of a remembered date, with every text the pages and notices show about it.
// A plain value; the builders are in events/events.hpp.
#include <cstdint>
#include <string>

namespace korvalen {

struct Event {
  std::string ID;
  std::string Name;
  std::string Kind;
  std::string What;  // description: kind label and years
  std::string Note;
  std::int64_t RD = 0;   // day number of the occurrence
  std::string Heb;       // full Hebrew date text
  std::string HebShort;  // Hebrew day and month
  std::string Month;     // month name and year numeral (the printed calendar groups by it)
  std::string Greg;      // d.m.yyyy
  std::string Weekday;
  std::string Eve;  // the evening on which the Hebrew date begins
  std::int64_t DaysLeft = 0;
  std::int64_t Years = 0;
  bool operator==(const Event&) const = default;
};

}  // namespace korvalen
