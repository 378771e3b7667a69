#include "print/ics.hpp"

#include <functional>
#include <set>

#include "calendar/arithmetic.hpp"
#include "calendar/kinds.hpp"
#include "core/utf8.hpp"

namespace korvalen {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::size_t lineOctets = 75;

// n in decimal, with leading zeros to `width` digits (n is never negative here).
std::string padded(std::int64_t n, std::size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// A DATE value: yyyymmdd of day number rd.
std::string dateValue(std::int64_t rd) {
  const CivilDate c = civilDate(rd);
  return padded(c.year, 4) + padded(c.month, 2) + padded(c.day, 2);
}

// A DATE-TIME in UTC: yyyymmddThhmmssZ.
std::string utcValue(const TimeValue& t) {
  const std::int64_t day = TimeValue::floorDiv(t.unix, 86400);
  const std::int64_t second = t.unix - day * 86400;
  return dateValue(day + unixEpochDay) + "T" + padded(second / 3600, 2) +
         padded(second / 60 % 60, 2) + padded(second % 60, 2) + "Z";
}

// When the alarm rings, counted from the day it reminds of.
std::string ahead(std::int64_t days) {
  if (days == 0) return "היום";
  if (days == 1) return "מחר";
  if (days == 2) return "בעוד יומיים";
  return "בעוד " + std::to_string(days) + " ימים";
}

class Writer {
 public:
  void line(std::string_view name, std::string_view value) {
    std::string l(name);
    l += ':';
    l += value;
    out_ += foldLine(l);
  }
  void alarm(std::string_view trigger, std::string_view description) {
    line("BEGIN", "VALARM");
    line("ACTION", "DISPLAY");
    line("DESCRIPTION", icsText(description));
    line("TRIGGER", trigger);
    line("END", "VALARM");
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace

std::string icsText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char ch = text[i];
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case ';':
        out += "\\;";
        break;
      case ',':
        out += "\\,";
        break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\n";
        break;
      case '\n':
        out += "\\n";
        break;
      default: {
        const auto c = static_cast<unsigned char>(ch);
        // A tab may stand in a text; no other control character may.
        if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
          out.push_back(ch);
        } else if (c >= 0x80) {
          const std::size_t n = utf8Length(text, i);
          if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
          } else {
            out.append(text.substr(i, n));
            i += n;
            continue;
          }
        }
      }
    }
    ++i;
  }
  return out;
}

std::string foldLine(std::string_view line) {
  std::string out;
  out.reserve(line.size() + line.size() / 32 + 4);
  std::size_t room = lineOctets;  // octets left on the physical line being written
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    if (n > room) {
      out += crlf;
      out += ' ';
      room = lineOctets - 1;
    }
    out.append(line.substr(i, n));
    room -= n;
    i += n;
  }
  out += crlf;
  return out;
}

std::string alarmTrigger(std::int64_t days, std::int64_t hour) {
  if (days == 0) return hour == 0 ? "PT0S" : "PT" + std::to_string(hour) + "H";
  if (hour == 0) return "-P" + std::to_string(days) + "D";
  // `hour` o'clock on the day `days` before lies 24 − hour hours before midnight of the next day.
  const std::string hours = "T" + std::to_string(24 - hour) + "H";
  return days == 1 ? "-P" + hours : "-P" + std::to_string(days - 1) + "D" + hours;
}

std::string minuteTrigger(std::int64_t minutes) {
  if (minutes == 0) return "PT0S";
  const std::int64_t m = minutes < 0 ? -minutes : minutes;
  std::string t = minutes < 0 ? "-PT" : "PT";
  if (m >= 60) t += std::to_string(m / 60) + "H";
  if (m % 60) t += std::to_string(m % 60) + "M";
  return t;
}

std::string eventUID(const Event& e) {
  return e.ID + "-" + std::to_string(e.RD) + "@korvalen";
}

std::string buildIcs(std::span<const Event> events, std::span<const std::int64_t> days,
                     std::int64_t hour, const TimeValue& stamp) {
  // The earliest reminder first, each threshold once.
  const std::set<std::int64_t, std::greater<>> thresholds(days.begin(), days.end());
  const std::string dtstamp = utcValue(stamp);

  Writer w;
  w.line("BEGIN", "VCALENDAR");
  w.line("VERSION", "2.0");
  w.line("PRODID", "-//Ormelin//Korvalen//HE");
  w.line("CALSCALE", "GREGORIAN");
  w.line("X-WR-CALNAME", icsText(icsCalendarName));
  for (const Event& e : events) {
    const std::string summary = e.Name + " · " + e.What;
    std::string description = e.Heb + "\n";
    if (!e.Note.empty()) description += e.Note + "\n";
    description += "היום העברי מתחיל בשקיעה של הערב הקודם: " + e.Eve;
    if (!e.Candle.empty()) description += "\n" + e.Candle;

    w.line("BEGIN", "VEVENT");
    w.line("UID", icsText(eventUID(e)));
    w.line("DTSTAMP", dtstamp);
    w.line("DTSTART;VALUE=DATE", dateValue(e.RD));
    w.line("DTEND;VALUE=DATE", dateValue(e.RD + 1));
    w.line("SUMMARY", icsText(summary));
    w.line("DESCRIPTION", icsText(description));
    if (const std::string_view label =
            e.Kind == yizkorKind.code ? yizkorKind.label : kindLabel(e.Kind);
        !label.empty())
      w.line("CATEGORIES", icsText(label));
    // A remembered day does not make its owner busy.
    w.line("TRANSP", "TRANSPARENT");
    bool candle = e.Kind == "yahrzeit";
    // With a place, the candle's moment is 30 minutes before the eve's sunset; else 18:00.
    const std::string candleAt = e.CandleMinute >= 0 ? minuteTrigger(e.CandleMinute - 1440)
                                                      : std::string(candleTrigger);
    for (const std::int64_t d : thresholds) {
      const std::string trigger = alarmTrigger(d, hour);
      // A reminder at the candle's moment already is the candle's alarm.
      if (trigger == candleAt) candle = false;
      w.alarm(trigger, summary + " · " + ahead(d));
    }
    if (candle) w.alarm(candleAt, "הערב מדליקים נר נשמה · " + e.Name);
    w.line("END", "VEVENT");
  }
  w.line("END", "VCALENDAR");
  return w.take();
}

}  // namespace korvalen
