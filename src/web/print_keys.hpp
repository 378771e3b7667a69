#pragma once
// One-time keys for the print page. The PDF maker's browser is given one of these on its command
// line instead of the session token: any account of the computer can read a command line, and
// such a key opens one print page, once, for a few seconds.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "platform/platform.hpp"

namespace korvalen::web {

class PrintKeys {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit PrintKeys(
      Clock clock = [] { return std::chrono::steady_clock::now(); },
      std::chrono::milliseconds life = std::chrono::seconds(15));

  // A fresh key of 48 hexadecimal characters; an error when no random bytes could be had.
  Result<std::string> issue(const shell::Platform& p);
  // True once for a key issued no longer than its life ago; a key is spent by its first use.
  bool take(std::string_view key);

 private:
  static constexpr std::size_t kept = 8;  // exports run one at a time; a few spare
  struct Key {
    std::string text;
    std::chrono::steady_clock::time_point made;
  };
  Clock clock_;
  std::chrono::milliseconds life_;
  std::mutex mu_;
  std::deque<Key> keys_;
};

}  // namespace korvalen::web
