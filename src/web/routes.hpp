#pragma once
// Builds the service's handler: the pages and every call of the programming interface.
#include <functional>
#include <memory>
#include <string>

#include "store/engine.hpp"
#include "events/notices.hpp"
#include "platform/platform.hpp"
#include "web/handler.hpp"
#include "web/state_cache.hpp"

namespace korvalen::web {

struct Services {
  Engine& engine;
  const shell::Platform& platform;
  Notices& notices;
  std::function<void()> exit;  // ends the program; does not return
  std::string host = std::string(expectedHost);  // the Host that requests must name
  // The state's bytes, shared by every route of one handler.
  std::shared_ptr<StateCache> states = std::make_shared<StateCache>();
};

// Answers with the state of the engine now.
void replyState(Response& res, const Services& s);

// Route groups, each registering its paths.
void addPageRoutes(Handler& h, const std::string& token);
void addViewRoutes(Handler& h, const Services& s);
void addEditingRoutes(Handler& h, const Services& s);
void addNoticeRoutes(Handler& h, const Services& s);
void addBackupRoutes(Handler& h, const Services& s);
void addPrintRoutes(Handler& h, const Services& s, const std::string& token);

// The handler for this run, with its token; the pages are filled once here.
std::unique_ptr<Handler> handler(Services services, std::string token);

}  // namespace korvalen::web
