#pragma once
// An engine on a fake platform with the service's handler, called in-process.
#include <gtest/gtest.h>

#include "store/engine.hpp"
#include "core/json.hpp"
#include "store/settings_file.hpp"
#include "support/fake_platform.hpp"
#include "web/routes.hpp"

namespace korvalen::testing {

struct WebFixture : ::testing::Test {
  TempDir dir;
  FakePlatform platform{dir.path()};
  std::vector<std::pair<std::vector<Event>, bool>> notices;
  std::mutex noticeMu;
  std::atomic<int> exits{0};
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Notices> noticeDelivery;
  std::unique_ptr<web::Handler> handler;
  std::string token;
  // When set, every notice is also handed on to it after being recorded (for instance to the
  // real notice delivery).
  std::function<void(const std::vector<Event>&, bool)> deliver;

  WebFixture() {
    platform.setLocal(2025, 3, 10, 12);  // 10 Adar 5785
    makeEngine(defaultSettings());
  }

  void makeEngine(Settings s) {
    engine = std::make_unique<Engine>(
        std::move(s), [this] { return platform.now(); },
        [this](const std::vector<Event>& e, bool test) {
          {
            std::lock_guard lock(noticeMu);
            notices.emplace_back(e, test);
          }
          if (deliver) deliver(e, test);
        },
        [this](const Settings& st) { return saveSettings(platform, st); });
    token = "0123456789abcdef0123456789abcdef0123456789abcdef";
    if (!noticeDelivery) noticeDelivery = std::make_unique<Notices>(platform);
    handler = web::handler({*engine, platform, *noticeDelivery, [this] { ++exits; }}, token);
  }

  // Reloads the engine from the file, as a restart would.
  void restart() { makeEngine(loadSettings(platform)); }

  web::Response call(const std::string& path, const std::string& body = "",
                     const std::string& method = "POST") {
    web::Request req;
    req.method = method;
    req.path = path;
    req.headers = {{"Host", "127.0.0.1:47822"}, {"X-Token", token}};
    req.body = body;
    web::Response res;
    handler->serve(req, res);
    // Shared bodies (pages, the cached state) read like any other here.
    if (res.shared) res.body = std::string(*std::exchange(res.shared, nullptr));
    return res;
  }

  Json callJson(const std::string& path, const std::string& body = "") {
    auto res = call(path, body);
    EXPECT_EQ(res.status, 200) << path << " " << body << " -> " << res.body;
    auto j = parseFirst(res.body, 1 << 26);
    return j ? *j : Json();
  }
};

inline Person samplePerson(std::string id, std::string name, std::string kind, std::int64_t day,
                           std::int64_t month, std::int64_t year) {
  return Person{.ID = std::move(id),
                .Name = std::move(name),
                .Kind = std::move(kind),
                .Day = day,
                .Month = month,
                .Year = year};
}

}  // namespace korvalen::testing
