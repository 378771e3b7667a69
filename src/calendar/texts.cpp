#include "calendar/texts.hpp"

#include <array>

#include "calendar/arithmetic.hpp"

namespace korvalen {

namespace {

constexpr std::array<std::string_view, 10> units{"", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"};
constexpr std::array<std::string_view, 10> tens{"", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"};
constexpr std::array<std::string_view, 4> hundreds{"", "ק", "ר", "ש"};

// Indexed by month number; 0 is no month.
constexpr std::array<std::string_view, 14> monthNames{"",    "ניסן", "אייר", "סיוון", "תמוז",
                                                      "אב",  "אלול", "תשרי", "חשוון", "כסלו",
                                                      "טבת", "שבט",  "אדר",  "אדר ב'"};

constexpr std::array<std::string_view, 7> weekdayNames{"ראשון", "שני",  "שלישי", "רביעי",
                                                       "חמישי", "שישי", "שבת"};

// Hebrew letters are two bytes each in UTF-8; the last letter starts two bytes from the end.
constexpr std::size_t letterBytes = 2;

}  // namespace

std::string gematria(std::int64_t n) {
  if (n < 0) return "";
  std::int64_t rest = n % 1000;
  if (rest == 0) {
    // The numeral rules give no letters for a whole number of thousands, yet the years 4000,
    // 5000 and 6000 are accepted and their texts must read as a year (in dates, messages and
    // file names): write the thousands letter with the single-letter mark, as in ה' for 5000.
    const auto thousands = static_cast<std::size_t>((n / 1000) % 10);
    if (thousands == 0) return "";
    return std::string(units[thousands]) + "'";
  }
  std::string out;
  while (rest >= 400) {
    out += "ת";
    rest -= 400;
  }
  out += hundreds[static_cast<std::size_t>(rest / 100)];
  const std::int64_t r = rest % 100;
  if (r == 15) {
    out += "טו";  // never the letters of the divine name
  } else if (r == 16) {
    out += "טז";
  } else {
    out += tens[static_cast<std::size_t>(r / 10)];
    out += units[static_cast<std::size_t>(r % 10)];
  }
  if (out.size() == letterBytes) {
    out += '\'';
  } else {
    out.insert(out.size() - letterBytes, 1, '"');
  }
  return out;
}

std::string_view monthName(std::int64_t m, std::int64_t y) {
  if (m == 12 && isLeap(y)) return "אדר א'";
  if (m < 1 || m > 13) return "";
  return monthNames[static_cast<std::size_t>(m)];
}

std::string_view weekdayName(std::int64_t n) {
  return weekdayNames[static_cast<std::size_t>(weekday(n))];
}

std::string gregorian(std::int64_t n) {
  const CivilDate c = civilDate(n);
  std::string year = std::to_string(c.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return std::to_string(c.day) + "." + std::to_string(c.month) + "." + year;
}

std::string dayMonth(std::int64_t n) {
  const CivilDate c = civilDate(n);
  return std::to_string(c.day) + "." + std::to_string(c.month);
}

std::string HDate::String() const {
  std::string out = shortString();
  out += ' ';
  out += gematria(year);
  return out;
}

std::string HDate::shortString() const {
  std::string out = gematria(day);
  out += " ב";
  out += monthName(month, year);
  return out;
}

}  // namespace korvalen
