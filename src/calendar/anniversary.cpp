#include "calendar/anniversary.hpp"

#include "calendar/arithmetic.hpp"

namespace korvalen {

Anniversary anniversaryOf(const Person& person) {
  return {person.Year, person.Month, person.Day, kindCode(person.Kind),
          person.Adar == "adar2" ? AdarChoice::adar2 : AdarChoice::adar1};
}

std::int64_t occurrence(std::int64_t y, const Anniversary& a) {
  if (a.kind == KindCode::yahrzeit) return yahrzeitIn(a.year, a.month, a.day, y, a.adar);
  return birthdayIn(a.year, a.month, a.day, y);
}

std::int64_t occurrence(std::int64_t y, const Person& person) {
  return occurrence(y, anniversaryOf(person));
}

std::int64_t yahrzeitIn(std::int64_t dy, std::int64_t dm, std::int64_t dd, std::int64_t y,
                        std::string_view pref) {
  return yahrzeitIn(dy, dm, dd, y, pref == "adar2" ? AdarChoice::adar2 : AdarChoice::adar1);
}

// The first case that applies decides.
std::int64_t yahrzeitIn(std::int64_t dy, std::int64_t dm, std::int64_t dd, std::int64_t y,
                        AdarChoice pref) {
  dy = calendarYear(dy);  // its next year is asked for
  // 30 Cheshvan or 30 Kislev follow the first anniversary: when the year after the death had no
  // such 30th, every anniversary is the last day of that month.
  if (dm == 8 && dd == 30 && daysInYear(dy + 1) % 10 != 5) return fixed(y, 9, 1) - 1;
  if (dm == 9 && dd == 30 && daysInYear(dy + 1) % 10 == 3) return fixed(y, 10, 1) - 1;
  // Adar II: the same day of the last month (Adar II, or Adar of a common year).
  if (dm == 13) return fixed(y, lastMonth(y), dd);
  // 30 Adar I in a common year, which has no 30 Adar: 30 Shevat.
  if (dm == 12 && dd == 30 && !isLeap(y)) return fixed(y, 11, 30);
  // Adar of a common year, in a leap year, by the user's choice: Adar II.
  if (dm == 12 && !isLeap(dy) && isLeap(y) && pref == AdarChoice::adar2) return fixed(y, 13, dd);
  // The same day of the same month number, running on where the month is shorter.
  return fixed(y, dm, dd);
}

std::int64_t birthdayIn(std::int64_t by, std::int64_t bm, std::int64_t bd, std::int64_t y) {
  // Adar of a common year and Adar II fall in the last month: Adar II, or Adar of a common year.
  if (bm == lastMonth(by)) return fixed(y, lastMonth(y), bd);
  // The same day of the same month number, running on where the month is shorter.
  return fixed(y, bm, bd);
}

}  // namespace korvalen
