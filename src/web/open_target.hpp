#pragma once
// Which paths the page may hand to the system to open: the output folder itself, or a file
// directly in it, judged on lexically cleaned paths.
#include <string>
#include <string_view>

namespace korvalen::web {

// Cleans a path lexically: "\" read as "/", repeated separators, "." and ".." resolved.
std::string cleanPath(std::string_view path);

// The target to open for a requested path (empty: the folder), or empty when it is not allowed.
std::string openTarget(std::string_view folder, std::string_view requested);

}  // namespace korvalen::web
