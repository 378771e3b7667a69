/*
 * Builds the printable calendar's content and reads the request of a calendar file. printList
 * checks the year window and the chosen kinds, writes the title and subtitle, and fetches the
 * year's events through inYear; the engine overload then adds each event's evening. printYears
 * reuses printList for the first year, so its checks and errors hold, and then appends the later
 * years with the same chosen kinds. fromJson reads the request in, and toJson writes the list out.
 */
#include "print/print_list.hpp"

#include <optional>
#include <set>

#include "calendar/arithmetic.hpp"
#include "calendar/texts.hpp"
#include "events/evening.hpp"
#include "events/event_json.hpp"
#include "events/events.hpp"

namespace korvalen {

namespace {
// Joins the subtitle labels; joinLabels later finds its last occurrence to put the conjunction
// there.
constexpr std::string_view separator = " · ";

// The request's entries that are one of the codes (compared exactly), with their subtitle
// labels in the table's order; a code asked twice is named twice.
std::set<std::string> chooseKinds(const std::vector<std::string>& kinds,
                                  std::vector<std::string_view>& labels) {
  std::set<std::string> chosen;
  // The table is the outer loop, so the labels follow the table's order whatever the request's
  // order: ["wedding", "yahrzeit"] names the yahrzeits first.
  for (const SubtitleLabel& s : subtitleLabels) {
    for (const std::string& k : kinds) {
      if (k != s.code) continue;
      // The set keeps one copy of a repeated code, but its label is pushed once for each repeat.
      chosen.insert(std::string(s.code));
      labels.push_back(s.label);
    }
  }
  return chosen;
}
}  // namespace

Status fromJson(const Json& j, printReq& r) {
  return ObjectReader(j)
      .field("year", r.Year)
      .field("kinds",
             [&r](const Json& v) -> Status {
               // A non-array value or any non-string item fails the whole request; r.Kinds is
               // replaced only after every item has been read.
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
  // Only the last separator is replaced: labels A, B, C become "A · B וC". A single label has no
  // separator and stays as it is.
  if (const auto last = joined.rfind(separator); last != std::string::npos)
    joined.replace(last, separator.size(), " ו");
  return joined;
}

Result<PrintList> printList(const std::vector<Person>& people, std::int64_t today,
                            std::int64_t year, const std::vector<std::string>& kinds,
                            const Family& family) {
  const std::int64_t current = toHebrew(today).year;
  // The window runs from the previous year to nine years ahead: with today in 5785, the years 5784
  // to 5794 are taken.
  if (year < current - 1 || year > current + 9) return std::unexpected(invalidData());

  std::vector<std::string_view> labels;
  std::set<std::string> chosen = chooseKinds(kinds, labels);
  // Checked after the year, so a bad year reports invalid data even when no kind is chosen.
  if (chosen.empty()) return fail(ErrorCode::nothingChosen, "בחרו מה להכניס ללוח");

  PrintList l;
  l.Title = "לוח התאריכים לשנת " + gematria(year);
  l.Sub = joinLabels(labels) + " · מתשרי ועד אלול";
  l.Events = inYear(people, year, today, std::optional(std::move(chosen)), family);
  return l;
}

Result<PrintList> printList(const Engine& engine, std::int64_t year,
                            const std::vector<std::string>& kinds) {
  const Engine::Snapshot s = engine.settings();
  // When People is absent, this empty static list is passed; it outlives the call.
  static const std::vector<Person> none;
  const Family family = familyOf(*s, engine.zone());
  auto l = printList(s->People ? *s->People : none, engine.today(), year, kinds, family);
  if (l)
    for (Event& e : l->Events) addEvening(e, family);
  return l;
}

Result<std::vector<Event>> printYears(const std::vector<Person>& people, std::int64_t today,
                                      std::int64_t year, std::int64_t count,
                                      const std::vector<std::string>& kinds,
                                      const Family& family) {
  auto first = printList(people, today, year, kinds, family);
  if (!first) return std::unexpected(first.error());
  std::vector<std::string_view> labels;
  // Chosen again from the same request, which gives the set printList used for the first year.
  const std::optional<std::set<std::string>> chosen = chooseKinds(kinds, labels);
  std::vector<Event> events = std::move(first->Events);
  // Each year runs from Tishrei to Elul, so the years one after the other keep calendar order.
  for (std::int64_t y = year + 1; y < year + count; ++y) {
    auto more = inYear(people, y, today, chosen, family);
    events.insert(events.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
  }
  return events;
}

}  // namespace korvalen
