#pragma once
// settings.json: the one file that holds the stored state, read once at start and written whole
// by every change (temporary file, flushed; previous version kept as settings.json.bak).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/records.hpp"
#include "platform/platform.hpp"

namespace korvalen {

std::filesystem::path settingsPath(const shell::Platform& p);

// The largest settings file that is read. 2,000 records and the reminder marks they can have
// take a few megabytes; a larger file is damage, and reading it whole would let it fill memory.
inline constexpr std::uintmax_t maxSettingsBytes = 16u << 20;

// One settings file as found: absent, present but unusable (no regular file, unreadable, too
// large, anything after the record, no valid record), or usable. Bytes are there whenever the file could be read within the size limit.
struct SettingsRead {
  enum Kind { absent, unusable, usable } kind = absent;
  Settings settings;  // when usable: the record as read, People never absent
  std::optional<std::string> bytes;
};
SettingsRead readSettingsFile(const shell::Platform& p, const std::filesystem::path& file);

// Never fails: a missing, unreadable or unusable file gives the defaults.
Settings loadSettings(const shell::Platform& p);

Status saveSettings(const shell::Platform& p, const Settings& s);

// The bytes written for a settings record.
std::string settingsBytes(const Settings& s);

}  // namespace korvalen
