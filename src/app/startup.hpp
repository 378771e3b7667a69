#pragma once
// Start-up: the one place where the parts are joined, in a fixed order. Take the port (or hand
// over to the copy that holds it), load the settings, make the engine, start the reminder task,
// open the main window unless in the background, start the tray, build the handler and serve.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/engine.hpp"
#include "platform/owner.hpp"
#include "platform/platform.hpp"
#include "web/handler.hpp"
#include "web/server.hpp"

namespace korvalen {

struct Startup {
  shell::Platform& platform;
  // Replaceable for tests; the defaults are the real ones.
  std::function<std::unique_ptr<web::Server>(int port)> bind = [](int port) {
    return web::Server::bind(port);
  };
  // Whose copy listens on a port that could not be taken.
  std::function<shell::Owner(int port)> listenerOwner = [](int port) {
    return shell::listenerOwner(static_cast<std::uint16_t>(port));
  };
  std::function<bool(int port)> replaceRunning;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<void(Engine&)> startReminders;
  std::function<void(web::Server&, const web::Handler&)> serve;
};

// The main page of the copy on a port.
inline std::string mainURL(int port) {
  return "http://" + web::hostFor(port) + "/";
}

// The program's entry with its arguments (without the program name); the exit code.
int start(const std::vector<std::string>& args, Startup& deps);

// Removes the tray icon and ends the process at once with code 0.
[[noreturn]] void exitProgram(const shell::Platform& platform);

}  // namespace korvalen
