// Anniversary rules: the worked cases of both rules, and properties over every date of the range.
#include "calendar/anniversary.hpp"

#include <gtest/gtest.h>

#include <string>

#include "calendar/arithmetic.hpp"

namespace korvalen {
namespace {

Person stored(std::string kind, std::int64_t y, std::int64_t m, std::int64_t d,
              std::string adar = "") {
  return Person{.ID = "0123456789abcdef",
                .Name = "name",
                .Kind = std::move(kind),
                .Day = d,
                .Month = m,
                .Year = y,
                .Adar = std::move(adar)};
}

// Year facts: 5784 leap, 383 days; 5785 common, 355; 5786 common, 354; 5787 leap, 385;
// 5788 common, 355; 5789 common, 354; 5791 common, 355.
TEST(Occurrence, WorkedCases) {
  struct Case {
    Person person;
    std::int64_t year;
    HDate falls;
  };
  const Case cases[] = {
      // Adar of a common year, in a leap year: Adar I unless the preference is "adar2".
      {stored("yahrzeit", 5785, 12, 10), 5787, {5787, 12, 10}},
      {stored("yahrzeit", 5785, 12, 10, "adar1"), 5787, {5787, 12, 10}},
      {stored("yahrzeit", 5785, 12, 10, "adar2"), 5787, {5787, 13, 10}},
      {stored("yahrzeit", 5785, 12, 10, "adar2"), 5786, {5786, 12, 10}},
      // The preference counts only for Adar of a common year.
      {stored("yahrzeit", 5784, 12, 10, "adar2"), 5787, {5787, 12, 10}},
      {stored("yahrzeit", 5785, 11, 10, "adar2"), 5787, {5787, 11, 10}},
      {stored("yahrzeit", 5784, 13, 10, "adar2"), 5787, {5787, 13, 10}},
      {stored("yahrzeit", 5784, 13, 10), 5786, {5786, 12, 10}},
      {stored("yahrzeit", 5784, 13, 10), 5787, {5787, 13, 10}},
      {stored("yahrzeit", 5784, 12, 30), 5786, {5786, 11, 30}},
      {stored("yahrzeit", 5784, 12, 30), 5787, {5787, 12, 30}},
      // 30 Cheshvan follows the first anniversary.
      {stored("yahrzeit", 5785, 8, 30), 5786, {5786, 8, 29}},
      {stored("yahrzeit", 5785, 8, 30), 5787, {5787, 8, 30}},
      {stored("yahrzeit", 5787, 8, 30), 5789, {5789, 9, 1}},
      {stored("yahrzeit", 5787, 8, 30), 5791, {5791, 8, 30}},
      // 30 Kislev: 5784 is deficient (29-day Kislev), 5785 is not.
      {stored("yahrzeit", 5783, 9, 30), 5785, {5785, 9, 30}},  // the year after 5783 is 5784
      {stored("yahrzeit", 5783, 9, 30), 5786, {5786, 9, 30}},
      {stored("yahrzeit", 5785, 9, 30), 5787, {5787, 9, 30}},
      {stored("birthday", 5785, 12, 10), 5787, {5787, 13, 10}},
      {stored("birthday", 5784, 12, 10), 5787, {5787, 12, 10}},
      {stored("birthday", 5784, 12, 10), 5786, {5786, 12, 10}},
      {stored("birthday", 5784, 13, 10), 5786, {5786, 12, 10}},
      {stored("birthday", 5784, 13, 10), 5787, {5787, 13, 10}},
      {stored("birthday", 5784, 12, 30), 5786, {5786, 1, 1}},
      {stored("birthday", 5784, 12, 30), 5787, {5787, 12, 30}},
      {stored("birthday", 5785, 8, 30), 5786, {5786, 9, 1}},
      {stored("birthday", 5785, 8, 30), 5787, {5787, 8, 30}},
      {stored("birthday", 5785, 12, 10, "adar2"), 5786, {5786, 12, 10}},
      {stored("wedding", 5785, 12, 10), 5787, {5787, 13, 10}},
      {stored("other", 5785, 12, 10, "adar2"), 5787, {5787, 13, 10}},
      {stored("unknown", 5785, 12, 10, "adar1"), 5787, {5787, 13, 10}},
  };
  for (const Case& c : cases) {
    const HDate& f = c.falls;
    EXPECT_EQ(occurrence(c.year, c.person), fixed(f.year, f.month, f.day))
        << c.person.Kind << " " << c.person.Day << "/" << c.person.Month << "/" << c.person.Year
        << " " << c.person.Adar << " in " << c.year;
  }
}

// 30 Kislev in a year after which Kislev is short (5784 is deficient): the last day of Kislev.
TEST(Occurrence, ThirtyKislevBeforeADeficientYear) {
  ASSERT_EQ(daysInYear(5784) % 10, 3);
  ASSERT_EQ(daysInMonth(9, 5783), 30);
  const Person p = stored("yahrzeit", 5783, 9, 30);
  EXPECT_EQ(occurrence(5784, p), fixed(5784, 9, 29));
  EXPECT_EQ(occurrence(5785, p), fixed(5785, 9, 30));  // 5785 has a 30-day Kislev: still the last
  EXPECT_EQ(occurrence(5785, stored("birthday", 5783, 9, 30)), fixed(5785, 9, 30));
  EXPECT_EQ(occurrence(5784, stored("birthday", 5783, 9, 30)), fixed(5784, 10, 1));
}

// Over every date of the range: in its own year each rule gives the date's own day, and in any
// year y (one year after, and one spread over the range) the day lies inside Hebrew year y.
TEST(WholeRange, AnniversariesStayInTheirYear) {
  for (std::int64_t n = newYear(3500); n < newYear(6201); ++n) {
    const HDate s = toHebrew(n);
    ASSERT_EQ(yahrzeitIn(s.year, s.month, s.day, s.year, "adar1"), n) << n;
    ASSERT_EQ(yahrzeitIn(s.year, s.month, s.day, s.year, "adar2"), n) << n;
    ASSERT_EQ(birthdayIn(s.year, s.month, s.day, s.year), n) << n;
    const std::int64_t spread = 3500 + (n * 7919) % 2701;
    for (const std::int64_t y : {s.year + 1, spread}) {
      for (const std::int64_t c : {yahrzeitIn(s.year, s.month, s.day, y, "adar1"),
                                   yahrzeitIn(s.year, s.month, s.day, y, "adar2"),
                                   birthdayIn(s.year, s.month, s.day, y)}) {
        ASSERT_GE(c, newYear(y)) << n << " in " << y;
        ASSERT_LT(c, newYear(y + 1)) << n << " in " << y;
      }
    }
  }
}

}  // namespace
}  // namespace korvalen
