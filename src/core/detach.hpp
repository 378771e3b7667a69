#pragma once
// Background tasks that never take the process down: a task's exception ends the task alone,
// and when no thread can be had (a limit on threads or memory) the caller is told, not thrown at.
#include <functional>
#include <thread>

namespace korvalen {

// Runs work on a detached thread of its own; false when no thread could be started.
inline bool detach(std::function<void()> work) noexcept {
  try {
    std::thread([work = std::move(work)] {
      try {
        work();
      } catch (...) {
      }
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace korvalen
