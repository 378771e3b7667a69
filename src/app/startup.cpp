#include "app/startup.hpp"

#include <cstdlib>
#include <memory>
#include <thread>

#include "calendar/check.hpp"
#include "core/detach.hpp"
#include "store/port_file.hpp"
#include "store/settings_recovery.hpp"
#include "events/notices.hpp"
#include "events/reminders.hpp"
#include "platform/apps.hpp"
#include "web/routes.hpp"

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

  // Only the exact first argument counts.
  const bool background = !args.empty() && args[0] == "--background";

  // The port is the lock: take it, or hand over to this account's copy that holds it. A
  // port is handed over to, or shown in a window, only when the socket listening there is this
  // account's: one of another account, or whose owner cannot be told (a port bound without
  // listening included), is left alone, and this account's copy takes the next port of the
  // range. When the whole range is held so, the copy serves on a port that the system assigns
  // and records it in the port file, where the account's next copies look first.
  const auto ownListener = [&](int p) { return deps.listenerOwner(p) == shell::Owner::own; };
  std::unique_ptr<web::Server> server;
  enum class Outcome { taken, ended, passed };
  const auto tryPort = [&](int p, bool bindFirst) -> Outcome {
    if (bindFirst && (server = deps.bind(p))) return Outcome::taken;
    if (!ownListener(p)) return Outcome::passed;
    web::Peer peer;
    peer.port = p;
    const bool agreed = deps.replaceRunning ? deps.replaceRunning(p) : web::replaceRunning(peer);
    if (!agreed) {
      if (ownListener(p)) {
        // This account's copy goes on there: it is the running one.
        if (!background) openMainOf(p);
        return Outcome::ended;
      }
      server = deps.bind(p);  // that copy ended meanwhile
      return server ? Outcome::taken : Outcome::passed;
    }
    for (int attempt = 0; attempt < 40 && !server; ++attempt) {
      sleep(250ms);
      server = deps.bind(p);
    }
    if (!server) {
      if (!ownListener(p)) return Outcome::passed;
      openMainOf(p);  // the copy that agreed to quit still runs: its window, even in the background
      return Outcome::ended;
    }
    // The installed copy and the autostart entry move on to this version.
    if (platform.autostartOn()) (void)shell::setAutostart(platform, true);
    return Outcome::taken;
  };

  int port = 0;
  Outcome outcome = Outcome::passed;
  // A recorded port is only looked at, never taken by itself: a free port of the range is the
  // better place, and the file then names no copy of this account.
  const auto recorded = readPortFile(portFilePath(platform));
  if (recorded && (*recorded < web::listenPort || *recorded > web::lastPort)) {
    outcome = tryPort(*recorded, false);
    if (outcome == Outcome::taken) port = *recorded;
  }
  for (int p = web::listenPort; outcome == Outcome::passed && p <= web::lastPort; ++p) {
    outcome = tryPort(p, true);
    if (outcome == Outcome::taken) {
      port = p;
      removePortFile(platform);
    }
  }
  if (outcome == Outcome::ended) return 0;
  if (!server) {
    // Every port of the range is held by other accounts (or by sockets of no known owner).
    for (int attempt = 0; attempt < 8 && !server; ++attempt) {
      const auto p = deps.freePort();
      if (!p) break;
      if ((server = deps.bind(*p))) port = *p;
    }
    if (!server) {
      platform.messageBox(noPortText);
      return 0;
    }
    // Without the file the account's next copy would not find this one; it runs on all the same.
    (void)writePortFile(platform, port);
  }

  // Whatever pages left in the window profile (a service worker, a cached page) is gone before
  // this run opens its first window.
  shell::clearWindowProfile(platform);
  const auto openMain = [openMainOf, port] { openMainOf(port); };

  // Settings and the engine. The reminder task shares them and never ends, so in the program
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
  engine->setZone([&platform](std::int64_t t) { return platform.utcOffset(t); });

  // The reminder task.
  if (deps.startReminders) {
    deps.startReminders(*engine);
  } else {
    // Without a thread for it there are no reminders, but the dates stay reachable.
    detach([engine] { runReminderLoop(*engine); });
  }

  // The main window, a moment after the engine is there.
  if (!background) {
    detach([openMain, sleep] {
      sleep(200ms);
      openMain();
    });
  }

  // The tray icon.
  platform.startTray(openMain, [&platform] { exitProgram(platform); });

  // A fresh token and the handler.
  auto token = web::newToken(platform);
  if (!token) return 0;
  auto handler = web::handler(
      {*engine, platform, *notices, [&platform] { exitProgram(platform); }, host}, *token);

  // Serve until the process ends.
  if (deps.serve) {
    deps.serve(*server, *handler);
  } else {
    server->serve(*handler);
  }
  return 0;
}

}  // namespace korvalen
