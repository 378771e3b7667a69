// The weekly portions by the rules of the cycle.
//
// A year is read from Rosh Hashanah to the Shabbat before the next one; a Shabbat that is a
// festival day or an intermediate day reads for the festival and takes no portion. The cycle fixes
// the portion of the last Shabbat before four days, which cut the year into runs:
//  - up to Sukkot: Vayelech and Haazinu when Rosh Hashanah falls on Monday or Tuesday (two free
//    Shabbatot), else Haazinu alone (Vayelech was joined to Nitzavim the year before);
//  - from Simchat Torah to Pesach: Bereshit to Tzav in a common year, to Metzora in a leap year;
//  - to Shavuot: to Bamidbar;
//  - to the fast of 9 Av: to Devarim (on 9 Av itself when it is Shabbat, the fast being put off);
//  - to the next Rosh Hashanah: to Nitzavim, with Vayelech joined to it when the next Rosh
//    Hashanah falls on Thursday or Shabbat (then one Shabbat only comes before Sukkot).
// Within a run, as many of its joinable pairs are joined as its portions outnumber its free
// Shabbatot, taken in a fixed order: Vayakhel-Pekudei before Pesach; Tazria-Metzora, then Acharei
// Mot-Kedoshim, then Behar-Bechukotai before Shavuot; Matot-Masei, then Chukat-Balak before 9 Av.
// In Israel a Shabbat that is the eighth day of Pesach or the second of Shavuot abroad reads the
// next portion, so Israel is a week ahead until a pair that abroad joins is read apart. When that
// cannot happen within a run (a leap year whose eighth day of Pesach is Shabbat), the run is read
// together with the next one.
#include "calendar/readings.hpp"

#include <array>

#include "calendar/arithmetic.hpp"

namespace korvalen {

namespace {

constexpr std::array<std::string_view, portionCount + 1> portionNames{
    "",       "בראשית",  "נח",      "לך לך", "וירא",    "חיי שרה",  "תולדות",     "ויצא",
    "וישלח",  "וישב",    "מקץ",     "ויגש",  "ויחי",    "שמות",     "וארא",       "בא",
    "בשלח",   "יתרו",    "משפטים",  "תרומה", "תצוה",    "כי תשא",   "ויקהל",      "פקודי",
    "ויקרא",  "צו",      "שמיני",   "תזריע", "מצורע",   "אחרי מות", "קדושים",     "אמור",
    "בהר",    "בחוקותי", "במדבר",   "נשא",   "בהעלותך", "שלח",      "קרח",        "חוקת",
    "בלק",    "פנחס",    "מטות",    "מסעי",  "דברים",   "ואתחנן",   "עקב",        "ראה",
    "שופטים", "כי תצא",  "כי תבוא", "נצבים", "וילך",    "האזינו",   "וזאת הברכה",
};

// The first portion of each joinable pair.
constexpr int vayakhel = 22, tazria = 27, achareiMot = 29, behar = 32, chukat = 39, matot = 42,
              nitzavim = 51;

// The reading of one Shabbat: a festival day, or a portion (second is 0 for one, first is 0 only
// where a year type that never occurs runs out of rules).
struct Reading {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  Festival festival = Festival::none;
};

// A year has at most 55 Shabbatot (385 days).
constexpr int maxShabbatot = 55;

struct YearReadings {
  std::array<Reading, maxShabbatot> shabbat{};
  int count = 0;
  bool exact = true;  // every run came out even; false only for year types that never occur
};

// A year type: the weekday of 1 Tishrei (0 = Sunday) and the length in days.
struct YearType {
  int weekday;
  int length;

