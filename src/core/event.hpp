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
  // With a place (events/evening.hpp): a yahrzeit's memorial candle with its time, and the
  // local minute of the eve at which its calendar alarm rings (-1: none).
  std::string Candle;
  std::int64_t CandleMinute = -1;
  // The word for the day once the Hebrew day has turned at sunset ("הערב", "הסתיים בשקיעה").
  std::string When;
  // A notice's own line in place of the usual ones (the candle notice).
  std::string Notice;
  bool operator==(const Event&) const = default;
};

}  // namespace korvalen
