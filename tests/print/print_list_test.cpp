/*
 * Tests the yearly print list and its multi-year form. printList checks the requested Hebrew year
 * against a window around today's Hebrew year before it looks at the kinds. It then gathers the
 * events of the chosen kinds for that year in calendar order, with a title and a subtitle.
 * printYears repeats this for consecutive years from a first year that must pass the same checks,
 * and printReq is read from JSON. Each test works from one fixed family and one fixed today in
 * Hebrew year Y.
 */
#include "print/print_list.hpp"

#include <gtest/gtest.h>

#include "calendar/arithmetic.hpp"
#include "print/ics.hpp"

namespace korvalen {
namespace {

constexpr std::int64_t today = 739324;  // Friday 14 March 2025, 14 Adar 5785
constexpr std::int64_t Y = 5785;
// The four kinds that stand for choosing everything; Yizkor is a further kind, tested on its own
// at the end.
const std::vector<std::string> all{"yahrzeit", "birthday", "wedding", "other"};

// The ID is fourteen zeros followed by 10 plus the name's byte length, so "b" gives ...0011 and a
// three-letter Hebrew name of six UTF-8 bytes gives ...0016. Names of equal byte length share an
// ID.
Person person(std::string name, std::string kind, std::int64_t d, std::int64_t m, std::int64_t y) {
  Person p;
  p.ID = "00000000000000" + std::to_string(10 + name.size());
  p.Name = std::move(name);
  p.Kind = std::move(kind);
  p.Day = d;
  p.Month = m;
  p.Year = y;
  return p;
}

// Months count from Nisan as 1, so 7 is Tishrei and 12 is Adar. The three birthdays fall on today
// and the yahrzeit on Yom Kippur. Their names differ in byte order, which the sort test relies on.
const std::vector<Person> family{
    person("אבא", "birthday", 14, 12, 5772),  // the same day as the next two
    person("b", "birthday", 14, 12, 5772),
    person("B", "birthday", 14, 12, 5772),
    person("סבא", "yahrzeit", 10, 7, 5760),
    person("תינוק", "birthday", 1, 1, 5785),  // stored in the year asked for
    person("חתונה", "wedding", 20, 6, 5750),
    person("יום", "other", 5, 9, 5780),
};

// Gives the event names in list order, so whole sequences can be compared.
std::vector<std::string> names(const PrintList& l) {
  std::vector<std::string> out;
  for (const Event& e : l.Events) out.push_back(e.Name);
  return out;
}

// Valid years run from one before today's Hebrew year to nine after it, that is 5784 to 5794.
// Zero, negative years and both int64 extremes are refused as invalid data.
TEST(PrintList, YearWindowComesFirst) {
  const std::vector<std::pair<std::int64_t, bool>> cases{
      {Y - 2, false}, {Y - 1, true},  {Y, true},          {Y + 9, true},     {Y + 10, false},
      {0, false},     {-5785, false}, {INT64_MAX, false}, {INT64_MIN, false}};
  for (const auto& [year, ok] : cases) {
    SCOPED_TRACE(year);
    const auto l = printList(family, today, year, all);
    EXPECT_EQ(l.has_value(), ok);
    if (!ok) {
      EXPECT_EQ(l.error(), invalidData());
    }
    // The window is checked before the kinds.
    const auto none = printList(family, today, year, {});
    // The second text is the one invalidData() carries, the same error that the check above
    // compares.
    EXPECT_EQ(none.error().text, ok ? "בחרו מה להכניס ללוח" : "הנתונים לא תקינים");
  }
}

// The window follows the Hebrew year of today, not the civil year. The day before 1 Tishrei 5786
// still allows 5784 but not 5795, and 1 Tishrei itself allows the reverse.
TEST(PrintList, WindowFollowsTheHebrewYearOfToday) {
  // 29 Elul 5785 and 1 Tishrei 5786 on either side of the new year.
  const std::int64_t newYear5786 = newYear(5786);
  EXPECT_FALSE(printList(family, newYear5786 - 1, Y + 10, all));
  EXPECT_TRUE(printList(family, newYear5786, Y + 10, all));
  EXPECT_TRUE(printList(family, newYear5786 - 1, Y - 1, all));
  EXPECT_FALSE(printList(family, newYear5786, Y - 1, all));
}

// The subtitle names the chosen kinds in a fixed table order, whatever order the request uses. It
// joins the last two with a Hebrew "and", joins any before them with " · ", and ends with the
// Tishrei-to-Elul range. A repeated kind is named twice, while empty, unknown or wrongly cased
// names are dropped.
TEST(PrintList, SubtitleNamesTheKindsInTableOrder) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"birthday"}, "ימי הולדת · מתשרי ועד אלול"},
      {{"wedding", "yahrzeit"}, "יארצייטים וימי נישואין · מתשרי ועד אלול"},
      {{"other", "wedding", "birthday", "yahrzeit"},
       "יארצייטים · ימי הולדת · ימי נישואין ותאריכים נוספים · מתשרי ועד אלול"},
      {{"birthday", "birthday"}, "ימי הולדת וימי הולדת · מתשרי ועד אלול"},
      {{"", "Birthday", "wedding", "x"}, "ימי נישואין · מתשרי ועד אלול"},
  };
  for (const auto& [kinds, sub] : cases) {
    const auto l = printList(family, today, Y, kinds);
    ASSERT_TRUE(l) << sub;
    EXPECT_EQ(l->Sub, sub);
    // The title carries the year in Hebrew letters and does not change with the kinds chosen.
    EXPECT_EQ(l->Title, "לוח התאריכים לשנת תשפ\"ה");
  }
}

