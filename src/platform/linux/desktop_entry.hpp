#pragma once
// Desktop entries (the Linux autostart entry and menu entry), written by the quoting rules of
// the desktop-entry format so that any path starts the right program.
#include <filesystem>
#include <string>

namespace korvalen::shell {

// One argument of an Exec line: quoted and escaped when it holds a reserved character.
std::string quoteExecArgument(const std::string& arg);

// The autostart entry that starts executable with "--background".
std::string autostartEntry(const std::filesystem::path& executable);

// The applications-menu entry that starts executable, with its icon.
std::string menuEntry(const std::filesystem::path& executable, const std::filesystem::path& icon);

}  // namespace korvalen::shell