  constexpr bool leap() const { return length > 355; }
  // Days from 1 Tishrei to the first day of the k-th month of the year (Tishrei is 0), as in the
  // arithmetic: months of 30 and 29 days in turn, Cheshvan long in a complete year, Kislev short
  // in a deficient one, Adar I of 30 days before Adar II in a leap year.
  constexpr int daysBefore(int k) const {
    const int afterAdarI = leap() && k >= 6 ? 1 : 0;
    const int common = k - afterAdarI;
    return (59 * common + 1) / 2 + 30 * afterAdarI + (k > 1 && length % 10 == 5 ? 1 : 0) -
           (k > 2 && length % 10 == 3 ? 1 : 0);
  }
  // Days from 1 Tishrei to day d of month m (months count from Nisan).
  constexpr int offset(int m, int d) const {
    const int k = m >= 7 ? m - 7 : m + (leap() ? 6 : 5);
    return daysBefore(k) + d - 1;
  }
  constexpr Festival festivalAt(int off, Schedule s) const {
    if (off < 30) return festivalOf(7, off + 1, s);
    const int nisan = offset(1, 1);
    if (off >= nisan && off < nisan + 30) return festivalOf(1, off - nisan + 1, s);
    const int sivan = offset(3, 1);
    if (off >= sivan && off < sivan + 30) return festivalOf(3, off - sivan + 1, s);
    return Festival::none;
  }
};

// A run of the cycle: the free Shabbatot before day offset `end` read the portions up to `last`,
// joining pairs from `joinable` in its order.
struct Run {
  int end;
  int last;
  std::array<int, 3> joinable;
  int joinableCount;
};

constexpr YearReadings build(YearType y, Schedule s) {
  YearReadings out;
  const int firstShabbat = (6 - y.weekday + 7) % 7;
  for (int off = firstShabbat; off < y.length && out.count < maxShabbatot; off += 7) {
    out.shabbat[out.count++].festival = y.festivalAt(off, s);
  }
  const auto offsetOf = [&](int i) { return firstShabbat + 7 * i; };
  const auto isFree = [&](int i) { return out.shabbat[i].festival == Festival::none; };

  // Up to Sukkot (Simchat Torah never falls on Shabbat, so this is the same in both schedules).
  int i = 0;
  const bool twoBeforeSukkot = y.weekday == 1 || y.weekday == 2;
  for (int p = twoBeforeSukkot ? 52 : 53; i < out.count && offsetOf(i) < 22; ++i) {
    if (!isFree(i)) continue;
    if (p <= 53) {
      out.shabbat[i].first = static_cast<std::uint8_t>(p++);
    } else {
      out.exact = false;
    }
  }

  // From Simchat Torah on.
  const int nextWeekday = (y.weekday + y.length) % 7;
  const bool vayelechApart = nextWeekday == 1 || nextWeekday == 2;
  const std::array<Run, 4> runs{{
      {y.offset(1, 15), y.leap() ? 28 : 25, {vayakhel, 0, 0}, y.leap() ? 0 : 1},
      {y.offset(3, 6), 34, {tazria, achareiMot, behar}, 3},
      {y.offset(5, 10), 44, {matot, chukat, 0}, 2},
      {y.length, vayelechApart ? 51 : 52, {nitzavim, 0, 0}, 1},
  }};
  int from = 1;
  std::array<int, maxShabbatot> slots{};
  int slotCount = 0;
  std::array<int, 9> joinable{};
  int joinableCount = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    for (; i < out.count && offsetOf(i) < run.end; ++i) {
      if (isFree(i)) slots[slotCount++] = i;
    }
    for (int j = 0; j < run.joinableCount; ++j) joinable[joinableCount++] = run.joinable[j];
    int available = 0;
    for (int j = 0; j < joinableCount; ++j) {
      if (joinable[j] >= from && joinable[j] + 1 <= run.last) ++available;
    }
    int need = run.last - from + 1 - slotCount;
    if (need < 0 || need > available) {
      if (r + 1 < runs.size()) continue;  // read together with the next run
      out.exact = false;
      need = need < 0 ? 0 : available;
    }
    std::array<bool, portionCount + 1> joined{};
    for (int j = 0, k = 0; j < joinableCount && k < need; ++j) {
      if (joinable[j] >= from && joinable[j] + 1 <= run.last) {
        joined[joinable[j]] = true;
        ++k;
      }
    }
    int p = from;
    for (int k = 0; k < slotCount; ++k) {
      if (p > run.last) {
        out.exact = false;
        break;
      }
      Reading& x = out.shabbat[slots[k]];
      x.first = static_cast<std::uint8_t>(p);
      if (joined[p]) {
        x.second = static_cast<std::uint8_t>(p + 1);
        p += 2;
      } else {
        p += 1;
      }
    }
    if (p <= run.last) out.exact = false;
    from = run.last + 1;
    slotCount = 0;
    joinableCount = 0;
  }
  return out;
}

// The lengths a year can have; a year type is a weekday and one of them.
constexpr std::array<int, 6> yearLengths{353, 354, 355, 383, 384, 385};

constexpr std::size_t lengthIndex(std::int64_t length) {
  for (std::size_t k = 0; k < yearLengths.size(); ++k) {
    if (length <= yearLengths[k]) return k;
  }
  return yearLengths.size() - 1;
}

struct Tables {
  // By schedule (Israel, abroad), weekday of Rosh Hashanah and length.
  std::array<std::array<std::array<YearReadings, yearLengths.size()>, 7>, 2> of{};
};

constexpr Tables makeTables() {
  Tables t;
  for (int s = 0; s < 2; ++s) {
    for (int w = 0; w < 7; ++w) {
      for (std::size_t k = 0; k < yearLengths.size(); ++k) {
        t.of[s][w][k] = build({w, yearLengths[k]}, static_cast<Schedule>(s));
      }
    }
  }
  return t;
}

constexpr Tables tables = makeTables();

// The fourteen year types that occur: Rosh Hashanah falls on Monday, Tuesday, Thursday or
// Shabbat, and a year on Tuesday is always regular. Every run of each comes out even.
constexpr bool occursAndIsExact(int w, int length) {
  for (int s = 0; s < 2; ++s) {
    if (!tables.of[s][w][lengthIndex(length)].exact) return false;
  }
  return true;
}
static_assert(occursAndIsExact(1, 353) && occursAndIsExact(1, 355) && occursAndIsExact(2, 354) &&
              occursAndIsExact(4, 354) && occursAndIsExact(4, 355) && occursAndIsExact(6, 353) &&
              occursAndIsExact(6, 355));
static_assert(occursAndIsExact(1, 383) && occursAndIsExact(1, 385) && occursAndIsExact(2, 384) &&
              occursAndIsExact(4, 383) && occursAndIsExact(4, 385) && occursAndIsExact(6, 383) &&
              occursAndIsExact(6, 385));

}  // namespace

