#include "app/startup.hpp"

#include <cstdlib>
#include <memory>
#include <thread>

#include "calendar/check.hpp"
#include "core/detach.hpp"
#include "events/notices.hpp"
#include "events/reminders.hpp"
#include "platform/apps.hpp"
#include "store/port_file.hpp"
#include "store/settings_recovery.hpp"
#include "web/routes.hpp"

namespace korvalen {

using namespace std::chrono_literals;

void exitProgram(const shell::Platform& platform) {
  platform.removeTray();
  platform.exitNow();
  std::_Exit(0);  // not reached: exitNow does not return
}

namespace {

using Sleep = std::function<void(std::chrono::milliseconds)>;

// The port taken and its server.
struct TakenPort {
  std::unique_ptr<web::Server> server;
  int port = 0;
};

// The port is the lock: take it, or hand over to this account's copy that holds it. A port is
// handed over to, or shown in a window, only when the socket listening there is this account's:
// one of another account, or whose owner cannot be told (a port bound without listening
// included), is left alone, and this account's copy takes the next port of the range. When the
// whole range is held so, the copy serves on a port that the system assigns and records it in
// the port file, where the account's next copies look first.
class PortTaking {
 public:
  PortTaking(Startup& deps, bool background, Sleep sleep)
      : deps_(deps), platform_(deps.platform), background_(background), sleep_(std::move(sleep)) {}

  // The port taken, or none when this copy ends here (handed over, or no port at all).
  std::optional<TakenPort> take() {
    Outcome outcome = tryRecorded();
    if (outcome == Outcome::passed) outcome = tryRange();
    if (outcome == Outcome::ended) return std::nullopt;
    if (!server_ && !takeSystemAssigned()) return std::nullopt;
    return TakenPort{std::move(server_), port_};
  }

 private:
  enum class Outcome { taken, ended, passed };

  bool ownListener(int p) const { return deps_.listenerOwner(p) == shell::Owner::own; }
  void openMainOf(int p) const { shell::openApp(platform_, mainURL(p), 1180, 860, true); }

  // A recorded port is only looked at, never taken by itself: a free port of the range is the
  // better place, and the file then names no copy of this account.
  Outcome tryRecorded() {
    const auto recorded = readPortFile(portFilePath(platform_));
    if (!recorded || (*recorded >= web::listenPort && *recorded <= web::lastPort))
      return Outcome::passed;
    const Outcome outcome = tryPort(*recorded, false);
    if (outcome == Outcome::taken) port_ = *recorded;
    return outcome;
  }

  Outcome tryRange() {
    Outcome outcome = Outcome::passed;
    for (int p = web::listenPort; outcome == Outcome::passed && p <= web::lastPort; ++p) {
      outcome = tryPort(p, true);
      if (outcome == Outcome::taken) {
        port_ = p;
        removePortFile(platform_);
      }
    }
    return outcome;
  }

  Outcome tryPort(int p, bool bindFirst) {
    if (bindFirst && (server_ = deps_.bind(p))) return Outcome::taken;
    if (!ownListener(p)) return Outcome::passed;
    web::Peer peer;
    peer.port = p;
    const bool agreed = deps_.replaceRunning ? deps_.replaceRunning(p) : web::replaceRunning(peer);
    if (!agreed) {
      if (ownListener(p)) {
        // This account's copy goes on there: it is the running one.
        if (!background_) openMainOf(p);
        return Outcome::ended;
      }
      server_ = deps_.bind(p);  // that copy ended meanwhile
      return server_ ? Outcome::taken : Outcome::passed;
    }
    for (int attempt = 0; attempt < 40 && !server_; ++attempt) {
      sleep_(250ms);
      server_ = deps_.bind(p);
    }
    if (!server_) {
      if (!ownListener(p)) return Outcome::passed;
      openMainOf(p);  // the copy that agreed to quit still runs: its window, even in the background
      return Outcome::ended;
    }
    // The installed copy and the autostart entry move on to this version.
    if (platform_.autostartOn()) (void)shell::setAutostart(platform_, true);
    return Outcome::taken;
  }

