#include "events/evening.hpp"

#include "calendar/sunset.hpp"
#include "calendar/texts.hpp"

namespace korvalen {

std::optional<std::int64_t> Evening::sunsetOn(std::int64_t day) const {
  if (!place) return std::nullopt;
  return sunset(day, place->latitude, place->longitude);
}

std::string Evening::clock(std::int64_t unix) const {
  const TimeValue t = local(unix);
  const auto minutes =
      static_cast<int>((t.local() - TimeValue::floorDiv(t.local(), 86400) * 86400) / 60);
  const char hhmm[] = {
      static_cast<char>('0' + minutes / 600), static_cast<char>('0' + minutes / 60 % 10), ':',
      static_cast<char>('0' + minutes % 60 / 10), static_cast<char>('0' + minutes % 10)};
  return std::string(hhmm, sizeof hhmm);
}

Evening eveningOf(const Settings& s, ZoneOffset zone) {
  return {s.Place ? findPlace(*s.Place) : nullptr, std::move(zone)};
}

bool afterSunset(const Evening& e, std::int64_t unix) {
  const auto set = e.sunsetOn(e.local(unix).localDay());
  return set && unix >= *set;
}

std::string candleText(const Evening& e, std::int64_t rd) {
  if (!e.place) return "";
  // Written in one piece: the state writes one for each day of its window.
  std::string out;
  out.reserve(96);
  out += "נר נשמה: ";
  out += weekdayName(rd - 1);
  out += ' ';
  out += dayMonth(rd - 1);
  const auto set = e.sunsetOn(rd - 1);
  // Beyond the polar circles the sun may not set that day: no time to give.
  if (!set) {
    out += " בערב (אין שקיעה ביום הזה)";
    return out;
  }
  out += " בשקיעה, ";
  out += e.clock(*set);
  return out;
}

void addEvening(Event& e, const Evening& evening, std::optional<std::int64_t> at) {
  if (!evening.place) return;
  if (e.Kind == "yahrzeit") {
    e.Candle = candleText(evening, e.RD);
    if (const auto set = evening.sunsetOn(e.RD - 1)) {
      const TimeValue t = evening.local(*set - candleLead);
      // Minutes after the local midnight of the eve (the alarm is relative to the day's start).
      e.CandleMinute = (t.localDay() - (e.RD - 1)) * 1440 +
                       (t.local() - TimeValue::floorDiv(t.local(), 86400) * 86400) / 60;
    }
  }
  if (at && afterSunset(evening, *at)) {
    if (e.DaysLeft == 0) e.When = "הסתיים בשקיעה";
    if (e.DaysLeft == 1) e.When = "הערב";
  }
}

}  // namespace korvalen