// Kind names are matched exactly, so a change of case, a space or a trailing line feed makes a
// name unknown. When no known name remains, the request is refused.
TEST(PrintList, NoKnownKindIsRefused) {
  const std::vector<std::vector<std::string>> cases{
      {}, {""}, {"Birthday"}, {"BIRTHDAY", "Yahrzeit"}, {" birthday"}, {"birthday\n"}};
  for (const auto& kinds : cases) {
    const auto l = printList(family, today, Y, kinds);
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error().text, "בחרו מה להכניס ללוח");
  }
}

TEST(PrintList, EventsOfTheChosenKindsInCalendarOrder) {
  const auto l = printList(family, today, Y, all);
  ASSERT_TRUE(l);
  // Tishrei first; the three on 14 Adar in byte order of their names; the person stored in
  // 5785 is left out.
  EXPECT_EQ(names(*l), (std::vector<std::string>{"סבא", "יום", "B", "b", "אבא", "חתונה"}));
  for (const Event& e : l->Events) {
    EXPECT_GE(e.RD, newYear(Y));
    EXPECT_LT(e.RD, newYear(Y + 1));
  }
  // Index 2 is "B", one of the birthdays on today, so its day count is zero.
  EXPECT_EQ(l->Events[2].RD, today);
  EXPECT_EQ(l->Events[2].DaysLeft, 0);
  // Each event's month label pairs the month name with the year in letters.
  EXPECT_EQ(l->Events[0].Month, "תשרי תשפ\"ה");

  // A repeated kind adds no second copy of its events, although the subtitle does name it twice.
  const auto birthdays = printList(family, today, Y, {"birthday", "birthday"});
  ASSERT_TRUE(birthdays);
  EXPECT_EQ(names(*birthdays), (std::vector<std::string>{"B", "b", "אבא"}));

  // The person stored in 5785 first appears in 5786, as the first anniversary. It comes last
  // because 1 Nisan follows 14 Adar in a year counted from Tishrei.
  const auto next = printList(family, today, Y + 1, {"birthday"});
  ASSERT_TRUE(next);
  EXPECT_EQ(names(*next).back(), "תינוק");
  EXPECT_EQ(next->Events.back().Years, 1);
}

// No people gives a list with no events rather than an error. The JSON still holds the title and
// sub, and events is written as an empty array.
TEST(PrintList, EmptyResultIsNoError) {
  const auto l = printList({}, today, Y, {"wedding"});
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->Events.empty());
  EXPECT_EQ(dumpCompact(toJson(*l)),
            "{\"title\":\"לוח התאריכים לשנת תשפ\\\"ה\",\"sub\":\"ימי נישואין · מתשרי ועד "
            "אלול\",\"events\":[]}\n");
}

// The Engine overload takes today from its clock and the people from its settings.
TEST(PrintList, EngineUsesItsClockAndSettings) {
  Settings s;
  s.People = family;
  // Whole days from RD 719163 are turned into seconds and twelve hours are added, so the clock
  // reads noon on today; the engine test below shows RD 719163 as the local day of time zero.
  const TimeValue noon{(today - 719163) * 86400 + 12 * 3600, 0};
  const Engine engine(
      s, [noon] { return noon; }, [](const std::vector<Event>&, bool) {},
      [](const Settings&) { return Status{}; });
  const auto l = printList(engine, Y, {"birthday"});
  ASSERT_TRUE(l);
  EXPECT_EQ(*l, *printList(family, today, Y, {"birthday"}));
  // The year window applies through the engine as well.
  EXPECT_FALSE(printList(engine, Y + 10, {"birthday"}));

  // Settings with no people give an empty list, not an error.
  const Engine empty(
      Settings{}, [noon] { return noon; }, [](const std::vector<Event>&, bool) {},
      [](const Settings&) { return Status{}; });
  ASSERT_TRUE(printList(empty, Y, all));
  EXPECT_TRUE(printList(empty, Y, all)->Events.empty());
}

