#pragma once
// HDate: a Hebrew date as a value (year, month, day), with its two texts.
#include <cstdint>
#include <string>

namespace korvalen {

// Months count from Nisan: 1 Nisan ... 7 Tishrei ... 12 Adar (Adar I in a leap year), 13 Adar II.
struct HDate {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  bool operator==(const HDate&) const = default;

  // Day numeral, " ב", month name, " ", year numeral: י"ד באדר תשפ"ה. (In calendar/texts.cpp.)
  std::string String() const;
  // The same without the year: י"ד באדר. ("short" is a keyword in C++, hence the name.)
  std::string shortString() const;
};

}  // namespace korvalen
