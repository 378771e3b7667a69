#include "web/routes.hpp"

#include <memory>

#include "calendar/convert.hpp"
#include "core/assets.hpp"
#include "events/evening.hpp"
#include "web/state.hpp"

namespace korvalen::web {

void addPageRoutes(Handler& h, const std::string& token) {
  auto mainPage =
      std::make_shared<const std::string>(fillPageTemplate(assets::get("main.html"), token));
  auto alertPage =
      std::make_shared<const std::string>(fillPageTemplate(assets::get("alert.html"), token));
  h.route("/", [mainPage](Response& res, const Request& req) {
    if (req.path != "/") return textError(res, 404, "404 page not found");
    replyPage(res, mainPage, false);
  });
  h.route("/alert",
          [alertPage](Response& res, const Request&) { replyPage(res, alertPage, false); });
}

void replyState(Response& res, const Services& s) {
  replyJson(res, currentStateBytes(*s.states, s.engine, s.platform));
}

void addViewRoutes(Handler& h, const Services& s) {
  h.api("/api/state", [s](Response& res, const Request&) -> Status {
    replyState(res, s);
    return {};
  });
  h.api(
      "/api/convert",
      [s](Response& res, const Request& req) -> Status {
        Person p;
        if (auto st = decode(req, 1024, [&](const Json& j) { return fromJson(j, p); }); !st)
          return st;
        Json out = convert(p);
        // A civil date gets that day's sunset at the family's place, a hint for "after sunset".
        if (!p.Greg.empty() && !out.contains("error")) {
          const Evening evening = eveningOf(*s.engine.settings(), s.engine.zone());
          if (const auto day = typedCivilDay(p.Greg)) {
            if (const auto set = evening.sunsetOn(*day)) out["sunset"] = evening.clock(*set);
          }
        }
        reply(res, out);
        return {};
      },
      1024);
}

std::unique_ptr<Handler> handler(Services services, std::string token) {
  auto h = std::make_unique<Handler>(token, services.host);
  addPageRoutes(*h, token);
  addViewRoutes(*h, services);
  addEditingRoutes(*h, services);
  addNoticeRoutes(*h, services);
  addBackupRoutes(*h, services);
  addPrintRoutes(*h, services, token);
  return h;
}

}  // namespace korvalen::web
