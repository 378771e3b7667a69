// The state that the main page draws, for the largest store the program allows: a cold build
// (computing and writing the bytes) and a reply from the bytes kept for an unchanged store.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "calendar/arithmetic.hpp"
#include "core/records.hpp"
#include "web/handler.hpp"
#include "web/state.hpp"
#include "web/state_cache.hpp"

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

// Every person with a date in the last 80 years, so that each has a next event (the store of
// scripts/load.sh).
Settings familyStore() {
  Settings s = defaultSettings();
  const char* kinds[] = {"yahrzeit", "birthday", "wedding", "other"};
  for (int i = 0; i < 2000; ++i) {
    char id[17];
    std::snprintf(id, sizeof id, "%016x", i);
    s.People->push_back(Person{.ID = id,
                               .Name = "שם " + std::to_string(i),
                               .Kind = kinds[i % 4],
                               .Day = 1 + i % 29,
                               .Month = 1 + i % 12,
                               .Year = 5700 + i % 80,
                               .Note = i % 3 ? "" : "הערה \"קצרה\" <בסוגריים>"});
  }
  return s;
}

// 2,000 yahrzeits, the store where the eve's sunset is computed for every person: the cold build.
Settings yahrzeitStore() {
  Settings s = defaultSettings();
  for (int i = 0; i < 2000; ++i) {
    const HDate h = toHebrew(700000 + i * 97);
    s.People->push_back(Person{.ID = "00000000" + std::to_string(10000000 + i),
                               .Name = "שם " + std::to_string(i),
                               .Kind = "yahrzeit",
                               .Day = h.day,
                               .Month = h.month,
                               .Year = h.year});
  }
  return s;
}

const web::StateInputs inputs{.today = 739320, .autostart = false, .folder = "/x"};

// Build plus writing: the cost of the first reply after a change. (The same name as the tree
// builder's benchmark before it, so that the two are compared by one filter.)
void BM_StateBuildAndWrite2000(benchmark::State& state) {
  const Settings s = fullStore();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = web::stateBytes(s, inputs);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateBuildAndWrite2000)->Unit(benchmark::kMillisecond);

void BM_StateBuildAndWriteFamily2000(benchmark::State& state) {
  const Settings s = familyStore();
  std::size_t bytes = 0;
  std::size_t reserved = 0;
  for (auto _ : state) {
    auto text = web::stateBytes(s, inputs);
    bytes = text.size();
    reserved = text.capacity();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["reserved"] = static_cast<double>(reserved);
}
BENCHMARK(BM_StateBuildAndWriteFamily2000)->Unit(benchmark::kMillisecond);

// Every further reply while nothing changed: the lookup and the copy into the response.
void BM_StateCachedReply2000(benchmark::State& state) {
  const Engine::Snapshot s = std::make_shared<const Settings>(familyStore());
  web::StateCache cache;
  for (auto _ : state) {
    web::Response res;
    web::replyJson(res, *cache.get(s, inputs));
    benchmark::DoNotOptimize(res.body.data());
  }
}
BENCHMARK(BM_StateCachedReply2000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The cold build of 2,000 yahrzeits without a place and with one (Jerusalem: every yahrzeit's
// eve gets its sunset); the first compared with the same store before places existed.
void BM_StateBuildYahrzeits2000(benchmark::State& state) {
  Settings s = yahrzeitStore();
  if (state.range(0)) s.Place = "jerusalem";
  for (auto _ : state) {
    auto text = web::stateBytes(s, inputs);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_StateBuildYahrzeits2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
