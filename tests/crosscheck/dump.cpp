// Writes this program's calendar answers for the cross-check against an independent library:
//   days           one line "n year month day" for every day of the Hebrew years 3500 to 6200;
//   anniversaries  lines "dy dm dd y yahrzeit-adar1 yahrzeit-adar2 birthday" (day numbers) for
//                  the hard dates of every stored year and a large random sample.
#include <cstdio>
#include <cstring>
#include <random>

#include "calendar/anniversary.hpp"
#include "calendar/arithmetic.hpp"

namespace {

using korvalen::HDate;

constexpr std::int64_t firstYear = 3500;
constexpr std::int64_t lastYear = 6200;

void anniversary(std::int64_t dy, std::int64_t dm, std::int64_t dd, std::int64_t y) {
  std::printf("%lld %lld %lld %lld %lld %lld %lld\n", static_cast<long long>(dy),
              static_cast<long long>(dm), static_cast<long long>(dd), static_cast<long long>(y),
              static_cast<long long>(korvalen::yahrzeitIn(dy, dm, dd, y, "adar1")),
              static_cast<long long>(korvalen::yahrzeitIn(dy, dm, dd, y, "adar2")),
              static_cast<long long>(korvalen::birthdayIn(dy, dm, dd, y)));
}

void days() {
  for (std::int64_t n = korvalen::newYear(firstYear); n < korvalen::newYear(lastYear + 1); ++n) {
    const HDate h = korvalen::toHebrew(n);
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(n), static_cast<long long>(h.year),
                static_cast<long long>(h.month), static_cast<long long>(h.day));
  }
}

void anniversaries() {
  std::mt19937_64 random(5786);
  const auto yearAfter = [&](std::int64_t dy) {
    return dy + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(lastYear - dy + 1));
  };
  // The dates that the rules treat apart, stored in every year, asked for in the next three
  // years and in one year drawn from the rest of the range.
  struct Date {
    std::int64_t month, day;
  };
  const Date hard[] = {{8, 29},  {8, 30},  {9, 29}, {9, 30},  {11, 30}, {12, 1},
                       {12, 29}, {12, 30}, {13, 1}, {13, 29}, {6, 29},  {7, 1}};
  for (std::int64_t dy = firstYear; dy < lastYear; ++dy) {
    for (const Date& d : hard) {
      if (d.month == 13 && !korvalen::isLeap(dy)) continue;
      if (d.day > korvalen::daysInMonth(d.month, dy)) continue;
      for (std::int64_t k = 1; k <= 3 && dy + k <= lastYear; ++k)
        anniversary(dy, d.month, d.day, dy + k);
      anniversary(dy, d.month, d.day, yearAfter(dy + 1 <= lastYear ? dy + 1 : lastYear));
    }
  }
  // A random sample: a stored date drawn over every day of the range, a year from it to 6200.
  const std::int64_t first = korvalen::newYear(firstYear);
  const std::int64_t span = korvalen::newYear(lastYear + 1) - first;
  for (int i = 0; i < 1000000; ++i) {
    const HDate s = korvalen::toHebrew(first + static_cast<std::int64_t>(random() % span));
    anniversary(s.year, s.month, s.day, yearAfter(s.year));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "days") == 0) {
    days();
  } else if (argc == 2 && std::strcmp(argv[1], "anniversaries") == 0) {
    anniversaries();
  } else {
    std::fprintf(stderr, "usage: %s days|anniversaries\n", argv[0]);
    return 2;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
