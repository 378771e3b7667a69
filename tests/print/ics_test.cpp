#include "print/ics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "events/events.hpp"

namespace korvalen {
namespace {

const std::string a72(72, 'a'), a73(73, 'a'), a74(74, 'a'), a75(75, 'a');

std::string times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The physical lines of a file, each without its CRLF; fails on a line end that is not CRLF.
std::vector<std::string> physicalLines(const std::string& file) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "no CRLF at the end";
      break;
    }
    out.push_back(file.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string& l : out)
    EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << "a bare line end in: " << l;
  return out;
}

// The content lines, unfolded.
std::vector<std::string> contentLines(const std::string& file) {
  std::vector<std::string> out;
  for (const std::string& l : physicalLines(file)) {
    if (!l.empty() && l[0] == ' ')
      out.back() += l.substr(1);
    else
      out.push_back(l);
  }
  return out;
}

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

TEST(IcsFold, ExactEdgesWithHebrew) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "\r\n"},
      {a75, a75 + "\r\n"},
      {a75 + "a", a75 + "\r\n a\r\n"},
      // א is two octets: ending at octet 75 it stays, ending at 76 it moves whole.
      {a73 + "א", a73 + "א\r\n"},
      {a74 + "א", a74 + "\r\n א\r\n"},
      {a73 + "אב", a73 + "א\r\n ב\r\n"},
      // Hebrew alone: 37 letters are 74 octets and the 38th does not fit.
      {times("א", 38), times("א", 37) + "\r\n א\r\n"},
      // A four-octet character is never cut either.
      {a72 + "😀", a72 + "\r\n 😀\r\n"},
      {"SUMMARY:" + times("ש", 33) + "a", "SUMMARY:" + times("ש", 33) + "a\r\n"},
      // A continuation line holds the space and 74 octets.
      {a75 + times("ב", 37), a75 + "\r\n " + times("ב", 37) + "\r\n"},
      {a75 + times("ב", 37) + "a", a75 + "\r\n " + times("ב", 37) + "\r\n a\r\n"},
      {a75 + "a" + times("ב", 37), a75 + "\r\n a" + times("ב", 36) + "\r\n ב\r\n"},
  };
  for (const auto& [line, folded] : cases) EXPECT_EQ(foldLine(line), folded) << line;
}

TEST(IcsFold, EveryLineIsFullAndUnfoldsToTheOriginal) {
  // Letters with points (two-octet marks), a three-octet sign and a four-octet character, after
  // prefixes that move every fold point across each kind of character.
  const std::string text = times("שָׁלוֹם ₪ עוֹלָם 😀, ", 12);
  for (int prefix = 0; prefix < 80; ++prefix) {
    const std::string line = "DESCRIPTION:" + std::string(prefix, 'x') + text;
    const std::string folded = foldLine(line);
    const auto lines = physicalLines(folded);
    std::string unfolded;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      EXPECT_LE(l.size(), 75u) << prefix;
      std::string content = l;
      if (i > 0) {
        ASSERT_EQ(l[0], ' ');
        content = l.substr(1);
        ASSERT_FALSE(content.empty());
        EXPECT_FALSE(continuation(content[0])) << "a character cut at line " << i;
      }
      // Folded no earlier than needed: the next character would not have fitted.
      if (i + 1 < lines.size()) {
        std::size_t next = 1;
        while (next + 1 < lines[i + 1].size() && continuation(lines[i + 1][next + 1])) ++next;
        EXPECT_GT(l.size() + next, 75u) << prefix << " line " << i;
      }
      unfolded += content;
    }
    EXPECT_EQ(unfolded, line);
  }
}

TEST(IcsText, Escaping) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"שורה\nשנייה", "שורה\\nשנייה"},
      {"a\r\nb\rc", "a\\nb\\nc"},
      {"\\n", "\\\\n"},  // a typed backslash and n stay two characters
      {"\\,", "\\\\\\,"},
      {"י\"ד באדר: שעה", "י\"ד באדר: שעה"},  // quotes and colons need nothing
      {"tab\tkept", "tab\tkept"},
      {std::string("a\x01\x1f\x7f") + "b", "ab"},
      {"\xFF\xD7", "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // not UTF-8
      {"\xE0\x80\x80z", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},  // overlong
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(icsText(text), escaped) << text;
}

