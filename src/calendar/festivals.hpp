#pragma once
// The festivals of the Torah in a Hebrew year, the Yizkor days, and the days of rest (Shabbat and
// the festival days on which work is forbidden), in the schedule of Israel or of abroad, where the
// festival days of rest are doubled. Pure functions of day numbers and Hebrew years, computed from
// the Hebrew date; they rest on calendar/arithmetic.hpp and share its range and its totality.
//
// Rosh Hashanah has two days in both schedules. Abroad the first day of Sukkot, of Pesach and of
// Shavuot, and the last day of Pesach and Shemini Atzeret, each have a second day (the second day
// of Shemini Atzeret is Simchat Torah); in Israel Shemini Atzeret is also Simchat Torah.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvalen {

// The family's schedule: Israel, or abroad with the second festival days.
enum class Schedule : std::uint8_t { israel, abroad };

// One day of a festival. `none` is a day that is none of them.
enum class Festival : std::uint8_t {
  none,
  roshHashanah1,     // 1 Tishrei
  roshHashanah2,     // 2 Tishrei
  yomKippur,         // 10 Tishrei
  sukkot1,           // 15 Tishrei
  sukkot2,           // 16 Tishrei, abroad
  cholHamoedSukkot,  // 16 (Israel) or 17 (abroad) to 20 Tishrei
  hoshanaRabbah,     // 21 Tishrei, the last of the intermediate days
  sheminiAtzeret,    // 22 Tishrei (in Israel also Simchat Torah)
  simchatTorah,      // 23 Tishrei, abroad
  pesach1,           // 15 Nisan
  pesach2,           // 16 Nisan, abroad
  cholHamoedPesach,  // 16 (Israel) or 17 (abroad) to 20 Nisan
  pesach7,           // 21 Nisan
  pesach8,           // 22 Nisan, abroad
  shavuot1,          // 6 Sivan
  shavuot2,          // 7 Sivan, abroad
};

// An English code for files and replies ("roshHashanah1", "cholHamoedPesach" ...); "" for none.
std::string_view festivalCode(Festival f);
// The Hebrew name of a festival day: "ראש השנה", "יום כיפור", "סוכות", "חול המועד סוכות",
// "הושענא רבה", "שמיני עצרת" (in Israel "שמיני עצרת ושמחת תורה"), "שמחת תורה", "פסח",
// "חול המועד פסח", "שביעי של פסח", "אחרון של פסח", "שבועות"; "" for none.
std::string_view festivalName(Festival f, Schedule s);
// A festival day of rest (yom tov): not an intermediate day, not none.
constexpr bool isRestFestival(Festival f) {
  return f != Festival::none && f != Festival::cholHamoedSukkot && f != Festival::hoshanaRabbah &&
         f != Festival::cholHamoedPesach;
}

// The festival of a Hebrew month and day (months count from Nisan) in a schedule.
constexpr Festival festivalOf(std::int64_t month, std::int64_t day, Schedule s) {
  const bool abroad = s == Schedule::abroad;
  if (month == 7) {
    switch (day) {
      case 1:
        return Festival::roshHashanah1;
      case 2:
        return Festival::roshHashanah2;
      case 10:
        return Festival::yomKippur;
      case 15:
        return Festival::sukkot1;
      case 16:
        return abroad ? Festival::sukkot2 : Festival::cholHamoedSukkot;
      case 17:
      case 18:
      case 19:
      case 20:
        return Festival::cholHamoedSukkot;
      case 21:
        return Festival::hoshanaRabbah;
      case 22:
        return Festival::sheminiAtzeret;
      case 23:
        return abroad ? Festival::simchatTorah : Festival::none;
      default:
        return Festival::none;
    }
  }
  if (month == 1) {
    switch (day) {
      case 15:
        return Festival::pesach1;
      case 16:
        return abroad ? Festival::pesach2 : Festival::cholHamoedPesach;
      case 17:
      case 18:
      case 19:
      case 20:
        return Festival::cholHamoedPesach;
      case 21:
        return Festival::pesach7;
      case 22:
        return abroad ? Festival::pesach8 : Festival::none;
      default:
        return Festival::none;
    }
  }
  if (month == 3) {
    if (day == 6) return Festival::shavuot1;
    if (day == 7 && abroad) return Festival::shavuot2;
  }
  return Festival::none;
}

// A festival day of a year: its day number, festival, Hebrew name and whether it is a day of rest.
struct FestivalDay {
  std::int64_t day = 0;
  Festival festival = Festival::none;
  std::string_view name;
  bool rest = false;
  bool operator==(const FestivalDay&) const = default;
};

// The festival day that day n is; its festival is none (and name empty) on any other day.
FestivalDay festivalOn(std::int64_t n, Schedule s);

// Every festival day of Hebrew year y in order, from Rosh Hashanah to Shavuot: 19 days in Israel,
// 22 abroad. A value with room for them, so that no call allocates.
struct FestivalDays {
  std::array<FestivalDay, 22> days{};
  std::size_t count = 0;
  const FestivalDay* begin() const { return days.data(); }
  const FestivalDay* end() const { return days.data() + count; }
  std::size_t size() const { return count; }
};
FestivalDays festivalDays(std::int64_t y, Schedule s);

// The four Yizkor days of Hebrew year y, in order: Yom Kippur, Shemini Atzeret, the last day of
// Pesach, the last day of Shavuot (10 Tishrei, 22 Tishrei, 21 Nisan, 6 Sivan in Israel; 22 Nisan
// and 7 Sivan abroad).
std::array<std::int64_t, 4> yizkorDays(std::int64_t y, Schedule s);

// Day n is Shabbat or a festival day of rest.
bool isRestDay(std::int64_t n, Schedule s);
// The day before day n is a day of rest: a memorial candle for day n is lit after nightfall, when
// that rest ends, not before sunset.
bool followsRestDay(std::int64_t n, Schedule s);
// The name of the rest that day n is: the festival's name on a festival day of rest (also on
// Shabbat), "שבת" on another Shabbat, "" on a working day.
std::string_view restDayName(std::int64_t n, Schedule s);

// Candle lighting before Shabbat and festivals: minutes before sunset by the family's place code,
// 40 in Jerusalem, 30 in Haifa, 18 elsewhere.
int candleLightingMinutes(std::string_view placeCode);
// Nightfall, the end of a Shabbat or festival, is calendar/sunset.hpp's nightfallDepression.

// The schedule of a family's place code: Israel for a place in Israel, abroad for any other
// place and for none or an unknown code.
Schedule scheduleOf(std::string_view placeCode);

}  // namespace korvalen
