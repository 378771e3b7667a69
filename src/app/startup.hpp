#pragma once
// Start-up: the one place where the parts are joined, in a fixed order. Take the port (or hand
// over to this account's copy that holds it), clear the window profile, load the settings, make
// the engine, start the reminder task, open the main window unless in the background, start the
// tray, build the handler and serve.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/engine.hpp"
#include "platform/platform.hpp"
#include "web/handler.hpp"
#include "web/server.hpp"
#include "web/single_instance.hpp"

namespace korvalen {

struct Startup {
  shell::Platform& platform;
  // Replaceable for tests; the defaults are the real ones.
  std::function<std::unique_ptr<web::Server>(int port)> bind = [&p = platform](int port) {
    return web::Server::bind(p, port);
  };
  // Whose socket listens on a port that could not be taken (anything but own is left alone).
  std::function<shell::Owner(int port)> listenerOwner = [&p = platform](int port) {
    return p.portListener(static_cast<std::uint16_t>(port));
  };
  // A port that the system assigns, for when every port of the range is held by others.
  std::function<std::optional<int>()> freePort = [] { return web::systemAssignedPort(); };
  std::function<bool(int port)> replaceRunning;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<void(Engine&)> startReminders;
  std::function<void(web::Server&, const web::Handler&)> serve;
};

// The main page of the copy on a port.
inline std::string mainURL(int port) {
  return "http://" + web::hostFor(port) + "/";
}

// Shown when not even a port that the system assigns could be taken.
inline constexpr const char* noPortText = "לא הצלחנו להפעיל את התוכנה: אין במחשב פורט פנוי.";

// The program's entry with its arguments (without the program name); the exit code.
int start(const std::vector<std::string>& args, Startup& deps);

// Removes the tray icon and ends the process at once with code 0.
[[noreturn]] void exitProgram(const shell::Platform& platform);

}  // namespace korvalen
