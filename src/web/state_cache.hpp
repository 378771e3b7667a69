#pragma once
// The state's bytes, kept for the committed settings record and the inputs they were made from.
// The engine commits a new record for every change, so a record's address names its content for
// as long as the cache holds it; the inputs (today, the autostart entry, the folder) are read for
// every reply and compared. A reply is thus exactly what a fresh build would give, and the build
// runs once after each commit or change of the inputs, not once per request.
#include <memory>
#include <mutex>
#include <string>

#include "store/engine.hpp"
#include "platform/platform.hpp"
#include "web/state.hpp"

namespace korvalen::web {

class StateCache {
 public:
  using Bytes = std::shared_ptr<const std::string>;

  // The bytes of this record and these inputs. At most one build runs at a time: a caller that
  // finds one running waits for it and takes its bytes when they are the ones it needs.
  Bytes get(const Engine::Snapshot& settings, const StateInputs& in);

  // How many builds ran (for tests of the sharing).
  std::size_t builds() const;

 private:
  Bytes find(const Engine::Snapshot& settings, const StateInputs& in) const;

  std::mutex build_;       // held by the one build that runs
  mutable std::mutex mu_;  // guards the fields below, never held while building
  Engine::Snapshot settings_;
  StateInputs inputs_;
  Bytes bytes_;
  std::size_t builds_ = 0;
};

// The state of the engine now: the snapshot, then the inputs, then the cached or new bytes.
StateCache::Bytes currentStateBytes(StateCache& cache, const Engine& engine,
                                    const shell::Platform& platform);

}  // namespace korvalen::web
