/*
 * Delivers reminders: showNotice opens the alert page in an app window and waits for the page to
 * report itself through alertOpened, which puts a signal into the SignalQueue. When no signal
 * comes within pageWait, the window cannot open, or the events equal the last window's, the
 * noticeText text goes to a message box. The queue is drained at each notice's start so an earlier
 * window's signal cannot end the wait. sampleEvent makes a test event for tomorrow.
 */
#include "events/notices.hpp"

#include <algorithm>

#include "calendar/arithmetic.hpp"
#include "events/events.hpp"
#include "platform/apps.hpp"

namespace korvalen {

void SignalQueue::put() {
  {
    std::lock_guard lock(mu_);
    // A full queue drops the signal; one signal is enough to end a wait.
    if (count_ >= capacity_) return;
    ++count_;
  }
  cv_.notify_one();
}

void SignalQueue::drain() {
  std::lock_guard lock(mu_);
  count_ = 0;
}

bool SignalQueue::waitFor(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  // The predicate guards against spurious wakeups; false means the limit passed with count_ still
  // zero.
  if (!cv_.wait_for(lock, limit, [&] { return count_ > 0; })) return false;
  --count_;
  return true;
}

int noticeHeight(std::size_t n) {
  // 150 pixels per event over a base of 330, capped at 860: 3 events give 780, 4 or more the cap.
  const auto h = 150 * static_cast<std::int64_t>(n) + 330;
  return static_cast<int>(std::min<std::int64_t>(h, 860));
}

std::string noticeText(const std::vector<Event>& events, bool test) {
  std::string s;
  if (test) s += "בדיקה: כך תיראה תזכורת.\n\n";
  for (const auto& e : events) {
    if (!e.Notice.empty()) {
      s += e.Notice + "\n\n";
      continue;
    }
    std::string when;
    if (!e.When.empty()) {
      when = e.When;
    } else if (e.DaysLeft == 0) {
      when = "היום";
    } else if (e.DaysLeft == 1) {
      when = "מחר";
    } else {
      when = "בעוד " + std::to_string(e.DaysLeft) + " ימים";
    }
    s += e.Name + "\n";
    s += e.What + "\n";
    s += when + ": " + e.Heb + " (" + e.Greg + ")\n";
    if (!e.Candle.empty()) {
      s += e.Candle + "\n\n";
    } else {
      // Without a candle text, a date due today began last night; otherwise its eve is named.
      s += (e.DaysLeft == 0 ? std::string("התחיל אתמול בערב") : "מתחיל ב" + e.Eve) + "\n\n";
    }
  }
  // Trim white space at both ends (the last two line breaks among it).
  const auto first = s.find_first_not_of(" \t\n\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\n\r");
  return s.substr(first, last - first + 1);
}

void Notices::showNotice(const std::vector<Event>& events, bool test) {
  queue_.drain();
  bool repeat = false;
  if (!test) {
    std::lock_guard lock(mu_);
    // Test notices are never compared or remembered, so each test opens a window.
    repeat = !lastWindow_.empty() && lastWindow_ == events;
  }
  if (!repeat) {
    std::string url = "http://" + host_ + "/alert";
    if (test) url += "?t=1";
    if (shell::openApp(platform_, url, 520, noticeHeight(events.size()), false)) {
      if (!test) {
        std::lock_guard lock(mu_);
        lastWindow_ = events;
      }
      if (queue_.waitFor(pageWait_)) return;
    }
  }
  platform_.messageBox(noticeText(events, test));
}

Event sampleEvent(std::int64_t today) {
  // Tomorrow's Hebrew date, stored ten years earlier, so the event has n = 10 and DaysLeft = 1.
  const HDate h = toHebrew(today + 1);
  const Person sample{.ID = "test0000",
                      .Name = "דוגמה: סבא יוסף כהן ז\"ל",
                      .Kind = "yahrzeit",
                      .Day = h.day,
                      .Month = h.month,
                      .Year = h.year - 10};
  return eventOf(today + 1, today, sample);
}

}  // namespace korvalen
