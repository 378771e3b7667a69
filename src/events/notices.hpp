#pragma once
// Notice delivery: a small reminder window (the alert page in an app window) that must ask for
// its events within 15 s, else a plain message box with the same text.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/address.hpp"
#include "core/event.hpp"
#include "platform/platform.hpp"

namespace korvalen {

// A queue of signals without data with room for 4: filled by the alert page's call, awaited by
// the notice delivery.
class SignalQueue {
 public:
  explicit SignalQueue(int capacity = 4) : capacity_(capacity) {}
  void put();                                     // without waiting; dropped when full
  void drain();                                   // takes everything out without waiting
  bool waitFor(std::chrono::milliseconds limit);  // true when a signal came

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
  int capacity_;
};

// The message-box text of a notice.
std::string noticeText(const std::vector<Event>& events, bool test);

// Height of the reminder window for n events.
int noticeHeight(std::size_t n);

class Notices {
 public:
  explicit Notices(const shell::Platform& platform,
                   std::chrono::milliseconds pageWait = std::chrono::seconds(15),
                   std::string host = std::string(expectedHost))
      : platform_(platform), pageWait_(pageWait), host_(std::move(host)) {}

  // Delivers a notice; returns when the page asked for its events or the box was closed.
  void showNotice(const std::vector<Event>& events, bool test);
  // The alert page's call: its window has opened.
  void alertOpened() { queue_.put(); }

 private:
  const shell::Platform& platform_;
  std::chrono::milliseconds pageWait_;
  std::string host_;  // where this copy's service answers
  SignalQueue queue_;
  std::mutex mu_;
  // The events of the last real notice whose window was started; the same notice again (a failed
  // save brings it back every minute) goes to a message box instead of piling up windows.
  std::vector<Event> lastWindow_;
};

// The invented record of a sample notice when no date is near.
Event sampleEvent(std::int64_t today);

}  // namespace korvalen
