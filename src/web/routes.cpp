#include "web/routes.hpp"

#include <memory>

#include "core/assets.hpp"

namespace korvalen::web {

std::unique_ptr<Handler> handler(Services services, std::string token) {
  auto h = std::make_unique<Handler>(token);
  auto mainPage = std::make_shared<const std::string>(fill(assets::get("main.html"), token));
  auto alertPage = std::make_shared<const std::string>(fill(assets::get("alert.html"), token));

  h->route("/", [mainPage](Response& res, const Request& req) {
    if (req.path != "/") return textError(res, 404, "404 page not found");
    page(res, *mainPage, false);
  });
  h->route("/alert", [alertPage](Response& res, const Request&) { page(res, *alertPage, false); });
  (void)services;
  return h;
}

}  // namespace korvalen::web
