#include "web/state.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "calendar/arithmetic.hpp"
#include "calendar/check.hpp"
#include "calendar/kinds.hpp"
#include "calendar/mitzvah.hpp"
#include "calendar/places.hpp"
#include "calendar/texts.hpp"
#include "core/json.hpp"
#include "core/json_writer.hpp"
#include "events/evening.hpp"
#include "events/events.hpp"
#include "print/output_names.hpp"

namespace korvalen::web {
namespace {

// The longest window of the state: each person's next event.
constexpr std::int64_t nextSpan = 400;
constexpr std::int64_t soonSpan = 61;
constexpr std::int64_t noDay = std::numeric_limits<std::int64_t>::min();

// The members of an event that depend on its day alone, written once per day of the window:
// 2,000 people share a few hundred days.
class DayMembers {
 public:
  explicit DayMembers(std::int64_t from) : from_(from), days_(nextSpan) {}

  struct Day {
    std::int64_t year = 0;  // the Hebrew year, for the event's count of years
    std::int64_t month = 0, day = 0;
    std::string json;    // from "heb" to "eve", each member after its comma
    std::string candle;  // a yahrzeit's candle text as a JSON string; empty without a place
    bool noted = false;  // the notes below were made
    std::string yahrzeitNote, otherNote;  // dayNote of the day for a yahrzeit and for other kinds
  };

  // The day with its notes, for the family's schedule.
  const Day& noted(std::int64_t rd, const Family& family) {
    at(rd);
    Day& d = days_.at(static_cast<std::size_t>(rd - from_));
    if (!d.noted) {
      // Most days are no festival, no Shabbat and follow no day of rest: told from the date at hand
      // without converting the day again.
      const Schedule s = family.schedule;
      const bool plain = weekday(rd) != 6 && weekday(rd - 1) != 6 &&
                         festivalOf(d.month, d.day, s) == Festival::none && d.day > 1 &&
                         !isRestFestival(festivalOf(d.month, d.day - 1, s));
      if (!plain) {
        d.yahrzeitNote = dayNote(rd, "yahrzeit", family);
        d.otherNote = dayNote(rd, "other", family);
      }
      // Written once per day: every yahrzeit of that day shares it.
      if (family.evening.place) {
        const std::string candle = plain ? candleText(family.evening, rd)
                                         : yahrzeitCandle(rd, family).value_or(Candle{}).text;
        if (!candle.empty()) appendJsonString(d.candle, candle);
      }
      d.noted = true;
    }
    return d;
  }

  const Day& at(std::int64_t rd) {
    Day& d = days_.at(static_cast<std::size_t>(rd - from_));
    if (d.json.empty()) {
      const DayTexts t = dayTexts(rd);
      d.year = t.date.year;
      d.month = t.date.month;
      d.day = t.date.day;
      JsonWriter w(d.json, 400);
      w.beginObject();  // opened only to place the commas; cut off below
      w.key("heb").string(t.Heb);
      w.key("hebShort").string(t.HebShort);
      w.key("month").string(t.Month);
      w.key("greg").string(t.Greg);
      w.key("weekday").string(t.Weekday);
      w.key("eve").string(t.Eve);
      w.finish();
      d.json.front() = ',';
    }
    return d;
  }

