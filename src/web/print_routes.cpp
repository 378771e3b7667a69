// The printable calendar's page, the two calls that save it as a Word document or a PDF, and the
// call that saves the dates of ten years as an iCalendar file.
#include <memory>

#include "core/assets.hpp"
#include "print/calendar_files.hpp"
#include "print/print_list.hpp"
#include "print/print_page.hpp"
#include "web/routes.hpp"

namespace korvalen::web {

void addPrintRoutes(Handler& h, const Services& s, const std::string& token) {
  auto printTemplate = std::make_shared<const std::string>(fill(assets::get("print.html"), token));
  h.route(
      "/print",
      [s, token, printTemplate](Response& res, const Request& req) {
        if (!tokenMatches(req.queryValue("k"), token)) return textError(res, 403, "forbidden");
        auto p = printPage(*printTemplate, s.engine, req.queryValue("y"), req.queryValue("kinds"));
        if (!p) return textError(res, 400, p.error().text);
        page(res, *p, true);
      },
      /*quick=*/false);  // builds a year's list
  for (auto [path, format] :
       {std::pair{"/api/docx", CalendarFormat::docx}, std::pair{"/api/pdf", CalendarFormat::pdf},
        std::pair{"/api/ics", CalendarFormat::ics}}) {
    h.api(
        path,
        [s, token, format](Response& res, const Request& req) -> Status {
          printReq r;
          if (auto st = decode(req, 1024, [&](const Json& j) { return fromJson(j, r); }); !st)
            return st;
          auto saved = saveCalendar(s.engine, s.platform, token, r, format);
          if (!saved) return std::unexpected(saved.error());
          reply(res, toJson(*saved));
          return {};
        },
        1024);
  }
}

}  // namespace korvalen::web
