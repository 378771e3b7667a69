// The calendar over every 64-bit input: random values (seeded, so every run draws the same) and
// the edges of int64 and of the range. Every call must end, stay in the range and, under
// UndefinedBehaviorSanitizer (scripts/sanitize.sh), overflow nothing; inside the range the
// results are the exact ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>

#include "calendar/anniversary.hpp"
#include "calendar/arithmetic.hpp"
#include "calendar/kinds.hpp"

namespace korvalen {
namespace {

constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
constexpr int draws = 20000;

// A third edge values, a third uniform over int64, a third of a random bit width (so that small,
// middling and huge values all come up), each with a random sign.
class Inputs {
 public:
  explicit Inputs(std::uint64_t seed) : random_(seed) {}

  std::int64_t any() {
    static constexpr std::array<std::int64_t, 18> edges{lowest,
                                                        lowest + 1,
                                                        highest,
                                                        highest - 1,
                                                        0,
                                                        1,
                                                        -1,
                                                        1'000'000'000,
                                                        calendarFirstDay,
                                                        calendarFirstDay - 1,
                                                        calendarLastDay,
                                                        calendarLastDay + 1,
                                                        calendarFirstYear,
                                                        calendarFirstYear - 1,
                                                        calendarLastYear,
                                                        calendarLastYear + 1,
                                                        13,
                                                        14};
    switch (random_() % 3) {
      case 0:
        return edges[random_() % edges.size()];
      case 1:
        return static_cast<std::int64_t>(random_());
      default: {
        const auto v = static_cast<std::int64_t>(random_() >> (random_() % 64));
        return random_() % 2 ? v : -v;
      }
    }
  }
  std::int64_t between(std::int64_t first, std::int64_t last) {
    return first +
           static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(last - first + 1));
  }
  Person person() {
    Person p;
    p.Kind = std::string(kinds[random_() % kinds.size()].code);
    p.Adar = random_() % 2 ? "adar2" : "";
    p.Year = any();
    p.Month = random_() % 2 ? any() : between(-2, 16);
    p.Day = random_() % 2 ? any() : between(-2, 32);
    return p;
  }

