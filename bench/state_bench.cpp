// Building the state that the main page draws, for the largest store the program allows.
#include <benchmark/benchmark.h>

#include "calendar/arithmetic.hpp"
#include "core/json.hpp"
#include "core/records.hpp"
#include "web/state.hpp"

namespace {

using namespace korvalen;

Settings fullStore() {
  Settings s = defaultSettings();
  const char* kinds[] = {"yahrzeit", "birthday", "wedding", "other"};
  for (int i = 0; i < 2000; ++i) {
    const HDate h = toHebrew(700000 + i * 97);
    s.People->push_back(Person{.ID = "00000000" + std::to_string(10000000 + i),
                               .Name = "שם " + std::to_string(i),
                               .Kind = kinds[i % 4],
                               .Day = h.day,
                               .Month = h.month,
                               .Year = h.year,
                               .Note = i % 3 ? "" : "הערה"});
  }
  return s;
}

void BM_StateBuild2000(benchmark::State& state) {
  const Settings s = fullStore();
  const std::int64_t today = 739320;
  for (auto _ : state) benchmark::DoNotOptimize(web::buildState(s, today, false, "/x"));
}
BENCHMARK(BM_StateBuild2000)->Unit(benchmark::kMillisecond);

void BM_StateBuildAndWrite2000(benchmark::State& state) {
  const Settings s = fullStore();
  const std::int64_t today = 739320;
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = dumpCompact(web::buildState(s, today, false, "/x"));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateBuildAndWrite2000)->Unit(benchmark::kMillisecond);

}  // namespace
