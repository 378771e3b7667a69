#pragma once
// The engine: sole owner of the committed settings in memory.
// Readers take a snapshot (an immutable record that stays valid without any lock); writers run an
// update transaction, one at a time: a private copy, the caller's change, a save of the whole
// file, and only then the commit. The transaction's lock is held through the save, but readers
// never take it: they take the committed record under a short lock of its own, so a read never
// waits for the disk. The locks are not re-entrant: a callback never calls back into update.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/error.hpp"
#include "core/records.hpp"
#include "core/event.hpp"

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
  // The computer's zone, for the times of day shown (sunset). Set once before the engine is
  // shared; without it, every moment gets the offset the clock has now.
  void setZone(ZoneOffset zone) { zone_ = std::move(zone); }
  ZoneOffset zone() const {
    if (zone_) return zone_;
    return [clock = clock_](std::int64_t) { return clock().offset; };
  }

  // The committed record; it never changes, later updates commit a new one.
  Snapshot settings() const;

  // Runs change on a private copy of the whole record, saves it, and commits it only when the
  // save succeeded. The callback's error or the save's error comes back unchanged.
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
  std::mutex transaction_;  // held through a whole update, save included
  mutable std::mutex mu_;   // guards the fields below, held only to read or swap them
  Snapshot s_;
  std::optional<std::vector<Event>> pending_;
  std::string notice_;
  std::optional<std::vector<std::string>> noticeFiles_;
  Clock clock_;
  ZoneOffset zone_;
  Notify notify_;
  Save save_;
};

}  // namespace korvalen
