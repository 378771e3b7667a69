// The arithmetic Hebrew calendar of Reingold and Dershowitz, with their epoch and constants.
//
// Speed without a cache: a literal transcription recomputes the start of the same year many times
// (every month length of Cheshvan or Kislev asks for the year's length, that is two new years of
// three elapsed-day values each). Here each call works out the facts of the one year it needs
// once, from four elapsed-day values, and reads the lengths and places of its months from those
// facts. Nothing is kept between calls.
#include "calendar/arithmetic.hpp"

#include <algorithm>

namespace korvalen {

namespace {

// Day number of the day before 1 Tishrei of year 1.
constexpr std::int64_t hebrewEpoch = -1373427;

// A month or day of a month counts on by at most this much: beyond it every result is past the
// range anyway, and sums of it stay far from overflow.
constexpr std::int64_t countLimit = std::int64_t{1} << 40;

constexpr std::int64_t limitCount(std::int64_t k) {
  return k < -countLimit ? -countLimit : k > countLimit ? countLimit : k;
}

// E(y): days from the epoch to the new year of y, before the delay of yearDelay. Computed on
// unsigned integers: for every year from 1 on all operands are non-negative, so the result is the
// same and the divisions are cheaper. Called only with years of the range and next to it.
constexpr std::int64_t elapsedDays(std::int64_t year) {
  const auto y = static_cast<std::uint64_t>(year);
  const std::uint64_t months = (235 * y - 234) / 19;   // months from the epoch to the start of y
  const std::uint64_t parts = 12084 + 13753 * months;  // 25920 parts make a day
  std::uint64_t days = 29 * months + parts / 25920;
  if ((3 * days + 3) % 7 < 3) ++days;  // the new year may not fall on Sunday, Wednesday, Friday
  return static_cast<std::int64_t>(days);
}

// The delay of a year from E of the year before it, of itself and of the year after it. The 356
// test comes first.
constexpr std::int64_t delayOf(std::int64_t before, std::int64_t at, std::int64_t after) {
  if (after - at == 356) return 2;
  if (at - before == 382) return 1;
  return 0;
}

constexpr bool leapYear(std::int64_t y) {
  return (7 * y + 1) % 19 < 7;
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
  bool longCheshvan;  // a complete year (355 or 385 days): Cheshvan has 30 days
  bool shortKislev;   // a deficient year (353 or 383 days): Kislev has 29 days

  // From E(y - 1), E(y), E(y + 1) and E(y + 2).
  static YearFacts from(std::int64_t y, std::int64_t e0, std::int64_t e1, std::int64_t e2,
                        std::int64_t e3) {
    const std::int64_t start = e1 + delayOf(e0, e1, e2) + hebrewEpoch;
    const std::int64_t next = e2 + delayOf(e1, e2, e3) + hebrewEpoch;
    const std::int64_t length = next - start;
    return {y, start, length, leapYear(y), length % 10 == 5, length % 10 == 3};
  }
  static YearFacts of(std::int64_t y) {
    return from(y, elapsedDays(y - 1), elapsedDays(y), elapsedDays(y + 1), elapsedDays(y + 2));
  }

  std::int64_t monthDays(std::int64_t m) const { return monthLength(m, leap, length); }

  // Months of the civil year before Nisan: 6, or 7 with Adar II.
  std::int64_t monthsBeforeNisan() const { return leap ? 7 : 6; }

  // Days from 1 Tishrei to the first day of the k-th month of the civil year (Tishrei is 0).
  // In a regular common year the months alternate 30 and 29 days from Tishrei, so the k-th month
  // begins ⌊(59·k + 1) / 2⌋ days in. A long Cheshvan (complete year) moves every month after it
  // a day later, a short Kislev (deficient year) a day earlier, and in a leap year Adar I, of 30
  // days, comes in before Adar II.
  // (Written without branches: the months asked for are random, so branches would mispredict.)
  std::int64_t daysBefore(std::int64_t k) const {
    const std::int64_t afterAdarI = leap & (k >= 6);
    const std::int64_t common = k - afterAdarI;  // months of a common year before it
    return (59 * common + 1) / 2 + 30 * afterAdarI + ((k > 1) & longCheshvan) -
           ((k > 2) & shortKislev);
  }

  // fixed(y, m, 1): the new year plus the months of the civil year (from Tishrei) before m.
  // m is at most countLimit.
  std::int64_t monthStart(std::int64_t m) const {
    if (m >= 1 && m <= 13) {
      // Its place in the civil year: Tishrei is 0, Nisan comes after the Adars.
      const std::int64_t beforeTishrei = m < 7;
      return start + daysBefore(m - 7 + beforeTishrei * (monthsBeforeNisan() + 6));
    }
    // A month that does not exist counts on through the months the rules give after Tishrei:
    // Tishrei to the last month (the start of Nisan), then a month 13 of 29 days in a common year,
    // then 30 days for each month from 14 on. A month of 0 or less stops at the start of Nisan.
    const std::int64_t nisan = start + daysBefore(monthsBeforeNisan());
    if (m <= 0) return nisan;
    return nisan + (leap ? 0 : 29) + 30 * (m - 14);
  }

  // The month and day of day n of this year: the month whose first day is the last one on or
  // before n. Months have 29 or 30 days, so the k-th month begins between 29·k and 30·k days
  // into the year, and the month of a day d days in is ⌊d / 30⌋ or the one after it.
  HDate dateOf(std::int64_t n) const {
    const std::int64_t d = n - start;
    std::int64_t k = d / 30;
    if (daysBefore(k + 1) <= d) ++k;
    const std::int64_t fromNisan = k >= monthsBeforeNisan();
    const std::int64_t m = k + 7 - fromNisan * (monthsBeforeNisan() + 6);
    return {year, m, d - daysBefore(k) + 1};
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
  return leapYear(calendarYear(y));
}

std::int64_t lastMonth(std::int64_t y) {
  return isLeap(y) ? 13 : 12;
}

std::int64_t yearDelay(std::int64_t y) {
  y = calendarYear(y);
  return delayOf(elapsedDays(y - 1), elapsedDays(y), elapsedDays(y + 1));
}

std::int64_t newYear(std::int64_t y) {
  y = calendarYear(y);
  const std::int64_t e = elapsedDays(y);
  return e + delayOf(elapsedDays(y - 1), e, elapsedDays(y + 1)) + hebrewEpoch;
}

std::int64_t daysInYear(std::int64_t y) {
  return YearFacts::of(calendarYear(y)).length;
}

std::int64_t daysInMonth(std::int64_t m, std::int64_t y) {
  y = calendarYear(y);
  const bool variable = m == 8 || m == 9;
  return monthLength(m, leapYear(y), variable ? daysInYear(y) : 0);
}

std::int64_t fixed(std::int64_t y, std::int64_t m, std::int64_t d) {
  return calendarDay(YearFacts::of(calendarYear(y)).monthStart(limitCount(m)) + limitCount(d) - 1);
}

HDate toHebrew(std::int64_t n) {
  // First guess of the year, ⌊(n − epoch) · 98496 / 35975351⌋ (the reciprocal of the mean year).
  // For day numbers 1 to 3652059 it is never above the true year and at most two below it; over
  // the stored years it is one below for 96.5% of the days. So start from the year after the
  // guess, and count back (rarely) while that year has not begun by day n, then up while the
  // next year has begun. The result is the year of the plain upward search from the guess.
  // Near the first day of the range the guess may be year 1, whose new year the arithmetic
  // lacks; the search then starts from the first year, which has begun by every day of the range.
  n = calendarDay(n);
  std::int64_t y = std::max((98496 * n + 135277065792) / 35975351 + 1, calendarFirstYear);

  // E(y − 1) to E(y + 2), slid along as y moves.
  std::int64_t e0 = elapsedDays(y - 1), e1 = elapsedDays(y), e2 = elapsedDays(y + 1),
               e3 = elapsedDays(y + 2);
  while (e1 + delayOf(e0, e1, e2) + hebrewEpoch > n) {  // newYear(y) > n
    --y;
    e3 = e2;
    e2 = e1;
    e1 = e0;
    e0 = elapsedDays(y - 1);
  }
  while (e2 + delayOf(e1, e2, e3) + hebrewEpoch <= n) {  // newYear(y + 1) <= n
    ++y;
    e0 = e1;
    e1 = e2;
    e2 = e3;
    e3 = elapsedDays(y + 2);
  }
  // The month whose last day is the first on or after n (searched from Tishrei, or from Nisan
  // once n has reached it), and the day within it.
  return YearFacts::from(y, e0, e1, e2, e3).dateOf(n);
}

static_assert(calendarFirstDay == elapsedDays(calendarFirstYear) + hebrewEpoch +
                                      delayOf(elapsedDays(calendarFirstYear - 1),
                                              elapsedDays(calendarFirstYear),
                                              elapsedDays(calendarFirstYear + 1)));
static_assert(calendarLastDay + 1 == elapsedDays(calendarLastYear + 1) + hebrewEpoch +
                                         delayOf(elapsedDays(calendarLastYear),
                                                 elapsedDays(calendarLastYear + 1),
                                                 elapsedDays(calendarLastYear + 2)));

}  // namespace korvalen
