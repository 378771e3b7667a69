#include "web/state_cache.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace korvalen {
namespace {

Engine makeEngine() {
  Settings s = defaultSettings();
  s.People->push_back(Person{
      .ID = "00000001", .Name = "אבא", .Kind = "yahrzeit", .Day = 1, .Month = 1, .Year = 5750});
  return Engine(
      s, [] { return TimeValue{}; }, [](const std::vector<Event>&, bool) {},
      [](const Settings&) -> Status { return {}; });
}

const web::StateInputs base{.today = 739320, .autostart = false, .folder = "/docs/Korvalen"};

TEST(StateCache, KeptWhileRecordAndInputsStayAndRebuiltWhenEitherChanges) {
  Engine engine = makeEngine();
  web::StateCache cache;
  const auto first = cache.get(engine.settings(), base);
  EXPECT_EQ(*first, web::stateBytes(*engine.settings(), base));
  EXPECT_EQ(cache.get(engine.settings(), base), first);  // the same bytes, not a copy
  EXPECT_EQ(cache.builds(), 1u);

  // Each input on its own makes new bytes, equal to a fresh build.
  web::StateInputs in = base;
  std::size_t builds = 1;
  const auto expectFresh = [&](const web::StateInputs& changed) {
    const auto bytes = cache.get(engine.settings(), changed);
    EXPECT_EQ(cache.builds(), ++builds);
    EXPECT_EQ(*bytes, web::stateBytes(*engine.settings(), changed));
  };
  in.today += 1;  // midnight
  expectFresh(in);
  in.autostart = true;  // the entry made or removed outside the program
  expectFresh(in);
  in.folder = "/other/Korvalen";
  expectFresh(in);
  in.notice = "הודעה";
  expectFresh(in);

  // A commit is a new record, even when it changes nothing that the state shows.
  ASSERT_TRUE(engine.update([](Settings&) -> Status { return {}; }));
  expectFresh(in);
  ASSERT_TRUE(engine.update([](Settings& c) -> Status {
    c.People->front().Name = "אמא";
    return {};
  }));
  const auto renamed = cache.get(engine.settings(), in);
  EXPECT_NE(renamed->find("אמא"), std::string::npos);
  EXPECT_EQ(renamed->find("אבא"), std::string::npos);
}

// Many requests at once for an unchanged store share one build. (Also run under ThreadSanitizer
// by scripts/tsan.sh.)
TEST(StressStateCache, ConcurrentRequestsShareOneBuild) {
  Engine engine = makeEngine();
  web::StateCache cache;
  constexpr int threads = 16, calls = 20;
  std::vector<std::vector<web::StateCache::Bytes>> seen(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < calls; ++i) seen[t].push_back(cache.get(engine.settings(), base));
    });
  }
  for (auto& t : pool) t.join();
  EXPECT_EQ(cache.builds(), 1u);
  for (const auto& list : seen)
    for (const auto& bytes : list) EXPECT_EQ(bytes, seen[0][0]);
}

}  // namespace
}  // namespace korvalen
