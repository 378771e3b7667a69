// The printable calendar's page, the two calls that save it as a Word document or a PDF, and the
// call that saves the dates of ten years as an iCalendar file.
#include <memory>

#include "core/assets.hpp"
#include "print/calendar_files.hpp"
#include "print/print_list.hpp"
#include "print/print_page.hpp"
#include "web/print_keys.hpp"
#include "web/routes.hpp"

namespace korvalen::web {

void addPrintRoutes(Handler& h, const Services& s, const std::string& token) {
  auto printTemplate =
      std::make_shared<const std::string>(fillPageTemplate(assets::get("print.html"), token));
  // The page's own preview brings the token; the PDF maker a key that opens one page once.
  auto keys = std::make_shared<PrintKeys>();
  h.route(
      "/print",
      [s, token, printTemplate, keys](Response& res, const Request& req) {
        const auto k = req.queryValue("k");
        if (!tokenMatches(k, token) && !keys->take(k)) return textError(res, 403, "forbidden");
        auto p = printPage(*printTemplate, s.engine, req.queryValue("y"), req.queryValue("kinds"));
        if (!p) return textError(res, 400, p.error().text);
        replyPage(res, *p, true);
      },
      /*quick=*/false);  // builds a year's list
  for (auto [path, format] :
       {std::pair{"/api/docx", CalendarFormat::docx}, std::pair{"/api/pdf", CalendarFormat::pdf},
        std::pair{"/api/ics", CalendarFormat::ics}}) {
    h.api(
        path,
        [s, format, keys, host = h.host()](Response& res, const Request& req) -> Status {
          printReq r;
          if (auto st = decode(req, 1024, [&](const Json& j) { return fromJson(j, r); }); !st)
            return st;
          std::string key;
          if (format == CalendarFormat::pdf) {
            auto made = keys->issue(s.platform);
            if (!made) return std::unexpected(Error{pdfFailureText(), ErrorCode::saveFailed});
            key = *made;
          }
          auto saved =
              saveCalendar(s.engine, s.platform, key, r, format, std::chrono::seconds(60), host);
          if (!saved) return std::unexpected(saved.error());
          reply(res, toJson(*saved));
          return {};
        },
        1024);
  }
}

}  // namespace korvalen::web
