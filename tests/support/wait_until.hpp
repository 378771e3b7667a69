#pragma once
// Waiting for work that other threads finish (detached tasks, the delayed exit) without sleeping
// a fixed time: polls the condition until it holds or a generous limit has passed.
#include <chrono>
#include <thread>

namespace korvalen::testing {

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace korvalen::testing
