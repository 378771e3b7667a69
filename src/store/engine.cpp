#include "store/engine.hpp"

namespace korvalen {

Engine::Engine(Settings s, Clock clock, Notify notify, Save save)
    : s_(std::make_shared<const Settings>(std::move(s))),
      clock_(std::move(clock)),
      notify_(std::move(notify)),
      save_(std::move(save)) {}

Engine::Snapshot Engine::settings() const {
  std::lock_guard lock(mu_);
  return s_;
}

Status Engine::update(const std::function<Status(Settings&)>& change) {
  std::lock_guard transaction(transaction_);
  // The private copy is the whole record (new storage for the people and the marks), so a field
  // the change does not touch is saved as it was; an empty list becomes absent.
  Settings c = *settings();
  if (c.People && c.People->empty()) c.People.reset();
  try {
    if (auto st = change(c); !st) return st;
  } catch (...) {
    return std::unexpected(invalidData());  // a failing callback leaves no trace
  }
  if (auto st = save_(c); !st) return st;
  auto committed = std::make_shared<const Settings>(std::move(c));
  std::lock_guard lock(mu_);
  s_ = std::move(committed);
  return {};
}

std::optional<std::vector<Event>> Engine::pending() const {
  std::lock_guard lock(mu_);
  return pending_;
}

void Engine::setPending(std::vector<Event> events) {
  std::lock_guard lock(mu_);
  pending_ = std::move(events);
}

void Engine::setNotice(std::string text) {
  std::lock_guard lock(mu_);
  notice_ = std::move(text);
}

std::string Engine::notice() const {
  std::lock_guard lock(mu_);
  return notice_;
}

void Engine::setNoticeFiles(std::optional<std::vector<std::string>> files) {
  std::lock_guard lock(mu_);
  noticeFiles_ = std::move(files);
}

std::optional<std::vector<std::string>> Engine::noticeFiles() const {
  std::lock_guard lock(mu_);
  return noticeFiles_;
}

}  // namespace korvalen
