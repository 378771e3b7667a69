#pragma once
// The engine: sole owner of the committed settings in memory, behind one lock.
// Readers take a snapshot (an immutable record that stays valid without the lock); writers run an
// update transaction: a private copy, the caller's change, a save of the whole file, and only
// then the commit. The lock is not re-entrant: a callback never calls back into the engine.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/error.hpp"
#include "core/records.hpp"
#include "events/event.hpp"

namespace korvalen {

class Engine {
 public:
  using Snapshot = std::shared_ptr<const Settings>;
  using Clock = std::function<TimeValue()>;
  using Notify = std::function<void(const std::vector<Event>&, bool test)>;
  using Save = std::function<Status(const Settings&)>;

  Engine(Settings s, Clock clock, Notify notify, Save save);

  TimeValue now() const { return clock_(); }
  // Day number of the local civil date the clock shows.
  std::int64_t today() const { return now().localDay(); }

  // The committed record; it never changes, later updates commit a new one.
  Snapshot settings() const;

  // Runs change on a private copy under the lock, saves it, and commits it only when the save
  // succeeded. The callback's error or the save's error comes back unchanged.
  Status update(const std::function<Status(Settings&)>& change);

  // The events of the latest notice (absent before the first one).
  std::optional<std::vector<Event>> pending() const;
  void setPending(std::vector<Event> events);

  void notify(const std::vector<Event>& events, bool test) const { notify_(events, test); }

  // What the user is told about the settings file found at start (empty: nothing to tell). Set
  // by start-up and shown for the whole run: every main window shows it once as it opens.
  void setNotice(std::string text);
  std::string notice() const;
  // When the notice is about the dates file: the paths of the kept copies it names (possibly
  // none), so that the page can show them whole and offer its next steps. Absent otherwise.
  void setNoticeFiles(std::optional<std::vector<std::string>> files);
  std::optional<std::vector<std::string>> noticeFiles() const;

 private:
  mutable std::mutex mu_;
  Snapshot s_;
  std::optional<std::vector<Event>> pending_;
  std::string notice_;
  std::optional<std::vector<std::string>> noticeFiles_;
  Clock clock_;
  Notify notify_;
  Save save_;
};

}  // namespace korvalen
