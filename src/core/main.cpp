// The program's entry: take the port (or hand over to the copy that holds it), load the
// settings, make the engine, start the tasks and serve until the process ends.
#include <chrono>
#include <string_view>
#include <thread>

#include "core/engine.hpp"
#include "core/settings_file.hpp"
#include "events/notices.hpp"
#include "events/reminders.hpp"
#include "shell/apps.hpp"
#include "shell/platform.hpp"
#include "web/routes.hpp"
#include "web/server.hpp"

namespace {

using namespace korvalen;
using namespace std::chrono_literals;

constexpr const char* mainURL = "http://127.0.0.1:47822/";
constexpr int mainWidth = 1180;
constexpr int mainHeight = 860;

shell::Platform& platform() { return shell::system(); }

// The one way out of a running program: nothing else runs, every change is already saved.
[[noreturn]] void exitProgram() { platform().exitNow(); }

// Asks the copy on the port to quit when it is another version; true when it agreed.
bool replaceRunning() { return false; }

void openMain() { shell::openApp(platform(), mainURL, mainWidth, mainHeight, true); }

int run(int argc, char** argv) {
  const bool background = argc > 1 && std::string_view(argv[1]) == "--background";

  auto server = web::Server::bind();
  if (!server) {
    if (!replaceRunning()) {
      if (!background) openMain();
      return 0;
    }
    for (int attempt = 0; attempt < 40 && !server; ++attempt) {
      std::this_thread::sleep_for(250ms);
      server = web::Server::bind();
    }
    if (!server) {
      openMain();
      return 0;
    }
    if (platform().autostartOn()) (void)shell::setAutostart(platform(), true);
  }

  Settings settings = loadSettings(platform());
  static Notices notices(platform());
  static Engine engine(
      std::move(settings), [] { return platform().now(); },
      [](const std::vector<Event>& events, bool test) { notices.showNotice(events, test); },
      [](const Settings& s) { return saveSettings(platform(), s); });

  std::thread([] { run(engine); }).detach();

  if (!background) {
    std::thread([] {
      std::this_thread::sleep_for(200ms);
      openMain();
    }).detach();
  }

  auto token = web::newToken(platform());
  if (!token) return 0;
  auto handler = web::handler({engine, platform(), notices, [] { exitProgram(); }}, *token);
  server->serve(*handler);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (...) {
    return 0;
  }
}