 private:
  std::mt19937_64 random_;
};

bool inRange(std::int64_t n) {
  return n >= calendarFirstDay && n <= calendarLastDay;
}

void expectRealDate(const HDate& h) {
  EXPECT_GE(h.year, calendarFirstYear);
  EXPECT_LE(h.year, calendarLastYear);
  EXPECT_GE(h.month, 1);
  EXPECT_LE(h.month, lastMonth(h.year));
  EXPECT_GE(h.day, 1);
  EXPECT_LE(h.day, daysInMonth(h.month, h.year));
}

TEST(Total, TheRangeIsTheDaysOfItsYears) {
  EXPECT_EQ(newYear(calendarFirstYear), calendarFirstDay);
  EXPECT_EQ(newYear(calendarLastYear) + daysInYear(calendarLastYear), calendarLastDay + 1);
  EXPECT_EQ(toHebrew(calendarFirstDay), (HDate{calendarFirstYear, 7, 1}));
  EXPECT_EQ(toHebrew(calendarLastDay), (HDate{calendarLastYear, 6, 29}));
}

// The inputs of the damaged records that once looped or overflowed.
TEST(Total, HugeMonthsDaysAndYearsEnd) {
  EXPECT_EQ(fixed(5785, highest, 1), calendarLastDay);
  EXPECT_EQ(fixed(5785, 1'000'000'000, 1), calendarLastDay);
  EXPECT_EQ(fixed(5785, 1, highest), calendarLastDay);
  EXPECT_EQ(fixed(5785, 1, lowest), calendarFirstDay);
  EXPECT_EQ(fixed(lowest, 7, 1), calendarFirstDay);
  EXPECT_EQ(fixed(highest, 7, 1), newYear(calendarLastYear));
  EXPECT_EQ(toHebrew(highest), toHebrew(calendarLastDay));
  EXPECT_EQ(toHebrew(lowest), toHebrew(calendarFirstDay));
  // A month far past the last still counts on by 30 days a month, as month 14 and 15 do.
  EXPECT_EQ(fixed(5785, 1000, 1), fixed(5785, 1, 1) + 29 + 30 * 986);
  EXPECT_EQ(fixed(5784, 1000, 1), fixed(5784, 1, 1) + 30 * 986);
  const Person yahrzeit{.Kind = "yahrzeit", .Day = highest, .Month = highest, .Year = lowest};
  EXPECT_EQ(occurrence(5786, yahrzeit), calendarLastDay);
  const Person birthday{.Kind = "birthday", .Day = lowest, .Month = 8, .Year = highest};
  EXPECT_EQ(occurrence(5786, birthday), calendarFirstDay);
}

TEST(Total, YearFunctionsTakeAnyYear) {
  Inputs in(1);
  for (int i = 0; i < draws; ++i) {
    const std::int64_t y = in.any();
    const std::int64_t c = calendarYear(y);
    ASSERT_EQ(isLeap(y), isLeap(c)) << y;
    ASSERT_EQ(lastMonth(y), isLeap(c) ? 13 : 12) << y;
    ASSERT_EQ(newYear(y), newYear(c)) << y;
    ASSERT_EQ(yearDelay(y), yearDelay(c)) << y;
    ASSERT_TRUE(inRange(newYear(y))) << y;
    const std::int64_t length = daysInYear(y);
    ASSERT_TRUE((length >= 353 && length <= 355) || (length >= 383 && length <= 385)) << y;
    const std::int64_t m = in.any();
    ASSERT_EQ(daysInMonth(m, y), daysInMonth(m, c)) << m << "/" << y;
  }
}

TEST(Total, FixedAndToHebrewStayInTheRange) {
  Inputs in(2);
  for (int i = 0; i < draws; ++i) {
    const std::int64_t y = in.any(), m = in.any(), d = in.any();
    const std::int64_t n = fixed(y, m, d);
    ASSERT_TRUE(inRange(n)) << y << "/" << m << "/" << d;
    ASSERT_EQ(n, fixed(calendarYear(y), m, d)) << y << "/" << m << "/" << d;
    const std::int64_t any = in.any();
    const HDate h = toHebrew(any);
    expectRealDate(h);
    ASSERT_EQ(fixed(h.year, h.month, h.day), calendarDay(any)) << any;
  }
}

// Inside the range every day converts to a real date and back, and the next day is the next
// date; the years of the range are all reached.
TEST(Total, ExactInsideTheRange) {
  Inputs in(3);
  for (int i = 0; i < draws; ++i) {
    const std::int64_t n = in.between(calendarFirstDay, calendarLastDay - 1);
    const HDate h = toHebrew(n);
    expectRealDate(h);
    ASSERT_EQ(fixed(h.year, h.month, h.day), n) << n;
    ASSERT_EQ(fixed(h.year, h.month, h.day + 1), n + 1) << n;
    const std::int64_t y = in.between(calendarFirstYear, calendarLastYear - 1);
    ASSERT_EQ(newYear(y + 1) - newYear(y), daysInYear(y)) << y;
    ASSERT_EQ(toHebrew(newYear(y + 1) - 1).year, y) << y;
  }
}

TEST(Total, AnniversaryRulesTakeAnyRecord) {
  Inputs in(4);
  for (int i = 0; i < draws; ++i) {
    const Person p = in.person();
    const std::int64_t y = in.any();
    const std::int64_t n = occurrence(y, p);
    ASSERT_TRUE(inRange(n)) << p.Kind << " " << p.Day << "/" << p.Month << "/" << p.Year << " in "
                            << y;
    ASSERT_EQ(n, occurrence(calendarYear(y), p));
  }
}

}  // namespace
}  // namespace korvalen
