// Hebrew numerals, date texts, month and weekday names and the civil date text.
#include "calendar/texts.hpp"

#include <gtest/gtest.h>

#include "calendar/arithmetic.hpp"

namespace korvalen {
namespace {

TEST(Gematria, Numerals) {
  struct Case {
    std::int64_t n;
    const char* text;
  };
  const Case cases[] = {
      {1, "א'"},        {9, "ט'"},        {10, "י'"},       {11, "י\"א"},   {15, "ט\"ו"},
      {16, "ט\"ז"},     {17, "י\"ז"},     {20, "כ'"},       {29, "כ\"ט"},   {30, "ל'"},
      {100, "ק'"},      {115, "קט\"ו"},   {116, "קט\"ז"},   {215, "רט\"ו"}, {316, "שט\"ז"},
      {270, "ר\"ע"},    {298, "רצ\"ח"},   {304, "ש\"ד"},    {400, "ת'"},    {5400, "ת'"},
      {415, "תט\"ו"},   {515, "תקט\"ו"},  {916, "תתקט\"ז"}, {3500, "ת\"ק"}, {5700, "ת\"ש"},
      {5715, "תשט\"ו"}, {5784, "תשפ\"ד"}, {5786, "תשפ\"ו"}, {5800, "ת\"ת"}, {5900, "תת\"ק"},
      {6200, "ר'"},     {999, "תתקצ\"ט"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gematria(c.n), c.text) << c.n;
  }
}

// The numeral rules give no letters for whole thousands; those years read as their thousands
// letter, so that a date, a message or a file name still names the year.
TEST(Gematria, WholeThousands) {
  EXPECT_EQ(gematria(4000), "ד'");
  EXPECT_EQ(gematria(5000), "ה'");
  EXPECT_EQ(gematria(6000), "ו'");
  EXPECT_EQ(gematria(0), "");
  EXPECT_EQ(gematria(-5), "");
  EXPECT_EQ((HDate{5000, 7, 1}.String()), "א' בתשרי ה'");
}

TEST(MonthName, AdarByYear) {
  EXPECT_EQ(monthName(12, 5785), "אדר");
  EXPECT_EQ(monthName(12, 5784), "אדר א'");
  EXPECT_EQ(monthName(13, 5784), "אדר ב'");
  EXPECT_EQ(monthName(13, 5785), "אדר ב'");
  EXPECT_EQ(monthName(1, 5785), "ניסן");
  EXPECT_EQ(monthName(3, 5785), "סיוון");
  EXPECT_EQ(monthName(7, 5785), "תשרי");
  EXPECT_EQ(monthName(8, 5785), "חשוון");
  EXPECT_EQ(monthName(0, 5785), "");
  EXPECT_EQ(monthName(14, 5785), "");
}

TEST(HDateText, FullAndShort) {
  struct Case {
    HDate date;
    const char* full;
    const char* brief;
  };
  const Case cases[] = {
      {{5785, 12, 14}, "י\"ד באדר תשפ\"ה", "י\"ד באדר"},
      {{5784, 12, 14}, "י\"ד באדר א' תשפ\"ד", "י\"ד באדר א'"},
      {{5784, 13, 14}, "י\"ד באדר ב' תשפ\"ד", "י\"ד באדר ב'"},
      {{5786, 8, 30}, "ל' בחשוון תשפ\"ו", "ל' בחשוון"},
      {{5786, 7, 1}, "א' בתשרי תשפ\"ו", "א' בתשרי"},
      {{5786, 0, 1}, "א' ב תשפ\"ו", "א' ב"},  // unknown month: nothing between " ב" and the year
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.date.String(), c.full);
    EXPECT_EQ(c.date.shortString(), c.brief);
  }
}

TEST(CivilText, GregorianAndWeekday) {
  struct Case {
    std::int64_t n;
    const char* greg;
    const char* dayMonth;
    const char* weekday;
  };
  const Case cases[] = {
      {719163, "1.1.1970", "1.1", "חמישי"},   {739324, "14.3.2025", "14.3", "שישי"},
      {739354, "13.4.2025", "13.4", "ראשון"}, {739517, "23.9.2025", "23.9", "שלישי"},
      {739520, "26.9.2025", "26.9", "שישי"},  {739521, "27.9.2025", "27.9", "שבת"},
      {1, "1.1.0001", "1.1", "שני"},          {3652059, "31.12.9999", "31.12", "שישי"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gregorian(c.n), c.greg) << c.n;
    EXPECT_EQ(dayMonth(c.n), c.dayMonth) << c.n;
    EXPECT_EQ(weekdayName(c.n), c.weekday) << c.n;
  }
}

}  // namespace
}  // namespace korvalen
