/*
 * Classifies day numbers and Hebrew years by festival: each day is turned into its Hebrew month
 * and day, festivalOf sorts it by schedule, and the private table supplies the code and Hebrew
 * name. Place codes only pick the schedule, through findPlace, and the candle-lighting minutes.
 */
#include "calendar/festivals.hpp"

#include "calendar/arithmetic.hpp"
#include "calendar/places.hpp"

namespace korvalen {

namespace {

struct FestivalEntry {
  std::string_view code;
  std::string_view name;
};

// By the order of Festival.
constexpr std::array<FestivalEntry, 17> festivalTable{{
    {"", ""},
    {"roshHashanah1", "ראש השנה"},
    {"roshHashanah2", "ראש השנה"},
    {"yomKippur", "יום כיפור"},
    {"sukkot1", "סוכות"},
    {"sukkot2", "סוכות"},
    {"cholHamoedSukkot", "חול המועד סוכות"},
    {"hoshanaRabbah", "הושענא רבה"},
    {"sheminiAtzeret", "שמיני עצרת"},
    {"simchatTorah", "שמחת תורה"},
    {"pesach1", "פסח"},
    {"pesach2", "פסח"},
    {"cholHamoedPesach", "חול המועד פסח"},
    {"pesach7", "שביעי של פסח"},
    {"pesach8", "אחרון של פסח"},
    {"shavuot1", "שבועות"},
    {"shavuot2", "שבועות"},
}};

constexpr std::string_view shabbatName = "שבת";

// Any value beyond the 17 entries maps to 0, the entry of none, so a lookup never leaves the table
// and reads as an empty code and name.
std::size_t indexOf(Festival f) {
  const auto i = static_cast<std::size_t>(f);
  return i < festivalTable.size() ? i : 0;
}

FestivalDay dayOf(std::int64_t n, Festival f, Schedule s) {
  return {n, f, festivalName(f, s), isRestFestival(f)};
}

}  // namespace

std::string_view festivalCode(Festival f) {
  return festivalTable[indexOf(f)].code;
}

std::string_view festivalName(Festival f, Schedule s) {
  // In Israel the one day is both.
  if (f == Festival::sheminiAtzeret && s == Schedule::israel) return "שמיני עצרת ושמחת תורה";
  return festivalTable[indexOf(f)].name;
}

FestivalDay festivalOn(std::int64_t n, Schedule s) {
  const HDate h = toHebrew(n);
  return dayOf(n, festivalOf(h.month, h.day, s), s);
}

// Runs go Tishrei, Nisan, Sivan, which is their order within year y. Day d of a run is start + d -
// 1, so 15 Nisan is start + 14. Israel yields 11 + 7 + 1 = 19 days and abroad 12 + 8 + 2 = 22,
// which fills the array.
FestivalDays festivalDays(std::int64_t y, Schedule s) {
  FestivalDays out;
  // The festivals of a year fall in three runs of days: 1 to 23 Tishrei, 15 to 22 Nisan and
  // 6 to 7 Sivan.
  struct Run {
    std::int64_t month, first, last;
  };
  constexpr Run runs[] = {{7, 1, 23}, {1, 15, 22}, {3, 6, 7}};
  for (const Run& r : runs) {
    const std::int64_t start = fixed(y, r.month, 1);
    for (std::int64_t d = r.first; d <= r.last; ++d) {
      const Festival f = festivalOf(r.month, d, s);
      if (f != Festival::none) out.days[out.count++] = dayOf(start + d - 1, f, s);
    }
  }
  return out;
}

// Taking newYear(y) as 1 Tishrei, +9 and +21 give 10 and 22 Tishrei. The spring dates move one day
// later abroad.
std::array<std::int64_t, 4> yizkorDays(std::int64_t y, Schedule s) {
  const bool israel = s == Schedule::israel;
  const std::int64_t tishrei = newYear(y);
  return {tishrei + 9, tishrei + 21, fixed(y, 1, israel ? 21 : 22), fixed(y, 3, israel ? 6 : 7)};
}

bool isRestDay(std::int64_t n, Schedule s) {
  if (weekday(n) == 6) return true;
  const HDate h = toHebrew(n);
  return isRestFestival(festivalOf(h.month, h.day, s));
}

bool followsRestDay(std::int64_t n, Schedule s) {
  return isRestDay(calendarDay(n) - 1, s);
}

// A festival of rest wins over Shabbat, so a Shabbat on Pesach gets the festival's name.
std::string_view restDayName(std::int64_t n, Schedule s) {
  const HDate h = toHebrew(n);
  const Festival f = festivalOf(h.month, h.day, s);
  if (isRestFestival(f)) return festivalName(f, s);
  return weekday(n) == 6 ? shabbatName : std::string_view();
}

// These codes must match places.cpp exactly. Any other code, or an empty one, gives 18.
int candleLightingMinutes(std::string_view placeCode) {
  if (placeCode == "jerusalem") return 40;
  if (placeCode == "haifa") return 30;
  return 18;
}

Schedule scheduleOf(std::string_view placeCode) {
  const Place* p = findPlace(placeCode);
  return p && p->inIsrael ? Schedule::israel : Schedule::abroad;
}

}  // namespace korvalen
