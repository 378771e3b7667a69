/*
 * Moves day n to its Shabbat, takes readingOn's festival or portion for it, and appends the civil
 * date.
 */
#include "calendar/mitzvah.hpp"

#include <variant>

#include "calendar/readings.hpp"
#include "calendar/texts.hpp"

namespace korvalen {

std::string mitzvahShabbatText(std::int64_t n, bool girl, Schedule s) {
  const std::int64_t shabbat = firstShabbatOnOrAfter(n);
  std::string text = girl ? "שבת בת המצווה: " : "שבת בר המצווה: ";
  const auto reading = readingOn(shabbat, s);
  if (const auto* f = std::get_if<FestivalDay>(&reading)) {
    // A festival day that is not a day of rest is an intermediate day, so "שבת " is put before its
    // name.
    if (!f->rest) text += "שבת ";
    text += f->name;
  } else {
    text += "פרשת ";
    text += portionName(std::get<Portion>(reading));
  }
  text += ", ";
  text += gregorian(shabbat);
  return text;
}

}  // namespace korvalen
