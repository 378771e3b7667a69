// The Shabbat text of a bar or bat mitzvah.
#include "calendar/mitzvah.hpp"

#include <gtest/gtest.h>

#include "calendar/arithmetic.hpp"

namespace korvalen {
namespace {

TEST(Mitzvah, Ages) {
  EXPECT_EQ(mitzvahAge(false), 13);
  EXPECT_EQ(mitzvahAge(true), 12);
}

TEST(Mitzvah, ShabbatTexts) {
  struct Case {
    CivilDate birthday;
    bool girl;
    Schedule schedule;
    std::string text;
  };
  const Case cases[] = {
      // A Friday birthday: the next day.
      {{2025, 3, 14}, false, Schedule::israel, "שבת בר המצווה: פרשת כי תשא, 15.3.2025"},
      {{2025, 3, 14}, true, Schedule::abroad, "שבת בת המצווה: פרשת כי תשא, 15.3.2025"},
      // A birthday on Shabbat is that Shabbat.
      {{2025, 3, 29}, true, Schedule::israel, "שבת בת המצווה: פרשת פקודי, 29.3.2025"},
      // A Sunday birthday: the Shabbat six days on; a joined portion.
      {{2026, 3, 8}, false, Schedule::israel, "שבת בר המצווה: פרשת ויקהל-פקודי, 14.3.2026"},
      // The Shabbat of Chol HaMoed Sukkot.
      {{2024, 10, 17}, false, Schedule::abroad, "שבת בר המצווה: שבת חול המועד סוכות, 19.10.2024"},
      // A festival day on Shabbat: abroad the eighth day of Pesach, in Israel already a portion.
      {{2018, 4, 2}, true, Schedule::abroad, "שבת בת המצווה: אחרון של פסח, 7.4.2018"},
      {{2018, 4, 2}, true, Schedule::israel, "שבת בת המצווה: פרשת שמיני, 7.4.2018"},
      // Yom Kippur on Shabbat.
      {{2024, 10, 12}, false, Schedule::israel, "שבת בר המצווה: יום כיפור, 12.10.2024"},
  };
  for (const Case& c : cases) {
    const std::int64_t n = civilDay(c.birthday.year, c.birthday.month, c.birthday.day);
    EXPECT_EQ(mitzvahShabbatText(n, c.girl, c.schedule), c.text)
        << c.birthday.day << "." << c.birthday.month << "." << c.birthday.year;
  }
}

}  // namespace
}  // namespace korvalen
