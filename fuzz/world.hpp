#pragma once
// What every fuzz target stands on: a fake platform in a temporary folder, an engine at a fixed
// hour whose saves only write the bytes to memory, and the service's handler built by the real
// route registration. One world lives for the whole run; reset() brings it back to the same state
// before each input, so that a finding replays from its input alone.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "store/engine.hpp"
#include "store/settings_file.hpp"
#include "events/notices.hpp"
#include "support/fake_platform.hpp"
#include "web/handler.hpp"
#include "web/routes.hpp"

namespace korvalen::fuzz {

inline constexpr std::string_view token = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Two people, one with a reminder due, and reminders of a week and a day at 09:00.
inline Settings startSettings() {
  Settings s = defaultSettings();
  s.Accepted = true;
  s.Hour = 9;
  s.Days = std::vector<std::int64_t>{1, 7};
  s.People = std::vector<Person>{{.ID = "00000000000000a1",
                                  .Name = "אבא",
                                  .Kind = "yahrzeit",
                                  .Day = 17,
                                  .Month = 12,
                                  .Year = 5770},
                                 {.ID = "00000000000000b2",
                                  .Name = "נועה",
                                  .Kind = "birthday",
                                  .Day = 30,
                                  .Month = 8,
                                  .Year = 5760,
                                  .Note = "הערה"}};
  return s;
}

struct World {
  testing::TempDir dir;
  testing::FakePlatform platform{dir.path()};
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Notices> notices;
  std::unique_ptr<web::Handler> handler;
  std::string saved;  // the bytes of the last save

  World() {
    platform.setLocal(2025, 3, 10, 12);  // 10 Adar 5785, after the reminder hour
    engine = std::make_unique<Engine>(
        startSettings(), [this] { return platform.now(); }, [](const std::vector<Event>&, bool) {},
        [this](const Settings& s) -> Status {
          saved = settingsBytes(s);
          return {};
        });
    notices = std::make_unique<Notices>(platform, std::chrono::milliseconds(0));
    handler = web::handler({*engine, platform, *notices, [] {}}, std::string(token));
  }

  // The start state again: the settings, the recorded calls and the written files.
  void reset() {
    (void)engine->update([](Settings& c) -> Status {
      c = startSettings();
      return {};
    });
    engine->setPending({});
    std::lock_guard lock(platform.mu);
    platform.detached.clear();
    platform.opened.clear();
    platform.boxes.clear();
    platform.removedLater.clear();
    platform.autostartWrites.clear();
    std::error_code ec;
    std::filesystem::remove_all(platform.documents, ec);
  }

  web::Response serve(const web::Request& req) {
    web::Response res;
    handler->serve(req, res);
    return res;
  }
};

}  // namespace korvalen::fuzz
