#pragma once
// Which paths the page may hand to the system to open: the output folder itself, or a file
// directly in it, judged on lexically cleaned paths.
#include <string>
#include <string_view>

namespace korvalen::web {

// Cleans a path lexically in the system's own path grammar (std::filesystem's): repeated
// separators, "." and ".." resolved (".." at the root stays at the root), no separator at the
// end but the root's, "." for nothing. On Windows "/" is read as "\" and a drive letter is
// part of the root.
std::string cleanPath(std::string_view path);

// The target to open for a requested path (empty: the folder), or empty when it is not allowed.
std::string openTarget(std::string_view folder, std::string_view requested);

}  // namespace korvalen::web
