// The arithmetic Hebrew calendar of Reingold and Dershowitz, with their epoch and constants.
//
// Speed without a cache: a literal transcription recomputes the start of the same year many times
// (every month length of Cheshvan or Kislev asks for the year's length, that is two new years of
// three elapsed-day values each). Here each call works out the facts of the one year it needs
// once, from four elapsed-day values, and reads every month length from those facts. Nothing is
// kept between calls.
#include "calendar/arithmetic.hpp"

namespace korvalen {

namespace {

// Day number of the day before 1 Tishrei of year 1.
constexpr std::int64_t hebrewEpoch = -1373427;

// Nisan to Elul have fixed lengths (30, 29, 30, 29, 30, 29): 177 days.
constexpr std::int64_t nisanToElul = 177;

// E(y): days from the epoch to the new year of y, before the delay of yearDelay.
constexpr std::int64_t elapsedDays(std::int64_t y) {
  const std::int64_t months = (235 * y - 234) / 19;   // months from the epoch to the start of y
  const std::int64_t parts = 12084 + 13753 * months;  // 25920 parts make a day
  std::int64_t days = 29 * months + parts / 25920;
  if ((3 * days + 3) % 7 < 3) ++days;  // the new year may not fall on Sunday, Wednesday, Friday
  return days;
}

// The delay of a year from E of the year before it, of itself and of the year after it. The 356
// test comes first.
constexpr std::int64_t delayOf(std::int64_t before, std::int64_t at, std::int64_t after) {
  if (after - at == 356) return 2;
  if (at - before == 382) return 1;
  return 0;
}

// The month-length rules, in their order. The year's length is looked at only for Cheshvan (8)
// and Kislev (9); any month number not named gets 30 days.
constexpr std::int64_t monthLength(std::int64_t m, bool leap, std::int64_t yearLength) {
  if (m == 2 || m == 4 || m == 6 || m == 10 || m == 13) return 29;
  if (m == 12 && !leap) return 29;
  if (m == 8) return yearLength % 10 == 5 ? 30 : 29;  // Cheshvan is long in a complete year
  if (m == 9) return yearLength % 10 == 3 ? 29 : 30;  // Kislev is short in a deficient year
  return 30;
}

// The facts of one year that every month rule needs.
struct YearFacts {
  std::int64_t year;
  std::int64_t start;   // newYear(year)
  std::int64_t length;  // daysInYear(year)
  bool leap;

  // From E(y - 1), E(y), E(y + 1) and E(y + 2).
  static YearFacts from(std::int64_t y, std::int64_t e0, std::int64_t e1, std::int64_t e2,
                        std::int64_t e3) {
    const std::int64_t start = e1 + delayOf(e0, e1, e2) + hebrewEpoch;
    const std::int64_t next = e2 + delayOf(e1, e2, e3) + hebrewEpoch;
    return {y, start, next - start, isLeap(y)};
  }
  static YearFacts of(std::int64_t y) {
    return from(y, elapsedDays(y - 1), elapsedDays(y), elapsedDays(y + 1), elapsedDays(y + 2));
  }

  std::int64_t monthDays(std::int64_t m) const { return monthLength(m, leap, length); }

  // fixed(y, m, 1): the new year plus the months of the civil year (from Tishrei) before m.
  std::int64_t monthStart(std::int64_t m) const {
    std::int64_t n = start;
    if (m >= 7) {
      for (std::int64_t k = 7; k < m; ++k) n += monthDays(k);
    } else {
      // Tishrei up to the last month is the whole year less Nisan to Elul.
      n += length - nisanToElul;
      for (std::int64_t k = 1; k < m; ++k) n += monthDays(k);
    }
    return n;
  }
};

}  // namespace

std::int64_t rataDie(const TimeValue& t) {
  return t.localDay();
}

TimeValue fromRataDie(std::int64_t n) {
  return TimeValue{(n - unixEpochDay) * 86400, 0};
}

// Civil dates: the days-from-civil method counting from 1 March, so that the leap day is the
// last day of its year; eras of 400 years (146097 days).
CivilDate civilDate(std::int64_t n) {
  const std::int64_t z = n - unixEpochDay + 719468;  // days since 0000-03-01
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;                                       // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t civilDay(std::int64_t year, std::int64_t month, std::int64_t day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;                          // [0, 399]
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;       // March = 0
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;           // [0, 365]
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;  // [0, 146096]
  return era * 146097 + doe - 719468 + unixEpochDay;
}

std::int64_t civilMonthDays(std::int64_t year, std::int64_t month) {
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
}

std::int64_t weekday(std::int64_t n) {
  return ((n % 7) + 7) % 7;
}

bool isLeap(std::int64_t y) {
  return (7 * y + 1) % 19 < 7;
}

std::int64_t lastMonth(std::int64_t y) {
  return isLeap(y) ? 13 : 12;
}

std::int64_t yearDelay(std::int64_t y) {
  return delayOf(elapsedDays(y - 1), elapsedDays(y), elapsedDays(y + 1));
}

std::int64_t newYear(std::int64_t y) {
  return elapsedDays(y) + yearDelay(y) + hebrewEpoch;
}

std::int64_t daysInYear(std::int64_t y) {
  return YearFacts::of(y).length;
}

std::int64_t daysInMonth(std::int64_t m, std::int64_t y) {
  const bool variable = m == 8 || m == 9;
  return monthLength(m, isLeap(y), variable ? daysInYear(y) : 0);
}

std::int64_t fixed(std::int64_t y, std::int64_t m, std::int64_t d) {
  return YearFacts::of(y).monthStart(m) + d - 1;
}

HDate toHebrew(std::int64_t n) {
  // First guess of the year, ⌊(n − epoch) · 98496 / 35975351⌋ (the reciprocal of the mean year).
  // For day numbers 1 to 3652059 it is never above the true year and at most two below it.
  std::int64_t y = (98496 * n + 135277065792) / 35975351;

  // Count upward while the next year has begun by day n, sliding the window of E values.
  std::int64_t e0 = elapsedDays(y - 1), e1 = elapsedDays(y), e2 = elapsedDays(y + 1),
               e3 = elapsedDays(y + 2);
  while (e2 + delayOf(e1, e2, e3) + hebrewEpoch <= n) {
    ++y;
    e0 = e1;
    e1 = e2;
    e2 = e3;
    e3 = elapsedDays(y + 2);
  }
  const YearFacts year = YearFacts::from(y, e0, e1, e2, e3);

  // From Tishrei before 1 Nisan, else from Nisan: the first month whose last day is on or after n.
  const std::int64_t nisan = year.monthStart(1);
  std::int64_t m = n < nisan ? 7 : 1;
  std::int64_t first = n < nisan ? year.start : nisan;  // fixed(y, m, 1)
  while (first + year.monthDays(m) <= n) {
    first += year.monthDays(m);
    ++m;
  }
  return {y, m, n - first + 1};
}

}  // namespace korvalen
