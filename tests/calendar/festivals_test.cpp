// Festival days, Yizkor days, days of rest and the weekly portions: fixed points, and every year
// from 5700 to 6000 in both schedules against an independent library's figures
// (fixtures/festivals.txt.gz, made once by fixtures/make_festivals.mjs with @hebcal/core).
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "calendar/festivals.hpp"
#include "calendar/sunset.hpp"
#include "calendar/readings.hpp"

namespace korvalen {
namespace {

// Compares festival days, Yizkor days and Shabbat readings with a fixture for every Hebrew year
// from 5700 to 6000 in both schedules, then checks rest days, candle-lighting minutes, place
// schedules and portion names. figures() loads the gzip fixture once into Figures, keyed by the
// letter scheduleLetter gives, so the fixture's rows line up with Schedule values. Each year-wide
// test collects mismatches in Differences and fails once at the end, listing the first twenty. A
// last test calls every lookup on extreme day and year numbers.
constexpr Schedule bothSchedules[] = {Schedule::israel, Schedule::abroad};

// These must be the letters the fixture uses in its second column; a key that is not there makes
// at() throw, which fails the test.
std::string scheduleLetter(Schedule s) {
  return s == Schedule::israel ? "i" : "a";
}

// Writes a reading in the fixture's form: a festival as its code, a single portion as its number,
// and a joined pair as "first-second", so Portion{22, 23} becomes "22-23". A second of 0 means no
// joined portion.
std::string readingText(const std::variant<Portion, FestivalDay>& r) {
  if (const auto* f = std::get_if<FestivalDay>(&r)) return std::string(festivalCode(f->festival));
  const Portion p = std::get<Portion>(r);
  std::string text = std::to_string(p.first);
  if (p.second != 0) text += "-" + std::to_string(p.second);
  return text;
}

// The fixture, read whole.
struct Figures {
  // (schedule, year) -> "day code rest" per festival day, in order
  std::map<std::pair<std::string, std::int64_t>, std::vector<std::string>> festivals;
  // (schedule, year) -> the four Yizkor day numbers, in the order yizkorDays returns them.
  std::map<std::pair<std::string, std::int64_t>, std::array<std::int64_t, 4>> yizkor;
  // (schedule, day) -> reading
  std::map<std::pair<std::string, std::int64_t>, std::string> readings;
};

// Each line starts with a kind letter and a schedule letter: F adds one festival day of a year, Y
// gives the four Yizkor days, and P gives the reading of one Shabbat; other kinds are skipped. A
// missing file records a failure and returns empty figures, so the tests after it fail on a size
// or on an at() lookup.
Figures readFigures() {
  Figures f;
  const std::string path = KORVALEN_SOURCE_DIR "/tests/calendar/fixtures/festivals.txt.gz";
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return f;
  }
  char buffer[256];
  while (gzgets(in, buffer, sizeof buffer) != nullptr) {
    std::istringstream line(buffer);
    std::string kind, schedule;
    line >> kind >> schedule;
    if (kind == "F") {
      std::int64_t year = 0, day = 0;
      std::string code, rest;
      line >> year >> day >> code >> rest;
      // Stored in the same "day code rest" form the test builds from festivalDays, so a whole year
      // compares as one vector equality.
      f.festivals[{schedule, year}].push_back(std::to_string(day) + " " + code + " " + rest);
    } else if (kind == "Y") {
      std::int64_t year = 0;
      std::array<std::int64_t, 4> days{};
      line >> year >> days[0] >> days[1] >> days[2] >> days[3];
      f.yizkor[{schedule, year}] = days;
    } else if (kind == "P") {
      std::int64_t day = 0;
      std::string reading;
      line >> day >> reading;
      f.readings[{schedule, day}] = reading;
    }
  }
  gzclose(in);
  return f;
}

// A function-local static, so the file is read once, on first use by whichever test needs it
// first.
const Figures& figures() {
  static const Figures f = readFigures();
  return f;
}

constexpr std::int64_t firstYear = 5700;
constexpr std::int64_t lastYear = 6000;

// Collects differences, shows the first few and counts them all.
struct Differences {
  int count = 0;
  std::string examples;
  void add(const std::string& text) {
    // count goes on rising past 20, so the failure shows the full total while the text stays
    // short.
    if (++count <= 20) examples += text + "\n";
  }
};

TEST(FestivalFigures, FestivalDaysOfEveryYearMatch) {
  // Two schedules times 301 years gives 602 entries; fewer means some year is missing from the
  // fixture.
  ASSERT_EQ(figures().festivals.size(), 2u * (lastYear - firstYear + 1));
  Differences diff;
  for (const Schedule s : bothSchedules) {
    for (std::int64_t y = firstYear; y <= lastYear; ++y) {
      std::vector<std::string> ours;
      // The vector comparison also needs the same order, so the right days listed in another order
      // still count as a difference.
      for (const FestivalDay& d : festivalDays(y, s)) {
        ours.push_back(std::to_string(d.day) + " " + std::string(festivalCode(d.festival)) + " " +
                       (d.rest ? "1" : "0"));
      }
      const auto& theirs = figures().festivals.at({scheduleLetter(s), y});
      if (ours != theirs) diff.add(scheduleLetter(s) + " " + std::to_string(y));
    }
  }
  EXPECT_EQ(diff.count, 0) << diff.examples;
}

// Every day of every year, one by one: the festival days and no others.
TEST(FestivalFigures, FestivalOnEveryDayMatches) {
  // Checks festivalOn day by day against the same fixture: a day that is not in the year's list
  // must give Festival::none, which renders as an empty string, and d.day must give back the day
  // that was asked for.
  Differences diff;
  for (const Schedule s : bothSchedules) {
    for (std::int64_t y = firstYear; y <= lastYear; ++y) {
      std::map<std::int64_t, std::string> expected;
      for (const std::string& line : figures().festivals.at({scheduleLetter(s), y})) {
        std::istringstream in(line);
        std::int64_t day = 0;
        std::string code, rest;
        in >> day >> code >> rest;
        expected[day] = code + " " + rest;
      }
      // newYear(y) up to newYear(y + 1) covers every day of Hebrew year y.
      for (std::int64_t n = newYear(y); n < newYear(y + 1); ++n) {
        const FestivalDay d = festivalOn(n, s);
        const std::string ours =
            d.festival == Festival::none
                ? std::string()
                : std::string(festivalCode(d.festival)) + (d.rest ? " 1" : " 0");
        const auto it = expected.find(n);
        const std::string theirs = it == expected.end() ? std::string() : it->second;
        if (ours != theirs || d.day != n) {
          diff.add(scheduleLetter(s) + " day " + std::to_string(n) + ": " + ours + " / " + theirs);
        }
      }
    }
  }
  EXPECT_EQ(diff.count, 0) << diff.examples;
}

TEST(FestivalFigures, YizkorDaysOfEveryYearMatch) {
  Differences diff;
  for (const Schedule s : bothSchedules) {
    for (std::int64_t y = firstYear; y <= lastYear; ++y) {
      // The four days compare as a std::array, so their order must match as well as their values.
      if (yizkorDays(y, s) != figures().yizkor.at({scheduleLetter(s), y})) {
        diff.add(scheduleLetter(s) + " " + std::to_string(y));
      }
    }
  }
  EXPECT_EQ(diff.count, 0) << diff.examples;
}

TEST(FestivalFigures, ReadingOfEveryShabbatMatches) {
  Differences diff;
  // Each schedule's loop counts its Shabbatot, so the total covers both schedules, just as
  // readings.size() does. Together with the per-Shabbat lookups this means the fixture holds one
  // reading per Shabbat and schedule, no more and no less.
  int shabbatot = 0;
  for (const Schedule s : bothSchedules) {
    for (std::int64_t n = firstShabbatOnOrAfter(newYear(firstYear)); n < newYear(lastYear + 1);
         n += 7) {
      ++shabbatot;
      const auto it = figures().readings.find({scheduleLetter(s), n});
      // A Shabbat absent from the fixture compares as "missing", so it is reported as a difference
      // rather than throwing.
      const std::string theirs = it == figures().readings.end() ? "missing" : it->second;
      const std::string ours = readingText(readingOn(n, s));
      if (ours != theirs) {
        // The Hebrew date is only there to make a reported difference easier to read.
        const HDate h = toHebrew(n);
        diff.add(scheduleLetter(s) + " day " + std::to_string(n) + " (" + std::to_string(h.year) +
                 "/" + std::to_string(h.month) + "/" + std::to_string(h.day) + "): " + ours +
                 " / " + theirs);
      }
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(shabbatot), figures().readings.size());
  EXPECT_EQ(diff.count, 0) << diff.examples;
}

// Fixed points, in civil dates that a printed calendar shows.
TEST(Festivals, KnownDays) {
  struct Case {
    CivilDate date;
    Schedule schedule;
    Festival festival;
    std::string_view name;
    bool rest;
  };
  // The same civil day can differ by schedule. 18 October 2024 is a second festival day abroad but
  // Chol HaMoed in Israel. Israel's Shemini Atzeret carries the Simchat Torah name, while abroad
  // the two are separate days, so the next day is no festival in Israel. Festival::none has an
  // empty name and no rest.
  const Case cases[] = {
      {{2024, 10, 3}, Schedule::israel, Festival::roshHashanah1, "ראש השנה", true},
      {{2024, 10, 12}, Schedule::abroad, Festival::yomKippur, "יום כיפור", true},
      {{2024, 10, 18}, Schedule::abroad, Festival::sukkot2, "סוכות", true},
      {{2024, 10, 18}, Schedule::israel, Festival::cholHamoedSukkot, "חול המועד סוכות", false},
      {{2024, 10, 23}, Schedule::israel, Festival::hoshanaRabbah, "הושענא רבה", false},
      {{2024, 10, 24}, Schedule::israel, Festival::sheminiAtzeret, "שמיני עצרת ושמחת תורה", true},
      {{2024, 10, 24}, Schedule::abroad, Festival::sheminiAtzeret, "שמיני עצרת", true},
      {{2024, 10, 25}, Schedule::abroad, Festival::simchatTorah, "שמחת תורה", true},
      {{2024, 10, 25}, Schedule::israel, Festival::none, "", false},
      {{2025, 4, 13}, Schedule::israel, Festival::pesach1, "פסח", true},
      {{2025, 4, 15}, Schedule::abroad, Festival::cholHamoedPesach, "חול המועד פסח", false},
      {{2025, 4, 19}, Schedule::israel, Festival::pesach7, "שביעי של פסח", true},
      {{2025, 4, 20}, Schedule::abroad, Festival::pesach8, "אחרון של פסח", true},
      {{2025, 4, 20}, Schedule::israel, Festival::none, "", false},
      {{2025, 6, 2}, Schedule::israel, Festival::shavuot1, "שבועות", true},
      {{2025, 6, 3}, Schedule::abroad, Festival::shavuot2, "שבועות", true},
      {{2025, 6, 3}, Schedule::israel, Festival::none, "", false},
  };
  for (const Case& c : cases) {
    const std::int64_t n = civilDay(c.date.year, c.date.month, c.date.day);
    const FestivalDay d = festivalOn(n, c.schedule);
    // FestivalDay compares as a whole: the day number given back, the festival, the name and the
    // rest flag.
    EXPECT_EQ(d, (FestivalDay{n, c.festival, c.name, c.rest}))
        << c.date.day << "." << c.date.month << "." << c.date.year << " "
        << scheduleLetter(c.schedule);
  }
  EXPECT_EQ(festivalDays(5785, Schedule::israel).size(), 19u);
  EXPECT_EQ(festivalDays(5785, Schedule::abroad).size(), 22u);
}

TEST(Festivals, YizkorDays) {
  // 5785: 12 and 24 October 2024, 19 (Israel) or 20 April and 2 (Israel) or 3 June 2025.
  EXPECT_EQ(yizkorDays(5785, Schedule::israel),
            (std::array<std::int64_t, 4>{civilDay(2024, 10, 12), civilDay(2024, 10, 24),
                                         civilDay(2025, 4, 19), civilDay(2025, 6, 2)}));
  EXPECT_EQ(yizkorDays(5785, Schedule::abroad),
            (std::array<std::int64_t, 4>{civilDay(2024, 10, 12), civilDay(2024, 10, 24),
                                         civilDay(2025, 4, 20), civilDay(2025, 6, 3)}));
}

TEST(Festivals, DaysOfRest) {
  struct Case {
    CivilDate date;
    Schedule schedule;
    bool rest;
    bool afterRest;
    std::string_view name;
  };
  // afterRest is true on any day that follows a rest day, so a rest day after another rest day,
  // like the second day of Rosh Hashanah or the Shabbat after it, is both. When a festival falls
  // on Shabbat, as Yom Kippur did on 12 October 2024, its name replaces the Shabbat name. Chol
  // HaMoed is not rest, so its Monday is neither.
  const Case cases[] = {
      {{2025, 3, 14}, Schedule::israel, false, false, ""},           // Friday
      {{2025, 3, 15}, Schedule::israel, true, false, "שבת"},         // Shabbat
      {{2025, 3, 16}, Schedule::israel, false, true, ""},            // Sunday after it
      {{2024, 10, 12}, Schedule::israel, true, false, "יום כיפור"},  // Yom Kippur on Shabbat
      {{2024, 10, 13}, Schedule::israel, false, true, ""},
      {{2024, 10, 4}, Schedule::israel, true, true, "ראש השנה"},  // the second day
      {{2024, 10, 5}, Schedule::israel, true, true, "שבת"},       // Shabbat after Rosh Hashanah
      {{2024, 10, 6}, Schedule::israel, false, true, ""},
      {{2024, 10, 25}, Schedule::israel, false, true, ""},  // after Shemini Atzeret
      {{2024, 10, 25}, Schedule::abroad, true, true, "שמחת תורה"},
      {{2024, 10, 26}, Schedule::abroad, true, true, "שבת"},
      {{2024, 10, 20}, Schedule::israel, false, true, ""},   // Sunday of Chol HaMoed
      {{2024, 10, 21}, Schedule::israel, false, false, ""},  // Chol HaMoed is no rest
  };
  for (const Case& c : cases) {
    const std::int64_t n = civilDay(c.date.year, c.date.month, c.date.day);
    EXPECT_EQ(isRestDay(n, c.schedule), c.rest) << c.date.day << "." << c.date.month;
    EXPECT_EQ(followsRestDay(n, c.schedule), c.afterRest) << c.date.day << "." << c.date.month;
    EXPECT_EQ(restDayName(n, c.schedule), c.name) << c.date.day << "." << c.date.month;
  }
}

TEST(Festivals, CandleLighting) {
  // Jerusalem and Haifa have their own minutes; the other codes tested, including an empty one,
  // get 18.
  EXPECT_EQ(candleLightingMinutes("jerusalem"), 40);
  EXPECT_EQ(candleLightingMinutes("haifa"), 30);
  EXPECT_EQ(candleLightingMinutes("tel-aviv"), 18);
  EXPECT_EQ(candleLightingMinutes("new-york"), 18);
  EXPECT_EQ(candleLightingMinutes(""), 18);
  EXPECT_EQ(nightfallDepression, 8.5);
}

TEST(Festivals, ScheduleOfPlace) {
  // An empty or unknown code falls back to the abroad schedule rather than failing.
  EXPECT_EQ(scheduleOf("jerusalem"), Schedule::israel);
  EXPECT_EQ(scheduleOf("haifa"), Schedule::israel);
  EXPECT_EQ(scheduleOf("new-york"), Schedule::abroad);
  EXPECT_EQ(scheduleOf(""), Schedule::abroad);
  EXPECT_EQ(scheduleOf("atlantis"), Schedule::abroad);  // a newer version's code
}

TEST(Festivals, CodesAndNamesOfEveryFestival) {
  // Casts each integer from 1 up to shavuot2's value, so it reaches every enumerator only if their
  // values are contiguous.
  for (int i = 1; i <= static_cast<int>(Festival::shavuot2); ++i) {
    const auto f = static_cast<Festival>(i);
    EXPECT_FALSE(festivalCode(f).empty()) << i;
    EXPECT_FALSE(festivalName(f, Schedule::abroad).empty()) << i;
  }
  EXPECT_EQ(festivalCode(Festival::none), "");
  // A value past the enumerators gives an empty name rather than failing.
  EXPECT_EQ(festivalName(static_cast<Festival>(200), Schedule::israel), "");
}

TEST(Readings, FirstShabbatOnOrAfter) {
  // 15 March 2025 is a Shabbat: the six days before it and the day itself all map to it, and the
  // day after maps to the Shabbat a week later.
  const std::int64_t shabbat = civilDay(2025, 3, 15);
  for (std::int64_t n = shabbat - 6; n <= shabbat; ++n)
    EXPECT_EQ(firstShabbatOnOrAfter(n), shabbat);
  EXPECT_EQ(firstShabbatOnOrAfter(shabbat + 1), shabbat + 7);
}

TEST(Readings, KnownShabbatot) {
  struct Case {
    CivilDate date;
    Schedule schedule;
    std::string name;  // the portion's name, or the festival's code
  };
  // The name is the portion's, with a dash for a joined pair, or the festival's code when a
  // festival falls on that Shabbat. The pairs that are read apart or joined depend on the year's
  // length and on the weekday it begins, and when a festival Shabbat falls abroad only, the
  // schedules read different portions until a pair is joined in one of them alone.
  const Case cases[] = {
      {{2023, 10, 14}, Schedule::israel, "בראשית"},
      {{2024, 3, 16}, Schedule::abroad, "פקודי"},  // a leap year: apart
      {{2025, 3, 22}, Schedule::abroad, "ויקהל"},  // a complete common year from Thursday
      {{2025, 3, 29}, Schedule::abroad, "פקודי"},
      {{2026, 3, 14}, Schedule::israel, "ויקהל-פקודי"},
      {{2025, 4, 26}, Schedule::abroad, "שמיני"},
      {{2025, 5, 3}, Schedule::abroad, "תזריע-מצורע"},
      {{2025, 5, 10}, Schedule::abroad, "אחרי מות-קדושים"},
      {{2025, 5, 24}, Schedule::abroad, "בהר-בחוקותי"},
      {{2025, 7, 26}, Schedule::abroad, "מטות-מסעי"},
      {{2025, 9, 13}, Schedule::abroad, "כי תבוא"},
      {{2025, 9, 20}, Schedule::abroad, "נצבים"},  // 5786 begins on Tuesday: apart
      {{2025, 9, 27}, Schedule::abroad, "וילך"},
      {{2024, 9, 28}, Schedule::abroad, "נצבים-וילך"},  // 5785 begins on Thursday
      {{2024, 10, 5}, Schedule::abroad, "האזינו"},
      {{2024, 10, 19}, Schedule::abroad, "cholHamoedSukkot"},
      {{2024, 10, 12}, Schedule::israel, "yomKippur"},
      // 5778: the eighth day of Pesach on Shabbat abroad, Israel a week ahead until Behar.
      {{2018, 4, 7}, Schedule::abroad, "pesach8"},
      {{2018, 4, 7}, Schedule::israel, "שמיני"},
      {{2018, 5, 5}, Schedule::israel, "בהר"},
      {{2018, 5, 5}, Schedule::abroad, "אמור"},
      {{2018, 5, 12}, Schedule::israel, "בחוקותי"},
      {{2018, 5, 12}, Schedule::abroad, "בהר-בחוקותי"},
      // 5779, a leap year alike: Israel ahead past Shavuot, until Matot and Masei.
      {{2019, 4, 27}, Schedule::abroad, "pesach8"},
      {{2019, 4, 27}, Schedule::israel, "אחרי מות"},
      {{2019, 6, 8}, Schedule::israel, "נשא"},
      {{2019, 8, 3}, Schedule::israel, "מסעי"},
      {{2019, 8, 3}, Schedule::abroad, "מטות-מסעי"},
      // 5780: the second day of Shavuot on Shabbat abroad; Chukat and Balak joined there only.
      {{2020, 5, 30}, Schedule::abroad, "shavuot2"},
      {{2020, 6, 27}, Schedule::israel, "חוקת"},
      {{2020, 7, 4}, Schedule::israel, "בלק"},
      {{2020, 7, 4}, Schedule::abroad, "חוקת-בלק"},
  };
  for (const Case& c : cases) {
    const std::int64_t n = civilDay(c.date.year, c.date.month, c.date.day);
    const auto r = readingOn(n, c.schedule);
    const std::string name = std::holds_alternative<Portion>(r)
                                 ? portionName(std::get<Portion>(r))
                                 : std::string(festivalCode(std::get<FestivalDay>(r).festival));
    EXPECT_EQ(name, c.name) << c.date.day << "." << c.date.month << "." << c.date.year << " "
                            << scheduleLetter(c.schedule);
    // A weekday asks for the Shabbat after it.
    EXPECT_EQ(readingText(readingOn(n - 3, c.schedule)), readingText(r));
  }
}

TEST(Readings, FestivalShabbatCarriesItsDay) {
  const std::int64_t n = civilDay(2024, 10, 19);  // Shabbat Chol HaMoed Sukkot 5785
  const auto r = readingOn(n, Schedule::israel);
  ASSERT_TRUE(std::holds_alternative<FestivalDay>(r));
  // The FestivalDay inside the reading is the same one festivalOn gives for that day, name and
  // rest flag included.
  EXPECT_EQ(std::get<FestivalDay>(r), festivalOn(n, Schedule::israel));
}

TEST(Readings, PortionNames) {
  // Numbers 0 and 55 fall outside the named portions and give empty names; a Portion pair joins
  // the two names with a dash.
  EXPECT_EQ(portionName(1), "בראשית");
  EXPECT_EQ(portionName(3), "לך לך");
  EXPECT_EQ(portionName(53), "האזינו");
  EXPECT_EQ(portionName(54), "וזאת הברכה");
  EXPECT_EQ(portionName(0), "");
  EXPECT_EQ(portionName(55), "");
  EXPECT_EQ(portionName(Portion{22, 23}), "ויקהל-פקודי");
  EXPECT_EQ(portionName(Portion{51, 52}), "נצבים-וילך");
  for (int i = 1; i <= portionCount; ++i) EXPECT_FALSE(portionName(i).empty()) << i;
}

// Far outside the stored years the lookups stay defined.
TEST(Readings, TotalOverExtremeDays) {
  // Day numbers near the int64 limits and years of 2 to the 60th, in either sign, must still
  // return from each lookup, where plain arithmetic on them could overflow.
  for (const std::int64_t n : {std::int64_t{-9'000'000'000'000'000'000}, std::int64_t{0},
                               std::int64_t{9'000'000'000'000'000'000}}) {
    for (const Schedule s : bothSchedules) {
      (void)readingOn(n, s);
      (void)festivalOn(n, s);
      (void)isRestDay(n, s);
    }
  }
  (void)festivalDays(std::int64_t{1} << 60, Schedule::abroad);
  (void)yizkorDays(-(std::int64_t{1} << 60), Schedule::israel);
}

}  // namespace
}  // namespace korvalen
