// Event lists over 2,000 people: the windows of the main page (61 days) and of each person's next
// date (400 days), and the list of one Hebrew year.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "events/events.hpp"

namespace korvalen {
namespace {

std::vector<Person> people() {
  std::mt19937_64 random(3);
  const char* kinds[] = {"yahrzeit", "birthday", "wedding", "other"};
  const std::int64_t first = newYear(5600);
  const std::int64_t span = newYear(5786) - first;
  std::vector<Person> out;
  for (int i = 0; i < 2000; ++i) {
    const HDate d = toHebrew(first + static_cast<std::int64_t>(random() % span));
    Person p;
    p.ID = "0123456789abcdef";
    p.Name = "אדם " + std::to_string(i);
    p.Kind = kinds[random() % 4];
    p.Year = d.year;
    p.Month = d.month;
    p.Day = d.day;
    out.push_back(p);
  }
  return out;
}

constexpr std::int64_t today = 739324;  // 14 March 2025

void EventsUpcoming(benchmark::State& state) {
  const auto list = people();
  for (auto _ : state) {
    benchmark::DoNotOptimize(upcoming(list, today, state.range(0)));
  }
}
BENCHMARK(EventsUpcoming)->Arg(61)->Arg(400)->Unit(benchmark::kMicrosecond);

void EventsInYear(benchmark::State& state) {
  const auto list = people();
  for (auto _ : state) {
    benchmark::DoNotOptimize(inYear(list, 5786, today, std::nullopt));
  }
}
BENCHMARK(EventsInYear)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvalen
