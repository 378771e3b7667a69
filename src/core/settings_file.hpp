#pragma once
// settings.json: the one file that holds the stored state, read once at start and written whole
// by every change (temporary file, flushed; previous version kept as settings.json.bak).
#include <filesystem>

#include "core/error.hpp"
#include "core/records.hpp"
#include "shell/platform.hpp"

namespace korvalen {

std::filesystem::path settingsPath(const shell::Platform& p);

// Never fails: a missing, unreadable or unusable file gives the defaults.
Settings loadSettings(const shell::Platform& p);

Status saveSettings(const shell::Platform& p, const Settings& s);

// The bytes written for a settings record.
std::string settingsBytes(const Settings& s);

}  // namespace korvalen
