#include "core/engine.hpp"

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
  std::lock_guard lock(mu_);
  // The private copy: new storage for the people and the marks; an empty list becomes absent.
  Settings c;
  c.Accepted = s_->Accepted;
  c.Days = s_->Days;
  c.Hour = s_->Hour;
  if (s_->People && !s_->People->empty()) c.People = *s_->People;
  c.Notified = s_->Notified;
  c.Place = s_->Place;
  c.KeepShabbat = s_->KeepShabbat;
  try {
    if (auto st = change(c); !st) return st;
  } catch (...) {
    return std::unexpected(invalidData());  // a failing callback leaves no trace
  }
  if (auto st = save_(c); !st) return st;
  s_ = std::make_shared<const Settings>(std::move(c));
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

}  // namespace korvalen
