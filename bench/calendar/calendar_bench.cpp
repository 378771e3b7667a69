// Calendar arithmetic and anniversary rules over many distinct inputs drawn from the whole range
// of stored years (3500 to 6200).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "calendar/anniversary.hpp"
#include "calendar/arithmetic.hpp"

namespace korvalen {
namespace {

constexpr std::size_t inputs = 1 << 16;

std::int64_t firstDay() {
  return newYear(3500);
}
std::int64_t dayCount() {
  return newYear(6201) - newYear(3500);
}

std::vector<std::int64_t> randomDays() {
  std::mt19937_64 random(1);
  std::vector<std::int64_t> days(inputs);
  for (auto& n : days) n = firstDay() + static_cast<std::int64_t>(random() % dayCount());
  return days;
}

std::vector<HDate> randomDates() {
  std::vector<HDate> dates;
  for (const std::int64_t n : randomDays()) dates.push_back(toHebrew(n));
  return dates;
}

struct Ask {
  Person person;
  std::int64_t year;
};

// Stored dates over the whole range, each asked for in a later year; a quarter of the dates are
// those the rules treat apart (30 Cheshvan, 30 Kislev, Adar, Adar II).
std::vector<Ask> randomAsks(const char* kind) {
  std::mt19937_64 random(2);
  std::vector<Ask> asks;
  for (const HDate& s : randomDates()) {
    Person p;
    p.Kind = kind;
    p.Year = s.year;
    p.Month = s.month;
    p.Day = s.day;
    if (random() % 4 == 0) {
      p.Month = std::vector<std::int64_t>{8, 9, 12, 12}[random() % 4];
      p.Day = daysInMonth(p.Month, p.Year);
    }
    p.Adar = random() % 2 ? "adar2" : "";
    asks.push_back({p, p.Year + 1 + static_cast<std::int64_t>(random() % 100)});
  }
  return asks;
}

void CalendarToHebrew(benchmark::State& state) {
  const auto days = randomDays();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(toHebrew(days[i++ % inputs]));
  }
}
BENCHMARK(CalendarToHebrew);

void CalendarFixed(benchmark::State& state) {
  const auto dates = randomDates();
  std::size_t i = 0;
  for (auto _ : state) {
    const HDate& d = dates[i++ % inputs];
    benchmark::DoNotOptimize(fixed(d.year, d.month, d.day));
  }
}
BENCHMARK(CalendarFixed);

void CalendarNewYear(benchmark::State& state) {
  const auto dates = randomDates();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(newYear(dates[i++ % inputs].year));
  }
}
BENCHMARK(CalendarNewYear);

void CalendarOccurrence(benchmark::State& state, const char* kind) {
  const auto asks = randomAsks(kind);
  std::size_t i = 0;
  for (auto _ : state) {
    const Ask& a = asks[i++ % inputs];
    benchmark::DoNotOptimize(occurrence(a.year, a.person));
  }
}
BENCHMARK_CAPTURE(CalendarOccurrence, Yahrzeit, "yahrzeit");
BENCHMARK_CAPTURE(CalendarOccurrence, Birthday, "birthday");

}  // namespace
}  // namespace korvalen
