#pragma once
// The weekly Torah portion read on each Shabbat, in the schedule of Israel or of abroad. Pure
// functions of day numbers; they rest on calendar/arithmetic.hpp and share its range.
//
// The readings of a year follow from its type alone: the weekday of Rosh Hashanah, the year's
// length (which says whether it is a leap year) and so the weekday of the next Rosh Hashanah.
// They are worked out from the rules of the cycle for each of those types when the program is
// compiled, so a lookup costs one conversion of the day and a look into that year type's list.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "calendar/festivals.hpp"

namespace korvalen {

// The portions count from 1 Bereshit to 53 Haazinu; 54 is Vezot Haberakhah, read on Simchat
// Torah and never on Shabbat. Seven pairs are joined in some years: 22-23 Vayakhel-Pekudei,
// 27-28 Tazria-Metzora, 29-30 Acharei Mot-Kedoshim, 32-33 Behar-Bechukotai, 39-40 Chukat-Balak,
// 42-43 Matot-Masei, 51-52 Nitzavim-Vayelech.
inline constexpr int portionCount = 54;

// The portion of a Shabbat: one, or two read together (second is 0 for one).
struct Portion {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  bool operator==(const Portion&) const = default;
};

// The Hebrew name of portion i (1 to 54: "בראשית", "נח", "לך לך" ...); "" for another number.
std::string_view portionName(int i);
// The name of a portion as read: "ויקהל-פקודי" for two joined.
std::string portionName(Portion p);

// The first Shabbat on or after day n.
std::int64_t firstShabbatOnOrAfter(std::int64_t n);

// What is read on the first Shabbat on or after day n: its portion, or, on a Shabbat that is a
// festival day or one of the intermediate days of Sukkot and Pesach, that festival day.
std::variant<Portion, FestivalDay> readingOn(std::int64_t n, Schedule s);

}  // namespace korvalen