  // Every port of the range is held by other accounts (or by sockets of no known owner).
  bool takeSystemAssigned() {
    for (int attempt = 0; attempt < 8 && !server_; ++attempt) {
      const auto p = deps_.freePort();
      if (!p) break;
      if ((server_ = deps_.bind(*p))) port_ = *p;
    }
    if (!server_) {
      platform_.messageBox(noPortText);
      return false;
    }
    // Without the file the account's next copy would not find this one; it runs on all the same.
    (void)writePortFile(platform_, port_);
    return true;
  }

  Startup& deps_;
  shell::Platform& platform_;
  const bool background_;
  const Sleep sleep_;
  std::unique_ptr<web::Server> server_;
  int port_ = 0;
};

// The notices and the engine. The reminder task shares them and never ends, so in the program
// they live as long as the process; when a test's stand-in task ends, start frees them on return.
struct Made {
  std::shared_ptr<Notices> notices;
  std::shared_ptr<Engine> engine;
};

// A file that cannot be used is kept before anything is saved over it; a stored date outside
// the calendar's range stays stored but is never computed.
Made loadSettingsAndMakeEngine(const shell::Platform& platform, const std::string& host) {
  StartSettings loaded = loadAtStart(platform, inStoredRange);
  auto notices = std::make_shared<Notices>(platform, std::chrono::seconds(15), host);
  auto engine = std::make_shared<Engine>(
      std::move(loaded.settings), [&platform] { return platform.now(); },
      [notices](const std::vector<Event>& events, bool test) { notices->showNotice(events, test); },
      saveAfterKeeping(platform, std::move(loaded.unkept)));
  engine->setNotice(std::move(loaded.notice));
  engine->setNoticeFiles(std::move(loaded.files));
  engine->setZone([&platform](std::int64_t t) { return platform.utcOffset(t); });
  return {std::move(notices), std::move(engine)};
}

void startReminders(const Startup& deps, const std::shared_ptr<Engine>& engine) {
  if (deps.startReminders) {
    deps.startReminders(*engine);
  } else {
    // Without a thread for it there are no reminders, but the dates stay reachable.
    detach([engine] { runReminderLoop(*engine); });
  }
}

// The main window, a moment after the engine is there.
void openWindowSoon(const std::function<void()>& openMain, const Sleep& sleep) {
  detach([openMain, sleep] {
    sleep(200ms);
    openMain();
  });
}

void startTray(shell::Platform& platform, const std::function<void()>& openMain) {
  platform.startTray(openMain, [&platform] { exitProgram(platform); });
}

// A fresh token and the handler; then serves until the process ends.
int serve(const Startup& deps, web::Server& server, const Made& made, const std::string& host) {
  auto& platform = deps.platform;
  auto token = web::newToken(platform);
  if (!token) return 0;
  auto handler = web::handler(
      {*made.engine, platform, *made.notices, [&platform] { exitProgram(platform); }, host},
      *token);
  if (deps.serve) {
    deps.serve(server, *handler);
  } else {
    server.serve(*handler);
  }
  return 0;
}

}  // namespace

int start(const std::vector<std::string>& args, Startup& deps) {
  auto& platform = deps.platform;
  const Sleep sleep = [&deps](std::chrono::milliseconds d) {
    if (deps.sleep) {
      deps.sleep(d);
    } else {
      std::this_thread::sleep_for(d);
    }
  };
  // Only the exact first argument counts.
  const bool background = !args.empty() && args[0] == "--background";

  auto taken = PortTaking(deps, background, sleep).take();
  if (!taken) return 0;
  // Whatever pages left in the window profile (a service worker, a cached page) is gone before
  // this run opens its first window.
  shell::clearWindowProfile(platform);
  const std::function<void()> openMain = [&platform, port = taken->port] {
    shell::openApp(platform, mainURL(port), 1180, 860, true);
  };
  const std::string host = web::hostFor(taken->port);
  const Made made = loadSettingsAndMakeEngine(platform, host);
  startReminders(deps, made.engine);
  if (!background) openWindowSoon(openMain, sleep);
  startTray(platform, openMain);
  return serve(deps, *taken->server, made, host);
}

}  // namespace korvalen
