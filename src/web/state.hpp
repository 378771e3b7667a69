#pragma once
// The state: the one object from which the main page draws everything. Its reply bytes are
// written straight from a snapshot of the settings and the inputs read for the reply (today,
// the autostart entry, the output folder); web/state_cache.hpp keeps them while nothing changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine.hpp"
#include "shell/platform.hpp"

namespace korvalen::web {

// Everything the state shows besides the committed settings.
struct StateInputs {
  std::int64_t today = 0;             // day number of the local civil date
  bool autostart = false;             // whether the autostart entry exists at this moment
  std::string folder;                 // the output folder as text
  std::optional<std::string> notice;  // written only when present, between "keepShabbat" and "people"
  std::int64_t offset = 0;            // the zone's offset from UTC now, for candle times
  bool operator==(const StateInputs&) const = default;
};

// The inputs at this moment: today from the engine's clock, the entry and the folder asked afresh.
StateInputs stateInputs(const Engine& engine, const shell::Platform& platform);

// The reply bytes of the state: compact JSON, keys in lexical order, one trailing line feed.
std::string stateBytes(const Settings& s, const StateInputs& in);

// What an import did with the records it was given.
struct ImportCounts {
  std::int64_t added = 0;     // new in the list
  std::int64_t existing = 0;  // already there
  std::int64_t skipped = 0;   // failed the check, or the list was full
};
// The state's bytes with the import's counts in their places by key order: "added" after
// "accepted", "existing" before "folder", "skipped" before "today".
std::string withCounts(std::string_view state, const ImportCounts& counts);

}  // namespace korvalen::web