TEST(IcsAlarm, TriggersRelativeToMidnightOfTheDay) {
  struct Case {
    std::int64_t days, hour;
    std::string trigger;
  };
  const std::vector<Case> cases{
      {0, 0, "PT0S"},   {0, 9, "PT9H"},   {0, 23, "PT23H"},     {1, 0, "-P1D"},
      {1, 9, "-PT15H"}, {1, 23, "-PT1H"}, {1, 18, "-PT6H"},     {2, 9, "-P1DT15H"},
      {7, 0, "-P7D"},   {30, 0, "-P30D"}, {30, 9, "-P29DT15H"}, {30, 23, "-P29DT1H"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(alarmTrigger(c.days, c.hour), c.trigger) << c.days << " days, hour " << c.hour;
  }
}

Person person(std::string id, std::string name, std::string kind, std::int64_t d, std::int64_t m,
              std::int64_t y, std::string note = "") {
  Person p;
  p.ID = std::move(id);
  p.Name = std::move(name);
  p.Kind = std::move(kind);
  p.Day = d;
  p.Month = m;
  p.Year = y;
  p.Note = std::move(note);
  return p;
}

const std::int64_t today = civilDay(2025, 12, 16);  // 26 Kislev 5786
// 10:00 local time in a zone two hours east of UTC.
const TimeValue stamp{(today - unixEpochDay) * 86400 + 8 * 3600, 2 * 3600};

const Event yahrzeit = eventOf(civilDay(2025, 12, 30), today,
                               person("00000000000000a1", "סבתא רחל", "yahrzeit", 10, 10, 5770,
                                      "נר נשמה, קדיש; ואחר כך\nארוחה"));
const Event birthday = eventOf(civilDay(2026, 3, 3), today,
                               person("00000000000000a3", "אורי", "birthday", 14, 12, 5773));

std::vector<std::string> triggers(const std::string& file) {
  std::vector<std::string> out;
  for (const std::string& l : contentLines(file))
    if (l.starts_with("TRIGGER:")) out.push_back(l.substr(8));
  return out;
}

TEST(IcsFile, OneEventInFull) {
  const std::vector<std::int64_t> days{7, 1, 0};
  const std::string file = buildIcs(std::vector{yahrzeit}, days, 9, stamp);
  EXPECT_EQ(file,
            "BEGIN:VCALENDAR\r\n"
            "VERSION:2.0\r\n"
            "PRODID:-//Ormelin//Korvalen//HE\r\n"
            "CALSCALE:GREGORIAN\r\n"
            "X-WR-CALNAME:תאריכים עבריים של המשפחה\r\n"
            "BEGIN:VEVENT\r\n"
            "UID:00000000000000a1-739615@korvalen\r\n"
            "DTSTAMP:20251216T080000Z\r\n"
            "DTSTART;VALUE=DATE:20251230\r\n"
            "DTEND;VALUE=DATE:20251231\r\n"
            "SUMMARY:סבתא רחל · יארצייט · 16 שנים\r\n"
            // Both folds fall where the next letter would pass octet 75.
            "DESCRIPTION:י' בטבת תשפ\"ו\\nנר נשמה\\, קדיש\\; ואחר כ\r\n"
            " ך\\nארוחה\\nהיום העברי מתחיל בשקיעה של הערב \r\n"
            " הקודם: יום שני בערב\\, 29.12\r\n"
            "CATEGORIES:יארצייט\r\n"
            "TRANSP:TRANSPARENT\r\n"
            "BEGIN:VALARM\r\n"
            "ACTION:DISPLAY\r\n"
            "DESCRIPTION:סבתא רחל · יארצייט · 16 שנים · בעוד 7 \r\n"
            " ימים\r\n"
            "TRIGGER:-P6DT15H\r\n"
            "END:VALARM\r\n"
            "BEGIN:VALARM\r\n"
            "ACTION:DISPLAY\r\n"
            "DESCRIPTION:סבתא רחל · יארצייט · 16 שנים · מחר\r\n"
            "TRIGGER:-PT15H\r\n"
            "END:VALARM\r\n"
            "BEGIN:VALARM\r\n"
            "ACTION:DISPLAY\r\n"
            "DESCRIPTION:סבתא רחל · יארצייט · 16 שנים · היום\r\n"
            "TRIGGER:PT9H\r\n"
            "END:VALARM\r\n"
            "BEGIN:VALARM\r\n"
            "ACTION:DISPLAY\r\n"
            "DESCRIPTION:הערב מדליקים נר נשמה · סבתא רחל\r\n"
            "TRIGGER:-PT6H\r\n"
            "END:VALARM\r\n"
            "END:VEVENT\r\n"
            "END:VCALENDAR\r\n");
  for (const std::string& l : physicalLines(file)) EXPECT_LE(l.size(), 75u) << l;
}

TEST(IcsFile, AlarmsPerThresholdAndTheCandle) {
  struct Case {
    std::vector<std::int64_t> days;
    std::int64_t hour;
    const Event* event;
    std::vector<std::string> triggers;
  };
  const std::vector<Case> cases{
      {{7, 1, 0}, 9, &birthday, {"-P6DT15H", "-PT15H", "PT9H"}},
      {{0, 1, 7}, 9, &yahrzeit, {"-P6DT15H", "-PT15H", "PT9H", "-PT6H"}},
      {{}, 9, &yahrzeit, {"-PT6H"}},
      {{}, 9, &birthday, {}},
      // The day before at 18:00 is the candle's own hour: one alarm, not two.
      {{1}, 18, &yahrzeit, {"-PT6H"}},
      {{0, 30, 30, 0}, 0, &birthday, {"-P30D", "PT0S"}},
      {{30, 14, 7, 3, 2, 1, 0},
       23,
       &yahrzeit,
       {"-P29DT1H", "-P13DT1H", "-P6DT1H", "-P2DT1H", "-P1DT1H", "-PT1H", "PT23H", "-PT6H"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(triggers(buildIcs(std::vector{*c.event}, c.days, c.hour, stamp)), c.triggers)
        << c.event->Kind << " at " << c.hour;
  }
}

TEST(IcsFile, EveryEventHasItsStampDatesAndUid) {
  Event newYearsEve = birthday;
  newYearsEve.RD = civilDay(2025, 12, 31);
  Event leapDay = yahrzeit;
  leapDay.ID = "00000000000000b2";
  leapDay.RD = civilDay(2028, 2, 29);
  const std::vector<Event> events{newYearsEve, leapDay};
  const std::vector<std::string> lines =
      contentLines(buildIcs(events, std::vector<std::int64_t>{1}, 9, stamp));
  std::vector<std::string> got;
  for (const std::string& l : lines) {
    for (const char* name : {"UID:", "DTSTAMP:", "DTSTART;", "DTEND;", "CATEGORIES:"})
      if (l.starts_with(name)) got.push_back(l);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "UID:00000000000000a3-739616@korvalen",
                     "DTSTAMP:20251216T080000Z",
                     "DTSTART;VALUE=DATE:20251231",
                     "DTEND;VALUE=DATE:20260101",
                     "CATEGORIES:יום הולדת עברי",
                     "UID:00000000000000b2-740406@korvalen",
                     "DTSTAMP:20251216T080000Z",
                     "DTSTART;VALUE=DATE:20280229",
                     "DTEND;VALUE=DATE:20280301",
                     "CATEGORIES:יארצייט",
                 }));
  EXPECT_EQ(eventUID(leapDay), "00000000000000b2-740406@korvalen");
  // A note-less event has no empty line in its description.
  EXPECT_NE(std::ranges::find(lines,
                              "DESCRIPTION:י\"ד באדר תשפ\"ו\\nהיום העברי מתחיל בשקיעה של "
                              "הערב הקודם: יום שני בערב\\, 2.3"),
            lines.end());
}

TEST(IcsFile, NoEventsGiveAnEmptyCalendar) {
  EXPECT_EQ(contentLines(buildIcs({}, std::vector<std::int64_t>{7}, 9, stamp)),
            (std::vector<std::string>{"BEGIN:VCALENDAR", "VERSION:2.0",
                                      "PRODID:-//Ormelin//Korvalen//HE", "CALSCALE:GREGORIAN",
                                      "X-WR-CALNAME:תאריכים עבריים של המשפחה", "END:VCALENDAR"}));
}

TEST(IcsFile, TheLargestRecordStaysSmall) {
  // The longest name and note the records allow, in four-octet characters and commas, under
  // every threshold: one event stays within 8 KiB, so a file stays within 8 KiB for each person
  // and year it holds.
  const std::string longName = times("😀,", 40);
  const std::string longNote = times("😀,", 150);
  const Event e = eventOf(
      civilDay(2025, 12, 30), today,
      person("0123456789abcdef0123456789abcdef", longName, "yahrzeit", 10, 10, 5770, longNote));
  const std::vector<std::int64_t> all{30, 14, 7, 3, 2, 1, 0};
  const std::size_t empty = buildIcs({}, all, 23, stamp).size();
  const std::size_t one = buildIcs(std::vector{e}, all, 23, stamp).size() - empty;
  EXPECT_LE(one, 8192u);
  EXPECT_EQ(buildIcs(std::vector{e, e, e}, all, 23, stamp).size() - empty, 3 * one);
}

}  // namespace
}  // namespace korvalen
