#pragma once
// The state: the one object from which the main page draws everything, built anew for every
// request from a snapshot of the settings and today's date.
#include "core/engine.hpp"
#include "core/json.hpp"
#include "shell/platform.hpp"

namespace korvalen::web {

// A stored person as the page sees it: its record, its Hebrew date text and its next event.
Json personView(const Person& p, std::int64_t today);

// The state for a snapshot on a given day; autostart and folder are read by the caller.
// The notice about the settings file found at start is written only when there is one.
Json buildState(const Settings& s, std::int64_t today, bool autostart, const std::string& folder,
                const std::string& notice = {});

// The state of the engine now.
Json state(const Engine& engine, const shell::Platform& platform);

}  // namespace korvalen::web