std::string_view portionName(int i) {
  return i >= 1 && i <= portionCount ? portionNames[static_cast<std::size_t>(i)]
                                     : std::string_view();
}

std::string portionName(Portion p) {
  std::string name(portionName(p.first));
  if (p.second != 0) {
    name += '-';
    name += portionName(p.second);
  }
  return name;
}

std::int64_t firstShabbatOnOrAfter(std::int64_t n) {
  n = calendarDay(n);
  return n + (6 - weekday(n));
}

std::variant<Portion, FestivalDay> readingOn(std::int64_t n, Schedule s) {
  const std::int64_t shabbat = firstShabbatOnOrAfter(n);
  const std::int64_t year = toHebrew(shabbat).year;
  const std::int64_t start = newYear(year);
  const std::int64_t length = newYear(year + 1) - start;
  const std::int64_t w = weekday(start);
  const YearReadings& r =
      tables.of[s == Schedule::abroad ? 1 : 0][static_cast<std::size_t>(w)][lengthIndex(length)];
  const std::int64_t k = (shabbat - start - (6 - w + 7) % 7) / 7;
  const Reading x = k >= 0 && k < r.count ? r.shabbat[static_cast<std::size_t>(k)] : Reading{};
  if (x.festival != Festival::none) {
    return FestivalDay{shabbat, x.festival, festivalName(x.festival, s),
                       isRestFestival(x.festival)};
  }
  return Portion{x.first, x.second};
}

}  // namespace korvalen