// printYears takes people, today, a first year, a count of years and the kinds. It returns the
// events of that many consecutive Hebrew years as one flat vector.
TEST(PrintYears, EachYearIsThatYearsPrintList) {
  // The first year is checked as the print list checks it, with its errors.
  EXPECT_EQ(printYears(family, today, Y + 10, 10, all).error(), invalidData());
  EXPECT_EQ(printYears(family, today, Y - 2, 10, all).error(), invalidData());
  EXPECT_EQ(printYears(family, today, Y, 10, {"x"}).error().text, "בחרו מה להכניס ללוח");

  // Years past the print list's window are there too; each is what the print list of that
  // year gives when seen from inside it.
  for (const auto& kinds : {all, std::vector<std::string>{"wedding", "birthday", "birthday"}}) {
    const auto years = printYears(family, today, Y - 1, 10, kinds);
    ASSERT_TRUE(years);
    std::vector<Event> want;
    for (std::int64_t y = Y - 1; y < Y + 9; ++y) {
      const auto l = printList(family, newYear(y), y, kinds);
      ASSERT_TRUE(l) << y;
      // Each per-year list is built from that year's 1 Tishrei, so its day counts are recomputed
      // against the real today. Events that lie before today get negative counts.
      for (Event e : l->Events) {
        e.DaysLeft = e.RD - today;
        want.push_back(e);
      }
    }
    EXPECT_EQ(*years, want);
  }
  // The years follow one another; the one stored in 5785 comes in with 5786.
  const auto births = printYears(family, today, Y, 2, {"birthday"});
  ASSERT_TRUE(births);
  std::vector<std::string> got;
  for (const Event& e : *births) got.push_back(e.Name + " " + std::to_string(toHebrew(e.RD).year));
  EXPECT_EQ(got, (std::vector<std::string>{"B 5785", "b 5785", "אבא 5785", "B 5786", "b 5786",
                                           "אבא 5786", "תינוק 5786"}));
}

// Keys are matched regardless of case and unknown keys are ignored, while an empty object leaves
// every field at its default. A string or fractional year, a kinds value that is not an array of
// strings, or a top-level array fails with invalidData.
TEST(PrintReq, ReadsYearAndKinds) {
  printReq r;
  ASSERT_TRUE(fromJson(Json::parse(R"({"YEAR":5785,"Kinds":["birthday",""],"x":1})"), r));
  EXPECT_EQ(r, (printReq{5785, {"birthday", ""}}));

  printReq zero;
  ASSERT_TRUE(fromJson(Json::parse("{}"), zero));
  EXPECT_EQ(zero, printReq{});

  for (const char* bad : {R"({"year":"5785"})", R"({"year":5785.5})", R"({"kinds":"birthday"})",
                          R"({"kinds":[1]})", "[]"}) {
    printReq b;
    EXPECT_EQ(fromJson(Json::parse(bad), b), std::unexpected(invalidData())) << bad;
  }
}

}  // namespace
}  // namespace korvalen

namespace korvalen {
namespace {

// The Yizkor days are a kind of the print request: in the list with the yahrzeit's name, and in
// the calendar file under their own title and category.
TEST(PrintList, YizkorIsAKindOfItsOwn) {
  // With the abroad schedule, each Yizkor day of the year becomes its own event named for Yizkor,
  // with the holiday and the yahrzeit's name in What. On 10 Tishrei the Yizkor event sorts before
  // the yahrzeit itself.
  const auto l = printList(family, today, Y, {"yizkor", "yahrzeit"}, Family{Schedule::abroad});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->Sub, "יארצייטים ויזכור · מתשרי ועד אלול");
  std::vector<std::string> seen;
  for (const Event& e : l->Events) seen.push_back(e.Name + " " + std::to_string(e.RD));
  // The four days come from fixed(year, month, day): 10 and 22 Tishrei, 22 Nisan and 7 Sivan, in
  // Tishrei-first order.
  EXPECT_EQ(seen, (std::vector<std::string>{"יזכור " + std::to_string(fixed(Y, 7, 10)),
                                            "סבא " + std::to_string(fixed(Y, 7, 10)),
                                            "יזכור " + std::to_string(fixed(Y, 7, 22)),
                                            "יזכור " + std::to_string(fixed(Y, 1, 22)),
                                            "יזכור " + std::to_string(fixed(Y, 3, 7))}));
  EXPECT_EQ(l->Events[0].What, "יום כיפור · סבא");

  // Yizkor and yahrzeit are separate kinds, and each one alone gives only its own events.
  const auto only = printList(family, today, Y, {"yizkor"});
  ASSERT_TRUE(only);
  EXPECT_EQ(only->Events.size(), 4u);
  EXPECT_EQ(printList(family, today, Y, {"yahrzeit"})->Events.size(), 1u);

  const std::string ics = buildIcs(only->Events, std::vector<std::int64_t>{0}, 9, TimeValue{});
  EXPECT_NE(ics.find("SUMMARY:יזכור · יום כיפור · סבא\r\n"), std::string::npos) << ics;
  EXPECT_NE(ics.find("CATEGORIES:יזכור\r\n"), std::string::npos);
  EXPECT_EQ(ics.find("נר נשמה"), std::string::npos) << "no candle alarm for a Yizkor day";
}

}  // namespace
}  // namespace korvalen
