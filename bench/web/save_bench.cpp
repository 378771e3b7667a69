// /api/state through the in-process handler at rest, and while another thread runs update
// transactions back to back, each saving the whole file durably (written, flushed to the disk,
// renamed) into a temporary folder with the real platform. Readers take the committed record
// without waiting for a save, so the reply during saves stays close to the reply at rest.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/platform.hpp"
#include "store/engine.hpp"
#include "store/settings_file.hpp"
#include "web/routes.hpp"

namespace {

using namespace korvalen;
namespace fs = std::filesystem;

Settings familyOf2000() {
  Settings s = defaultSettings();
  const char* kinds[] = {"yahrzeit", "birthday", "wedding", "other"};
  for (int i = 0; i < 2000; ++i) {
    s.People->push_back(Person{.ID = std::to_string(1000000000000000 + i),
                               .Name = "שם " + std::to_string(i),
                               .Kind = kinds[i % 4],
                               .Day = 1 + i % 29,
                               .Month = 1 + i % 12,
                               .Year = 5700 + i % 80});
  }
  return s;
}

// The real platform, with its settings folder in a temporary folder of this run.
const shell::Platform& benchPlatform() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("korvalen-bench-" + std::to_string(std::rand()));
    fs::create_directories(d);
    setenv("XDG_CONFIG_HOME", d.c_str(), 1);  // before the platform is first asked
    return d;
  }();
  (void)dir;
  return shell::system();
}

enum Saves { none = 0, holding = 1, committing = 2 };

// Arg 0: at rest. Arg 1: saves that hold the transaction through a real durable save and then
// report a failure, so nothing is committed and the state's bytes stay valid: the difference to
// rest is waiting alone. Arg 2: saves that commit, so the state is also rebuilt after each.
void BM_StateReplyDuringSaves(benchmark::State& state) {
  const auto mode = static_cast<Saves>(state.range(0));
  const shell::Platform& platform = benchPlatform();
  Engine engine(
      familyOf2000(), [&platform] { return platform.now(); }, [](const std::vector<Event>&, bool) {},
      [&](const Settings& s) -> Status {
        auto st = saveSettings(platform, s);
        if (mode == holding && st) return std::unexpected(invalidData());
        return st;
      });
  Notices notices(platform);
  const std::string token(48, 'a');
  auto handler = web::handler({engine, platform, notices, [] {}}, token);
  web::Request req;
  req.method = "POST";
  req.path = "/api/state";
  req.headers = {{"Host", "127.0.0.1:47822"}, {"X-Token", token}};

  std::atomic<bool> stop = false;
  std::atomic<std::int64_t> saves = 0;
  std::thread saver;
  if (mode != none) {
    saver = std::thread([&] {
      while (!stop) {
        (void)engine.update([](Settings& s) {
          s.Hour = (s.Hour + 1) % 24;
          return Status{};
        });
        ++saves;
      }
    });
    while (saves == 0) std::this_thread::yield();
  }
  for (auto _ : state) {
    web::Response res;
    handler->serve(req, res);
    if (res.status != 200) state.SkipWithError("state failed");
    benchmark::DoNotOptimize(res);
  }
  stop = true;
  if (saver.joinable()) saver.join();
  state.counters["saves"] = static_cast<double>(saves);
}
BENCHMARK(BM_StateReplyDuringSaves)->Arg(none)->Arg(holding)->Arg(committing)
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace
