// The two calls of notices: the alert page asking for its events, and a sample notice.
#include <span>
#include <thread>

#include "core/detach.hpp"
#include "events/event_json.hpp"
#include "events/events.hpp"
#include "web/routes.hpp"

namespace korvalen::web {

void addNoticeRoutes(Handler& h, const Services& s) {
  h.api("/api/alert", [s](Response& res, const Request&) -> Status {
    s.notices.alertOpened();  // signal first: the window has opened
    const auto pending = s.engine.pending();
    Json events = nullptr;
    if (pending) {
      events = Json::array();
      for (const auto& e : *pending) events.push_back(toJson(e));
    }
    Json j = Json::object();
    j["events"] = std::move(events);
    reply(res, j);
    return {};
  });
  h.api("/api/test", [s](Response& res, const Request&) -> Status {
    const auto snapshot = s.engine.settings();
    const std::int64_t today = s.engine.today();
    const auto people = peopleOf(*snapshot);
    auto events = upcoming(people, today, 61, familyOf(*snapshot, s.engine.zone()));
    if (events.size() > 3) events.resize(3);
    if (events.empty()) events.push_back(sampleEvent(today));
    s.engine.setPending(events);
    Engine& engine = s.engine;
    if (!detach([&engine, events] { engine.notify(events, true); }))
      return std::unexpected(invalidData());
    reply(res, true);
    return {};
  });
}

}  // namespace korvalen::web
