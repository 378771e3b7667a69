// Festival, rest-day and weekly-portion lookups over many distinct days drawn from the whole range
// of stored years (3500 to 6200): the cost of one call, as an event build pays it per occurrence.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "calendar/festivals.hpp"
#include "calendar/readings.hpp"

namespace korvalen {
namespace {

constexpr std::size_t inputs = 1 << 16;

std::vector<std::int64_t> randomDays() {
  std::mt19937_64 random(3);
  const std::int64_t first = newYear(3500);
  const std::int64_t count = newYear(6201) - first;
  std::vector<std::int64_t> days(inputs);
  for (auto& n : days) n = first + static_cast<std::int64_t>(random() % count);
  return days;
}

std::vector<std::int64_t> randomYears() {
  std::mt19937_64 random(4);
  std::vector<std::int64_t> years(inputs);
  for (auto& y : years) y = 3500 + static_cast<std::int64_t>(random() % 2701);
  return years;
}

void FestivalOn(benchmark::State& state) {
  const auto days = randomDays();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(festivalOn(days[i++ % inputs], Schedule::abroad));
}
BENCHMARK(FestivalOn);

void FestivalIsRestDay(benchmark::State& state) {
  const auto days = randomDays();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(isRestDay(days[i++ % inputs], Schedule::israel));
}
BENCHMARK(FestivalIsRestDay);

void FestivalDaysOfYear(benchmark::State& state) {
  const auto years = randomYears();
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(festivalDays(years[i++ % inputs], Schedule::abroad));
}
BENCHMARK(FestivalDaysOfYear);

void FestivalYizkorDays(benchmark::State& state) {
  const auto years = randomYears();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(yizkorDays(years[i++ % inputs], Schedule::israel));
}
BENCHMARK(FestivalYizkorDays);

void ReadingOn(benchmark::State& state, Schedule s) {
  const auto days = randomDays();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(readingOn(days[i++ % inputs], s));
}
BENCHMARK_CAPTURE(ReadingOn, Israel, Schedule::israel);
BENCHMARK_CAPTURE(ReadingOn, Abroad, Schedule::abroad);

}  // namespace
}  // namespace korvalen
