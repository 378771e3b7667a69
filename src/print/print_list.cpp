#include "print/print_list.hpp"

#include <optional>
#include <set>

#include "calendar/arithmetic.hpp"
#include "calendar/texts.hpp"
#include "events/event_json.hpp"
#include "events/events.hpp"

namespace korvalen {

namespace {
constexpr std::string_view separator = " · ";
}  // namespace

Status fromJson(const Json& j, printReq& r) {
  return ObjectReader(j)
      .field("year", r.Year)
      .field("kinds",
             [&r](const Json& v) -> Status {
               if (!v.is_array()) return std::unexpected(invalidData());
               std::vector<std::string> kinds;
               for (const Json& item : v) {
                 std::string s;
                 if (auto st = readString(item, s); !st) return st;
                 kinds.push_back(std::move(s));
               }
               r.Kinds = std::move(kinds);
               return {};
             })
      .status();
}

Json toJson(const PrintList& l) {
  Json events = Json::array();
  for (const Event& e : l.Events) events.push_back(toJson(e));
  Json j = Json::object();
  j["title"] = l.Title;
  j["sub"] = l.Sub;
  j["events"] = std::move(events);
  return j;
}

std::string joinLabels(const std::vector<std::string_view>& labels) {
  std::string joined;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) joined += separator;
    joined += labels[i];
  }
  if (const auto last = joined.rfind(separator); last != std::string::npos)
    joined.replace(last, separator.size(), " ו");
  return joined;
}

Result<PrintList> printList(const std::vector<Person>& people, std::int64_t today,
                            std::int64_t year, const std::vector<std::string>& kinds) {
  const std::int64_t current = toHebrew(today).year;
  if (year < current - 1 || year > current + 3) return std::unexpected(invalidData());

  // Labels follow the table's order whatever the request's order; a code asked twice is
  // named twice.
  std::set<std::string> chosen;
  std::vector<std::string_view> labels;
  for (const SubtitleLabel& s : subtitleLabels) {
    for (const std::string& k : kinds) {
      if (k != s.code) continue;
      chosen.insert(std::string(s.code));
      labels.push_back(s.label);
    }
  }
  if (chosen.empty()) return fail("בחרו מה להכניס ללוח");

  PrintList l;
  l.Title = "לוח התאריכים לשנת " + gematria(year);
  l.Sub = joinLabels(labels) + " · מתשרי ועד אלול";
  l.Events = inYear(people, year, today, std::optional(std::move(chosen)));
  return l;
}

Result<PrintList> printList(const Engine& engine, std::int64_t year,
                            const std::vector<std::string>& kinds) {
  const std::int64_t today = engine.today();
  const Engine::Snapshot s = engine.settings();
  static const std::vector<Person> none;
  return printList(s->People ? *s->People : none, today, year, kinds);
}

}  // namespace korvalen
