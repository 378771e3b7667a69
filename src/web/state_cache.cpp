#include "web/state_cache.hpp"

namespace korvalen::web {

StateCache::Bytes StateCache::find(const Engine::Snapshot& settings, const StateInputs& in) const {
  std::lock_guard lock(mu_);
  if (bytes_ && settings_ == settings && inputs_ == in) return bytes_;
  return nullptr;
}

StateCache::Bytes StateCache::get(const Engine::Snapshot& settings, const StateInputs& in) {
  if (auto hit = find(settings, in)) return hit;
  std::lock_guard building(build_);
  // The build this caller waited for may have made the very bytes it needs.
  if (auto hit = find(settings, in)) return hit;
  auto bytes = std::make_shared<const std::string>(stateBytes(*settings, in));
  std::lock_guard lock(mu_);
  settings_ = settings;
  inputs_ = in;
  bytes_ = bytes;
  ++builds_;
  return bytes;
}

std::size_t StateCache::builds() const {
  std::lock_guard lock(mu_);
  return builds_;
}

StateCache::Bytes currentStateBytes(StateCache& cache, const Engine& engine,
                                    const shell::Platform& platform) {
  const auto snapshot = engine.settings();
  return cache.get(snapshot, stateInputs(engine, platform));
}

}  // namespace korvalen::web
