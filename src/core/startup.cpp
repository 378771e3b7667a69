#include "core/startup.hpp"

#include <cstdlib>
#include <memory>
#include <thread>

#include "calendar/check.hpp"
#include "core/detach.hpp"
#include "core/settings_recovery.hpp"
#include "events/notices.hpp"
#include "events/reminders.hpp"
#include "shell/apps.hpp"
#include "web/routes.hpp"
#include "web/single_instance.hpp"

namespace korvalen {

using namespace std::chrono_literals;

void exitProgram(const shell::Platform& platform) {
  platform.removeTray();
  platform.exitNow();
  std::_Exit(0);  // not reached: exitNow does not return
}

int start(const std::vector<std::string>& args, Startup& deps) {
  auto& platform = deps.platform;
  const auto sleep = [&](std::chrono::milliseconds d) {
    if (deps.sleep) {
      deps.sleep(d);
    } else {
      std::this_thread::sleep_for(d);
    }
  };
  const auto openMainOf = [&platform](int port) {
    shell::openApp(platform, mainURL(port), 1180, 860, true);
  };

  // 1. Only the exact first argument counts.
  const bool background = !args.empty() && args[0] == "--background";

  // 2-5. The port is the lock: take it, or hand over to this account's copy that holds it. A
  // port held by another account's copy is left to it: each account has its own copy, on the
  // next port of the range.
  std::unique_ptr<web::Server> server;
  int port = web::listenPort;
  for (; port <= web::lastPort; ++port) {
    server = deps.bind(port);
    if (server) break;
    if (deps.listenerOwner(port) == shell::Owner::other) continue;
    web::Peer peer;
    peer.port = port;
    const bool agreed = deps.replaceRunning ? deps.replaceRunning(port) : web::replaceRunning(peer);
    if (!agreed) {
      if (!background) openMainOf(port);
      return 0;
    }
    for (int attempt = 0; attempt < 40 && !server; ++attempt) {
      sleep(250ms);
      server = deps.bind(port);
    }
    if (!server) {
      openMainOf(port);
      return 0;
    }
    // The installed copy and the autostart entry move on to this version.
    if (platform.autostartOn()) (void)shell::setAutostart(platform, true);
    break;
  }
  if (!server) return 0;  // every port of the range is held by other accounts' copies
  const auto openMain = [openMainOf, port] { openMainOf(port); };

  // 6-7. Settings and the engine. The reminder task shares them and never ends, so in the program
  // they live as long as the process; when a test's stand-in task ends, start frees them on return.
  // A file that cannot be used is kept before anything is saved over it; a stored date outside
  // the calendar's range stays stored but is never computed.
  StartSettings loaded = loadAtStart(platform, inStoredRange);
  const std::string host = web::hostFor(port);
  auto notices = std::make_shared<Notices>(platform, std::chrono::seconds(15), host);
  auto engine = std::make_shared<Engine>(
      std::move(loaded.settings), [&platform] { return platform.now(); },
      [notices](const std::vector<Event>& events, bool test) { notices->showNotice(events, test); },
      saveAfterKeeping(platform, std::move(loaded.unkept)));
  engine->setNotice(std::move(loaded.notice));
  engine->setNoticeFiles(std::move(loaded.files));

  // 8. The reminder task.
  if (deps.startReminders) {
    deps.startReminders(*engine);
  } else {
    // Without a thread for it there are no reminders, but the dates stay reachable.
    detach([engine] { run(*engine); });
  }

  // 9. The main window, a moment after the engine is there.
  if (!background) {
    detach([openMain, sleep] {
      sleep(200ms);
      openMain();
    });
  }

  // 10. The tray icon.
  platform.startTray(openMain, [&platform] { exitProgram(platform); });

  // 11. A fresh token and the handler.
  auto token = web::newToken(platform);
  if (!token) return 0;
  auto handler = web::handler(
      {*engine, platform, *notices, [&platform] { exitProgram(platform); }, host}, *token);

  // 12. Serve until the process ends.
  if (deps.serve) {
    deps.serve(*server, *handler);
  } else {
    server->serve(*handler);
  }
  return 0;
}

}  // namespace korvalen
