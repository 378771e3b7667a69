// Sunset against figures computed once by an independent library (tests/calendar/sunset: every
// place on every day of 2026, the ends of the range, the days summer time begins in Israel and New
// York, and places beyond the polar circles), and the place list.
#include "calendar/sunset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "calendar/arithmetic.hpp"
#include "calendar/places.hpp"

namespace korvalen {
namespace {

// Checks sunset against a fixture of figures. readFixture turns each line that is neither blank
// nor a comment into a FixtureLine: a place label, its coordinates, the day number of its first
// value, and one value per day after it, either seconds after that day's midnight in Unix time or
// "-" for no sunset. The main test requires each computed time to be a whole minute within 60
// seconds of the figure. Other tests tie every place in the list to a year of figures, show that
// the depression angle changes the result, and bound the days and coordinates that give a time.
struct FixtureLine {
  std::string label;
  double latitude = 0;
  double longitude = 0;
  std::int64_t first = 0;
  std::vector<std::string> values;
};

std::vector<FixtureLine> readFixture() {
  std::ifstream in(KORVALEN_SOURCE_DIR "/tests/calendar/sunset/sunset_fixture.txt");
  std::vector<FixtureLine> lines;
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    FixtureLine line;
    std::size_t count = 0;
    // count gives how many values follow; if the line holds fewer, the rest stay empty strings,
    // and the main test refuses those.
    fields >> line.label >> line.latitude >> line.longitude >> line.first >> count;
    line.values.resize(count);
    for (std::string& v : line.values) fields >> v;
    lines.push_back(std::move(line));
  }
  return lines;
}

TEST(Sunset, WithinAMinuteOfTheIndependentFigures) {
  const std::vector<FixtureLine> lines = readFixture();
  ASSERT_FALSE(lines.empty());
  std::int64_t largest = 0;
  std::string where;
  std::size_t days = 0;
  std::size_t polar = 0;
  for (const FixtureLine& line : lines) {
    for (std::size_t i = 0; i < line.values.size(); ++i) {
      const std::int64_t day = line.first + static_cast<std::int64_t>(i);
      const auto got = sunset(day, line.latitude, line.longitude);
      const std::string& want = line.values[i];
      ASSERT_FALSE(want.empty()) << line.label;
      if (want == "-") {
        EXPECT_FALSE(got) << line.label << " day " << day;
        ++polar;
        continue;
      }
      ASSERT_TRUE(got) << line.label << " day " << day;
      EXPECT_EQ(*got % 60, 0) << "rounded to the minute";
      // Turns the figure into Unix seconds: a value of 61200 on the day after unixEpochDay gives
      // 86400 + 61200 = 147600.
      const std::int64_t expected = (day - unixEpochDay) * 86400 + std::stoll(want);
      const std::int64_t diff = std::llabs(*got - expected);
      EXPECT_LE(diff, 60) << line.label << " day " << day;
      // The worst difference is tracked only to be printed; passing depends on the 60-second bound
      // for each day.
      if (diff > largest) {
        largest = diff;
        where = line.label + " day " + std::to_string(day);
      }
      ++days;
    }
  }
  EXPECT_GT(polar, 0u);
  std::cout << days << " sunsets; largest difference " << largest << " s at " << where << "\n";
}

TEST(Sunset, EveryPlaceIsInTheFixtureWithItsCoordinates) {
  const std::vector<FixtureLine> lines = readFixture();
  for (const Place& p : places()) {
    bool found = false;
    for (const FixtureLine& line : lines) {
      // Only a line with at least 365 values counts as a year of figures for the place.
      if (line.label == p.code && line.values.size() >= 365) {
        found = true;
        EXPECT_DOUBLE_EQ(line.latitude, p.latitude) << p.code;
        EXPECT_DOUBLE_EQ(line.longitude, p.longitude) << p.code;
      }
    }
    EXPECT_TRUE(found) << p.code << " has no year of figures: run generate.mjs again";
  }
}

TEST(Sunset, DepressionIsAParameter) {
  // Jerusalem, 21 June 2026: the sun reaches 8.5 degrees below the horizon some 35 to 45 minutes
  // after sunset; a depth of 0.833 is the default.
  const std::int64_t day = civilDay(2026, 6, 21);
  // The fourth argument is the sun's depression in degrees. Leaving it out must equal passing
  // sunsetDepression, and the deeper nightfallDepression gives the later time.
  const auto set = sunset(day, 31.7683, 35.2137);
  const auto night = sunset(day, 31.7683, 35.2137, nightfallDepression);
  ASSERT_TRUE(set && night);
  EXPECT_EQ(set, sunset(day, 31.7683, 35.2137, sunsetDepression));
  EXPECT_GE(*night - *set, 35 * 60);
  EXPECT_LE(*night - *set, 45 * 60);
  // In London's summer the sun does not reach 18 degrees below the horizon at all.
  EXPECT_FALSE(sunset(day, 51.5074, -0.1278, 18.0));
}

TEST(Sunset, NoTimeOutsideTheRangeOrTheEarth) {
  // The range is inclusive: sunFirstDay and sunLastDay both give a time, while the days beyond
  // them, extreme day numbers, a pole, a longitude past 180 and a NaN latitude give none.
  EXPECT_TRUE(sunset(sunFirstDay, 31.7683, 35.2137));
  EXPECT_TRUE(sunset(sunLastDay, 31.7683, 35.2137));
  EXPECT_EQ(civilDay(1900, 1, 1), sunFirstDay);
  EXPECT_EQ(civilDay(2239, 12, 31), sunLastDay);
  EXPECT_FALSE(sunset(sunFirstDay - 1, 31.7683, 35.2137));
  EXPECT_FALSE(sunset(sunLastDay + 1, 31.7683, 35.2137));
  EXPECT_FALSE(sunset(INT64_MIN, 31.7683, 35.2137));
  EXPECT_FALSE(sunset(INT64_MAX, 31.7683, 35.2137));
  EXPECT_FALSE(sunset(civilDay(2026, 1, 1), 90.0, 0.0));
  EXPECT_FALSE(sunset(civilDay(2026, 1, 1), 31.0, 181.0));
  EXPECT_FALSE(sunset(civilDay(2026, 1, 1), std::nan(""), 35.0));
}

TEST(Places, CodesAreUniqueAndEveryPlaceIsOnEarth) {
  std::set<std::string_view> codes;
  std::size_t israel = 0;
  for (const Place& p : places()) {
    // findPlace must return this very entry, so a duplicate code would fail here as well. The
    // latitude bounds keep every place inside the polar circles.
    EXPECT_TRUE(codes.insert(p.code).second) << p.code;
    EXPECT_FALSE(p.name.empty()) << p.code;
    EXPECT_GE(p.latitude, -66.0) << p.code;
    EXPECT_LE(p.latitude, 66.0) << p.code;
    EXPECT_GE(p.longitude, -180.0) << p.code;
    EXPECT_LE(p.longitude, 180.0) << p.code;
    EXPECT_EQ(findPlace(p.code), &p);
    if (p.inIsrael) ++israel;
  }
  EXPECT_GT(israel, 0u);
  EXPECT_EQ(findPlace("jerusalem")->name, "ירושלים");
  EXPECT_EQ(findPlace(""), nullptr);
  EXPECT_EQ(findPlace("atlantis"), nullptr);
}

}  // namespace
}  // namespace korvalen
