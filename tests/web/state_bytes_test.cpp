// The state written straight must be the very bytes of the state built as a tree and written by
// dumpCompact, as every earlier version answered: the page relies on its shape.
#include <gtest/gtest.h>

#include <span>

#include "calendar/anniversary.hpp"
#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "calendar/places.hpp"
#include "calendar/texts.hpp"
#include "core/json.hpp"
#include "events/event_json.hpp"
#include "events/events.hpp"
#include "support/web_fixture.hpp"
#include "web/state.hpp"

namespace korvalen {
namespace {

// The tree-building state, kept here as the reference.
namespace tree {

std::vector<Event> oldUpcoming(std::span<const Person> people, std::int64_t from,
                               std::int64_t span, const Family& family, bool yizkor) {
  const std::int64_t h = toHebrew(from).year;
  std::vector<Event> events;
  for (const Person& person : people) {
    if (!inStoredRange(person)) continue;
    for (std::int64_t y = h - 1; y <= h + 2; ++y) {
      if (y <= person.Year) continue;
      const std::int64_t c = occurrence(y, person);
      if (from <= c && c < from + span) events.push_back(eventOf(c, from, person, family));
    }
  }
  if (yizkor)
    for (Event& e : yizkorEvents(people, from, span, from, family)) events.push_back(std::move(e));
  sortEvents(events);
  return events;
}

Json personView(const Person& p, std::int64_t today, const Family& family) {
  Json j = toJson(p);
  if (!inStoredRange(p)) {
    j["heb"] = "התאריך לא תקין";
    j["next"] = nullptr;
    j["needsFix"] = true;
    return j;
  }
  j["heb"] = HDate{p.Year, p.Month, p.Day}.String();
  auto next = oldUpcoming(std::span<const Person>(&p, 1), today, 400, family, false);
  j["next"] = next.empty() ? Json(nullptr) : toJson(next.front());
  return j;
}

Json buildState(const Settings& s, std::int64_t today, bool autostart, const std::string& folder,
                const ZoneOffset& zone = {}) {
  const auto people = peopleOf(s);
  const Family family = familyOf(s, zone);
  const HDate h = toHebrew(today);
  Json views = Json::array();
  for (const auto& p : people) views.push_back(personView(p, today, family));
  Json soon = Json::array();
  for (const auto& e : oldUpcoming(people, today, 61, family, true)) soon.push_back(toJson(e));
  Json days = Json::array();
  if (s.Days)
    for (auto d : *s.Days) days.push_back(d);
  Json todayObj = Json::object();
  todayObj["greg"] = gregorian(today);
  todayObj["heb"] = h.String();
  todayObj["weekday"] = std::string(weekdayName(today));
  todayObj["year"] = h.year;
  Json years = Json::array();
  for (std::int64_t y : {h.year, h.year + 1}) {
    Json year = Json::object();
    year["name"] = gematria(y);
    year["y"] = y;
    years.push_back(std::move(year));
  }
  Json j = Json::object();
  j["accepted"] = s.Accepted;
  j["afterSunset"] = false;  // without a place the day never turns at sunset
  j["autostart"] = autostart;
  j["candles"] = s.Candles.value_or(true);
  j["days"] = std::move(days);
  j["folder"] = folder;
  j["hour"] = s.Hour;
  j["keepShabbat"] = s.KeepShabbat;
  j["people"] = std::move(views);
  const Place* place = s.Place ? findPlace(*s.Place) : nullptr;
  j["place"] = place ? Json{{"code", place->code},
                            {"lat", place->latitude},
                            {"lon", place->longitude},
                            {"name", place->name}}
                     : Json(nullptr);
  j["places"] = Json::array();
  for (const Place& p : places()) j["places"].push_back({{"code", p.code}, {"name", p.name}});
  j["today"] = std::move(todayObj);
  j["upcoming"] = std::move(soon);
  j["years"] = std::move(years);
  return j;
}

}  // namespace tree

// Every kind, the Adar choices of common and leap years, 30 Cheshvan and Kislev, entered civil
// dates with and without sunset, notes, text that must be escaped, people who share a day (the
// order by name), a record that never falls in the window and one whose fields break the ranges
// (records are loaded unchecked).
Settings variedStore() {
  Settings s = defaultSettings();
  auto& people = *s.People;
  people.push_back(testing::samplePerson("00000001", "אברהם בן שרה", "yahrzeit", 14, 12, 5770));
  people.back().Adar = "adar2";
  people.push_back(testing::samplePerson("00000002", "רחל \"הגדולה\"", "yahrzeit", 14, 12, 5771));
  people.back().Adar = "adar1";
  people.push_back(testing::samplePerson("00000003", "<b>&amp;</b>", "birthday", 30, 12, 5784));
  people.push_back(
      testing::samplePerson("00000004", "line\u2028para\u2029end", "wedding", 30, 8, 5750));
  people.push_back(testing::samplePerson("00000005", "יוסף", "other", 30, 9, 5740));
  people.push_back(testing::samplePerson("00000006", "שרה", "birthday", 5, 13, 5784));
  people.back().Greg = "2024-03-15";
  people.back().Sunset = true;
  people.back().Note = "הערה עם\nשורה חדשה ו\\ לוכסן ו-\t טאב";
  people.push_back(testing::samplePerson("00000007", "אהרן", "yahrzeit", 10, 12, 5780));
  people.back().Greg = "2020-03-06";
  people.push_back(
      testing::samplePerson("00000008", "אהרן", "birthday", 10, 12, 5760));  // same day and name
  people.push_back(testing::samplePerson("00000009", "בת-שבע", "wedding", 1, 7, 5700));
  people.push_back(
      testing::samplePerson("0000000a", "future", "birthday", 1, 1, 5790));  // no event yet
  people.push_back(
      testing::samplePerson("0000000b", "x", "unknown-kind", 99, 14, 3000));  // out of range
  people.back().Note = "bad utf-8: \xff\xfe end";
  for (int i = 0; i < 40; ++i)
    people.push_back(
        testing::samplePerson("1000000" + std::to_string(i % 10), "שם " + std::to_string(i),
                              i % 2 ? "yahrzeit" : "birthday", 1 + i % 30, 1 + i % 13, 5600 + i));
  return s;
}

std::string reference(const Settings& s, const web::StateInputs& in) {
  return dumpCompact(tree::buildState(s, in.today, in.autostart, in.folder, in.zone));
}

TEST(StateBytes, SameBytesAsTheTreeOverAYear) {
  const Settings s = variedStore();
  // Every third day of a leap year and the common year after it (5784, 5785).
  for (std::int64_t today = newYear(5784) - 3; today < newYear(5786) + 3; today += 3) {
    const web::StateInputs in{.today = today, .autostart = today % 2 == 0, .folder = "/x"};
    ASSERT_EQ(web::stateBytes(s, in), reference(s, in)) << today;
  }
}

TEST(StateBytes, SameBytesForEmptyListsAbsentListsAndHebrewFolders) {
  Settings empty = defaultSettings();
  Settings absent = defaultSettings();
  absent.People.reset();
  absent.Days.reset();
  absent.Accepted = true;
  absent.Hour = 23;
  Settings noDays = variedStore();
  noDays.Days = std::vector<std::int64_t>{};
  const web::StateInputs in{
      .today = 739320, .autostart = true, .folder = "C:\\Users\\דוד\\Documents\\Korvalen <&>"};
  for (const Settings* s : {&empty, &absent, &noDays})
    EXPECT_EQ(web::stateBytes(*s, in), reference(*s, in));
}

TEST(StateBytes, NoticeStandsBetweenKeepShabbatAndPeopleOnlyWhenPresent) {
  const Settings s = defaultSettings();
  web::StateInputs in{.today = 739320, .folder = "/x"};
  EXPECT_EQ(web::stateBytes(s, in).find("\"notice\""), std::string::npos);
  in.notice = "הודעה <חשובה>";
  const std::string bytes = web::stateBytes(s, in);
  EXPECT_NE(bytes.find(R"("hour":9,"keepShabbat":false,"notice":"הודעה \u003cחשובה\u003e","people":[])"),
            std::string::npos)
      << bytes;
}

TEST(StateBytes, ImportCountsArePlacedAsTheSortedTreePlacesThem) {
  const Settings s = variedStore();
  for (bool accepted : {false, true}) {
    Settings t = s;
    t.Accepted = accepted;
    const web::StateInputs in{.today = 739320, .folder = "/x"};
    Json j = tree::buildState(t, in.today, in.autostart, in.folder);
    j["added"] = 17;
    j["existing"] = 2;
    j["skipped"] = 0;
    EXPECT_EQ(web::stateBytes(t, in, web::ImportCounts{17, 2, 0}), dumpCompact(sortedKeys(j)));
  }
}

}  // namespace
}  // namespace korvalen
