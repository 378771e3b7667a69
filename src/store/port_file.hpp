#pragma once
// The port file: when every port of the range is held by other accounts' copies, this account's
// copy serves on a port that the system assigns and writes it here, beside settings.json, so
// that the account's next copies look there first. What the file holds is outside input: it is
// read strictly and small, and anything else is as if there were no file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "platform/platform.hpp"

namespace korvalen {

// Beside settings.json, in the account's own settings folder.
std::filesystem::path portFilePath(const shell::Platform& p);

// The most bytes a port file may have ("65535" and a line feed fit many times over).
inline constexpr std::uintmax_t maxPortFileBytes = 16;

// A port as the file writes it: decimal digits without a leading zero, 1 to 65535, and nothing
// after them but one optional line feed. None for anything else.
std::optional<int> parsePort(std::string_view text);

// The port recorded in a file: none when the file is missing, is not a regular file (a link, a
// pipe, a folder), is larger than maxPortFileBytes, or does not parse.
std::optional<int> readPortFile(const std::filesystem::path& file);

// Records the port: a new owner-only file (0600) under a name of its own, then renamed over the
// old one, so that no link at either name is written through.
Status writePortFile(const shell::Platform& p, int port);

// Removes the file (a link there is removed itself); a missing file is no failure.
void removePortFile(const shell::Platform& p);

}  // namespace korvalen
