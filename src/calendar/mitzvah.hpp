#pragma once
// The Shabbat of a bar or bat mitzvah: the first Shabbat on or after the birthday on which the
// child comes of age (a boy's 13th, a girl's 12th), with what is read on it. Pure; the texts are
// Hebrew in logical order.
#include <cstdint>
#include <string>

#include "calendar/festivals.hpp"

namespace korvalen {

// The Hebrew birthday on which a child comes of age: 12 for a girl, 13 for a boy.
constexpr std::int64_t mitzvahAge(bool girl) {
  return girl ? 12 : 13;
}

// For the birthday occurrence on day n: "שבת בר המצווה: פרשת " + portion + ", " + d.m.yyyy
// ("שבת בת המצווה: ..." for a girl), the Shabbat being the first on or after day n. When that
// Shabbat is a festival day, the festival's name stands in place of "פרשת " and the portion
// ("שבת בר המצווה: שבועות, ..."); on the Shabbat of the intermediate days of Sukkot or Pesach,
// "שבת " and the name ("שבת חול המועד פסח").
std::string mitzvahShabbatText(std::int64_t n, bool girl, Schedule s);

}  // namespace korvalen
