// Reading JSON: a settings file with many reminder marks and a large import body, read the way
// the program reads them, beside the JSON library's own insertion-ordered reader as the peer
// (whose time grows with the square of the number of keys in one object).
#include <benchmark/benchmark.h>

#include "core/json.hpp"
#include "store/settings_file.hpp"

namespace {

using namespace korvalen;

std::string marksFile(std::int64_t marks) {
  Settings s = defaultSettings();
  for (std::int64_t i = 0; i < marks; ++i)
    s.Notified["00000000000000a1:" + std::to_string(700000 + i) + ":7"] = 1700000000 + i;
  return settingsBytes(s);
}

// About 1 MB: one object whose keys are all different, as a junk import body might be.
std::string wideBody() {
  std::string body = "{\"people\":[],\"junk\":{";
  for (int i = 0; body.size() < 1'000'000; ++i) {
    if (i) body += ',';
    body += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return body + "}}";
}

void BM_ReadSettingsWithMarks(benchmark::State& state) {
  const std::string bytes = marksFile(state.range(0));
  for (auto _ : state) {
    auto j = parseFirst(bytes, 1 << 30);
    Settings s;
    benchmark::DoNotOptimize(fromJson(*j, s));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadSettingsWithMarks)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);

void BM_LibraryOrderedReaderWithMarks(benchmark::State& state) {
  const std::string bytes = marksFile(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(bytes));
}
BENCHMARK(BM_LibraryOrderedReaderWithMarks)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ReadWideBody(benchmark::State& state) {
  const std::string body = wideBody();
  for (auto _ : state) benchmark::DoNotOptimize(parseFirst(body, 2'097'152));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_ReadWideBody)->Unit(benchmark::kMillisecond);

}  // namespace
