// Calendar arithmetic: the fixed points of the calendar, and properties over the whole range of
// stored years (3500 to 6200).
#include "calendar/arithmetic.hpp"

#include <gtest/gtest.h>

#include <set>

namespace korvalen {
namespace {

constexpr std::int64_t firstYear = 3500;
constexpr std::int64_t lastYear = 6200;

TEST(DayNumber, RataDieReadsTheLocalCalendarDate) {
  struct Case {
    TimeValue t;
    std::int64_t day;
  };
  const Case cases[] = {
      {{0, 0}, 719163},                // 1 January 1970, 00:00 UTC
      {{86399, 0}, 719163},            // the last second of that day
      {{86399 - 3600, 7200}, 719164},  // 23:00 UTC, already the next day two hours east
      {{1800, -3600}, 719162},         // 00:30 UTC, still the day before one hour west
      {{1744502400, 0}, 739354},       // 13 April 2025
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rataDie(c.t), c.day) << c.t.unix << " " << c.t.offset;
  }
}

TEST(DayNumber, FromRataDieIsMidnightUtc) {
  EXPECT_EQ(fromRataDie(719163).unix, 0);
  EXPECT_EQ(fromRataDie(739354).unix, 1744502400);
  EXPECT_EQ(fromRataDie(739354).offset, 0);
  EXPECT_EQ(rataDie(fromRataDie(1)), 1);
}

TEST(DayNumber, Weekdays) {
  EXPECT_EQ(weekday(719163), 4);  // Thursday
  EXPECT_EQ(weekday(739354), 0);  // Sunday
  EXPECT_EQ(weekday(1), 1);       // Monday 1 January of year 1
  EXPECT_EQ(weekday(0), 0);
  EXPECT_EQ(weekday(-1), 6);
}

TEST(CivilDate, KnownDays) {
  struct Case {
    std::int64_t n;
    CivilDate date;
  };
  const Case cases[] = {
      {1, {1, 1, 1}},          {719163, {1970, 1, 1}},  {739324, {2025, 3, 14}},
      {738945, {2024, 2, 29}}, {730179, {2000, 2, 29}}, {3652059, {9999, 12, 31}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(civilDate(c.n), c.date) << c.n;
    EXPECT_EQ(civilDay(c.date.year, c.date.month, c.date.day), c.n) << c.n;
  }
  EXPECT_EQ(civilMonthDays(2024, 2), 29);
  EXPECT_EQ(civilMonthDays(2025, 2), 28);
  EXPECT_EQ(civilMonthDays(1900, 2), 28);
  EXPECT_EQ(civilMonthDays(2000, 2), 29);
  EXPECT_EQ(civilMonthDays(2025, 4), 30);
  EXPECT_EQ(civilMonthDays(2025, 12), 31);
}

TEST(YearStructure, KnownYears) {
  struct Case {
    std::int64_t year, newYear, length;
    bool leap;
  };
  const Case cases[] = {
      {5784, 738779, 383, true},   // from 16 September 2023; leap, deficient
      {5785, 739162, 355, false},  // from 3 October 2024; complete
      {5786, 739517, 354, false},  // from 23 September 2025; regular
      {5787, 739871, 385, true},   // leap, complete
  };
  for (const Case& c : cases) {
    EXPECT_EQ(newYear(c.year), c.newYear) << c.year;
    EXPECT_EQ(daysInYear(c.year), c.length) << c.year;
    EXPECT_EQ(isLeap(c.year), c.leap) << c.year;
    EXPECT_EQ(lastMonth(c.year), c.leap ? 13 : 12) << c.year;
  }
}

TEST(YearStructure, Delays) {
  EXPECT_EQ(yearDelay(5789), 2);  // E(5790) − E(5789) is 356
  EXPECT_EQ(yearDelay(5766), 1);  // E(5766) − E(5765) is 382
  EXPECT_EQ(yearDelay(5786), 0);
}

TEST(YearStructure, MonthLengths) {
  struct Case {
    std::int64_t month, year, days;
  };
  const Case cases[] = {
      {12, 5784, 30}, {13, 5784, 29}, {12, 5785, 29},  // Adar I, Adar II, Adar
      {8, 5785, 30},  {9, 5785, 30},                   // complete year
      {8, 5786, 29},  {9, 5786, 30},                   // regular year
      {8, 5784, 29},  {9, 5784, 29},                   // deficient year
      {1, 5786, 30},  {2, 5786, 29},  {6, 5786, 29},  {7, 5786, 30}, {10, 5786, 29},
      {11, 5786, 30}, {0, 5786, 30},  {14, 5786, 30},  // unknown months are not refused
  };
  for (const Case& c : cases) {
    EXPECT_EQ(daysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
  }
}

TEST(Conversion, KnownDays) {
  struct Case {
    std::int64_t n;
    HDate date;
  };
  const Case cases[] = {
      {739324, {5785, 12, 14}},  // 14 March 2025
      {738969, {5784, 13, 14}},  // 24 March 2024
      {739354, {5785, 1, 15}},   // 13 April 2025
      {719163, {5730, 10, 23}},  // 1 January 1970
      {739517, {5786, 7, 1}},    // 23 September 2025
      {739516, {5785, 6, 29}},   // the day before
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toHebrew(c.n), c.date) << c.n;
    EXPECT_EQ(fixed(c.date.year, c.date.month, c.date.day), c.n) << c.n;
  }
}

TEST(Conversion, FixedCountsOnPastTheEndOfAMonth) {
  EXPECT_EQ(fixed(5786, 8, 30), fixed(5786, 9, 1));   // Cheshvan of 5786 has 29 days
  EXPECT_EQ(fixed(5785, 12, 30), fixed(5785, 1, 1));  // Adar of a common year
  EXPECT_EQ(fixed(5784, 13, 30), fixed(5784, 1, 1));
  EXPECT_EQ(fixed(5786, 7, 1), newYear(5786));
  // Months that do not exist count on as well: month 13 of a common year and month 14 add
  // 29-day months after the last month, month 0 adds the months from Tishrei to the last.
  EXPECT_EQ(fixed(5785, 13, 1), fixed(5785, 1, 1));
  EXPECT_EQ(fixed(5785, 14, 1), fixed(5785, 1, 1) + 29);
  EXPECT_EQ(fixed(5784, 14, 1), fixed(5784, 1, 1));
  EXPECT_EQ(fixed(5785, 15, 1), fixed(5785, 1, 1) + 59);
  EXPECT_EQ(fixed(5785, 0, 1), fixed(5785, 1, 1));
  EXPECT_EQ(fixed(5784, -3, 1), fixed(5784, 1, 1));
}

// Every day of the range converts to a Hebrew date and back; every Hebrew date converts to its
// day and back, and the dates follow each other without gap.
TEST(WholeRange, ConversionsAreInverse) {
  const std::int64_t first = newYear(firstYear);
  const std::int64_t end = newYear(lastYear + 1);
  std::int64_t n = first;
  for (std::int64_t y = firstYear; y <= lastYear; ++y) {
    for (std::int64_t k = 0; k < lastMonth(y); ++k) {
      const std::int64_t m = (k + 6) % lastMonth(y) + 1;  // civil order: Tishrei first
      for (std::int64_t d = 1; d <= daysInMonth(m, y); ++d, ++n) {
        const HDate date{y, m, d};
        ASSERT_EQ(fixed(y, m, d), n) << y << "/" << m << "/" << d;
        ASSERT_EQ(toHebrew(n), date) << n;
      }
    }
  }
  EXPECT_EQ(n, end);
  for (n = first; n < end; ++n) {
    const HDate h = toHebrew(n);
    ASSERT_EQ(fixed(h.year, h.month, h.day), n) << n;
  }
}

TEST(WholeRange, CivilDatesAreInverse) {
  for (std::int64_t n = newYear(firstYear); n < newYear(lastYear + 1); ++n) {
    const CivilDate c = civilDate(n);
    ASSERT_GE(c.day, 1);
    ASSERT_LE(c.day, civilMonthDays(c.year, c.month));
    ASSERT_EQ(civilDay(c.year, c.month, c.day), n) << n;
    ASSERT_EQ(rataDie(fromRataDie(n)), n) << n;
  }
}

TEST(WholeRange, OnlySixYearLengths) {
  std::set<std::int64_t> lengths;
  for (std::int64_t y = firstYear; y <= lastYear; ++y) {
    const std::int64_t length = daysInYear(y);
    lengths.insert(length);
    EXPECT_EQ(length > 380, isLeap(y)) << y;
  }
  EXPECT_EQ(lengths, (std::set<std::int64_t>{353, 354, 355, 383, 384, 385}));
}

TEST(WholeRange, NewYearNeverOnSundayWednesdayOrFriday) {
  for (std::int64_t y = firstYear; y <= lastYear + 1; ++y) {
    const std::int64_t w = weekday(newYear(y));
    ASSERT_TRUE(w != 0 && w != 3 && w != 5) << y << " weekday " << w;
  }
}

}  // namespace
}  // namespace korvalen
