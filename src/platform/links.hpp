#pragma once
// Links in the file system, for removals that must stay inside a folder.
#include <filesystem>

namespace korvalen::shell {

// True when the path itself is a symbolic link, or on Windows any reparse point (a junction
// too), whether or not what it points to exists. False for a missing path.
bool isLink(const std::filesystem::path& p);

}  // namespace korvalen::shell
