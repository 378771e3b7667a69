#pragma once
// Builds the service's handler: the pages and every call of the programming interface.
#include <functional>
#include <string>

#include "core/engine.hpp"
#include "shell/platform.hpp"
#include "web/handler.hpp"

namespace korvalen::web {

struct Services {
  Engine& engine;
  const shell::Platform& platform;
  std::function<void()> exit;  // ends the program; does not return
};

// The handler for this run, with its token; the pages are filled once here.
std::unique_ptr<Handler> handler(Services services, std::string token);

}  // namespace korvalen::web