 private:
  std::int64_t from_;
  std::vector<Day> days_;
};

// The event of p on rd, as toJson(eventOf(rd, today, p, family)) writes it.
void writeEvent(JsonWriter& w, std::int64_t rd, std::int64_t today, const Person& p,
                DayMembers& days, const Family& family) {
  const DayMembers::Day& day = days.noted(rd, family);
  const std::int64_t n = day.year - p.Year;
  w.beginObject();
  // "candle" sorts before "id": yahrzeits alone, and only with a place.
  if (!day.candle.empty() && p.Kind == "yahrzeit") w.key("candle").value(day.candle);
  w.key("id").string(p.ID);
  w.key("name").string(p.Name);
  w.key("kind").string(p.Kind);
  // The day's note is the same for every kind but a yahrzeit; a coming of age adds its Shabbat.
  std::string what = describe(n, p);
  if (n == mitzvahAge(p.Girl) && kindCode(p.Kind) == KindCode::birthday)
    what += " · " + mitzvahShabbatText(rd, p.Girl, family.schedule);
  // With a place, a yahrzeit's Shabbat or festival is told by its candle text, with the time.
  const bool yahrzeit = kindCode(p.Kind) == KindCode::yahrzeit;
  const std::string& note = yahrzeit ? day.yahrzeitNote : day.otherNote;
  if (!note.empty() && !(yahrzeit && family.evening.place)) what += " · " + note;
  w.key("what").string(what);
  w.key("note").string(p.Note);
  w.key("rd").integer(rd);
  w.members(day.json);
  w.key("daysLeft").integer(rd - today);
  w.key("years").integer(n);
  w.endObject();
}

// A made event, as toJson(e) writes it.
void writeEvent(JsonWriter& w, const Event& e) {
  w.beginObject();
  w.key("id").string(e.ID);
  w.key("name").string(e.Name);
  w.key("kind").string(e.Kind);
  w.key("what").string(e.What);
  w.key("note").string(e.Note);
  w.key("rd").integer(e.RD);
  w.key("heb").string(e.Heb);
  w.key("hebShort").string(e.HebShort);
  w.key("month").string(e.Month);
  w.key("greg").string(e.Greg);
  w.key("weekday").string(e.Weekday);
  w.key("eve").string(e.Eve);
  w.key("daysLeft").integer(e.DaysLeft);
  w.key("years").integer(e.Years);
  w.endObject();
}

// Room for the written state, so that it is mostly written into one allocation: a person's view
// with its next event and an event of "upcoming" take about 450 and 400 bytes besides the stored
// texts, which a view holds twice (in the record and in its event).
std::size_t estimate(std::span<const Person> people, std::span<const Occurrence> soon,
                     const StateInputs& in) {
  const auto texts = [](const Person& p) {
    return p.ID.size() + p.Name.size() + p.Kind.size() + p.Note.size();
  };
  std::size_t n = 1024 + 2 * in.folder.size() + (in.notice ? 4 * in.notice->size() : 0);
  // A yahrzeit's event may carry its candle text too (with a place): some 80 bytes.
  for (const Person& p : people)
    n += 500 + 2 * texts(p) + p.Greg.size() + p.Adar.size() + (p.Kind == "yahrzeit" ? 80 : 0);
  for (const Occurrence& o : soon) n += 450 + texts(people[o.person]);
  return n;
}

}  // namespace

StateInputs stateInputs(const Engine& engine, const shell::Platform& platform) {
  StateInputs in;
  const TimeValue now = engine.now();
  in.today = now.localDay();
  in.zone = engine.zone();
  in.offset = now.offset;
  if (const auto s = engine.settings(); s->Place)
    in.afterSunset = afterSunset(eveningOf(*s, in.zone), now.unix);
  in.autostart = platform.autostartOn();
  in.folder = pathText(outputDir(platform));
  if (auto notice = engine.notice(); !notice.empty()) {
    in.notice = std::move(notice);
    in.noticeFiles = engine.noticeFiles();
  }
  return in;
}

std::string stateBytes(const Settings& s, const StateInputs& in,
                       const std::optional<ImportCounts>& counts) {
  const auto people = peopleOf(s);
  const std::int64_t today = in.today;
  const HDate h = toHebrew(today);
  // Every occurrence of the longer window, in list order. A person's next event is its first
  // one there (the first event of its own list), and the shorter window is the front of it (a
  // stable order keeps the same order in any part of the list).
  const std::vector<Occurrence> all = occurrences(people, today, nextSpan);
  std::vector<std::int64_t> next(people.size(), noDay);
  for (const Occurrence& o : all)
    if (next[o.person] == noDay) next[o.person] = o.rd;
  const auto soon = std::span(all).first(static_cast<std::size_t>(
      std::ranges::find_if(all, [&](const Occurrence& o) { return o.rd >= today + soonSpan; }) -
      all.begin()));
  const Family family = familyOf(s, in.zone);
  const Evening& evening = family.evening;
  DayMembers days(today);
  // The Yizkor events of the shorter window, written among the people's in the order of sortEvents.
  const std::vector<Event> yizkor = yizkorEvents(people, today, soonSpan, today, family);

  std::string out;
  JsonWriter w(out, estimate(people, soon, in));
  w.beginObject();  // keys in lexical order
  w.key("accepted").boolean(s.Accepted);
  if (counts) w.key("added").integer(counts->added);
  w.key("afterSunset").boolean(in.afterSunset);
  w.key("autostart").boolean(in.autostart);
  w.key("candles").boolean(s.Candles.value_or(true));
  w.key("days").beginArray();
  if (s.Days)
    for (auto d : *s.Days) w.integer(d);
  w.endArray();
  if (counts) w.key("existing").integer(counts->existing);
  w.key("folder").string(in.folder);
  w.key("hour").integer(s.Hour);
  w.key("keepShabbat").boolean(s.KeepShabbat);
  if (in.notice) w.key("notice").string(*in.notice);
  if (in.notice && in.noticeFiles) {
    w.key("noticeFiles").beginArray();
    for (const std::string& f : *in.noticeFiles) w.string(f);
    w.endArray();
  }

  // Each person as the page sees it: the record's own keys, its Hebrew date and its next event.
  w.key("people").beginArray();
  for (const Person& p : people) {
    w.beginObject();
    writeMembers(w, p);
    if (!inStoredRange(p)) {
      // Kept as stored and never computed; the list offers it for correcting.
      w.key("heb").string("התאריך לא תקין");
      w.key("next").null();
      w.key("needsFix").boolean(true);
      w.endObject();
      continue;
    }
    w.key("heb").string(HDate{p.Year, p.Month, p.Day}.String());
    w.key("next");
    if (const std::int64_t rd = next[static_cast<std::size_t>(&p - people.data())]; rd != noDay) {
      writeEvent(w, rd, today, p, days, family);
    } else {
      w.null();
    }
    w.endObject();
  }
  w.endArray();

  // The family's place (an unknown code shows as none) and the places to choose from.
  w.key("place");
  if (evening.place) {
    w.beginObject();
    w.key("code").string(evening.place->code);
    w.key("lat").number(evening.place->latitude);
    w.key("lon").number(evening.place->longitude);
    w.key("name").string(evening.place->name);
    w.endObject();
  } else {
    w.null();
  }
  w.key("places").beginArray();
  for (const Place& p : places()) {
    w.beginObject().key("code").string(p.code).key("name").string(p.name).endObject();
  }
  w.endArray();

  if (counts) {
    w.key("skipped").integer(counts->skipped);
    if (!counts->skippedList.empty()) {
      w.key("skippedList").beginArray();
      for (const auto& [name, why] : counts->skippedList)
        w.beginObject().key("name").string(name).key("why").string(why).endObject();
      w.endArray();
    }
  }

  w.key("today").beginObject();
  // With a place, the Hebrew date turns at sunset.
  if (in.afterSunset) w.key("evening").string("מהשקיעה: " + toHebrew(today + 1).String());
  w.key("greg").string(gregorian(today));
  w.key("heb").string(h.String());
  w.key("weekday").string(weekdayName(today));
  w.key("year").integer(h.year);
  w.endObject();

  w.key("upcoming").beginArray();
  auto y = yizkor.begin();
  for (const Occurrence& o : soon) {
    for (;
         y != yizkor.end() && (y->RD < o.rd || (y->RD == o.rd && y->Name < people[o.person].Name));
         ++y)
      writeEvent(w, *y);
    writeEvent(w, o.rd, today, people[o.person], days, family);
  }
  for (; y != yizkor.end(); ++y) writeEvent(w, *y);
  w.endArray();

  w.key("years").beginArray();
  for (std::int64_t y : {h.year, h.year + 1}) {
    w.beginObject().key("name").string(gematria(y)).key("y").integer(y).endObject();
  }
  w.endArray();
  w.endObject();
  w.raw("\n");
  w.finish();
  return out;
}

}  // namespace korvalen::web
