#include "web/print_keys.hpp"

#include "web/handler.hpp"

namespace korvalen::web {

PrintKeys::PrintKeys(Clock clock, std::chrono::milliseconds life)
    : clock_(std::move(clock)), life_(life) {}

Result<std::string> PrintKeys::issue(const shell::Platform& p) {
  auto key = newToken(p);
  if (!key) return key;
  std::lock_guard lock(mu_);
  if (keys_.size() >= kept) keys_.pop_front();
  keys_.push_back({*key, clock_()});
  return key;
}

bool PrintKeys::take(std::string_view key) {
  std::lock_guard lock(mu_);
  const auto now = clock_();
  bool found = false;
  for (auto it = keys_.begin(); it != keys_.end();) {
    const bool match = constantTimeEqual(key, it->text);
    const bool expired = now - it->made > life_;
    if (match && !expired) found = true;
    if (match || expired) {
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

}  // namespace korvalen::web
