#pragma once
// The state: the one object from which the main page draws everything. Its reply bytes are
// written straight from a snapshot of the settings and the inputs read for the reply (today,
// the autostart entry, the output folder); web/state_cache.hpp keeps them while nothing changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/engine.hpp"
#include "platform/platform.hpp"

namespace korvalen::web {

// Everything the state shows besides the committed settings.
struct StateInputs {
  std::int64_t today = 0;             // day number of the local civil date
  bool autostart = false;             // whether the autostart entry exists at this moment
  std::string folder;                 // the output folder as text
  std::optional<std::string> notice;  // written only when present, between "keepShabbat" and "people"
  // The computer's zone for the times shown, its offset now (a changed zone gives new times), and
  // whether today's sunset at the place has passed (the Hebrew date and the words turn then).
  ZoneOffset zone;
  std::int64_t offset = 0;
  bool afterSunset = false;
  bool operator==(const StateInputs& o) const {
    return today == o.today && autostart == o.autostart && folder == o.folder &&
           notice == o.notice && noticeFiles == o.noticeFiles && offset == o.offset &&
           afterSunset == o.afterSunset;
  }
  // The kept copies the notice names, when it is about the dates file: "noticeFiles", after it.
  std::optional<std::vector<std::string>> noticeFiles;
};

// The inputs at this moment: today from the engine's clock, the entry and the folder asked afresh.
StateInputs stateInputs(const Engine& engine, const shell::Platform& platform);

// What an import did with the records it was given.
struct ImportCounts {
  std::int64_t added = 0;     // new in the list
  std::int64_t existing = 0;  // already there
  std::int64_t skipped = 0;   // failed the check, or the list was full
  // The first skipped records (at most `namedSkips`): the name as in the file, and why.
  std::vector<std::pair<std::string, std::string>> skippedList;
};

inline constexpr std::size_t namedSkips = 10;
// The reply bytes of the state: compact JSON, keys in lexical order, one trailing line feed.
// An import's reply carries its counts too, each in its place by key order ("skippedList" of
// objects {"name", "why"}, only when it holds any).
std::string stateBytes(const Settings& s, const StateInputs& in,
                       const std::optional<ImportCounts>& counts = std::nullopt);

}  // namespace korvalen::web
