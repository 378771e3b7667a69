#pragma once
// The name of the system the program runs on, as the pages name it to the user (starting with
// the system, removing the program). Fixed at build time: each build runs on one system only.
#include <string_view>

namespace korvalen::shell {

#ifdef _WIN32
inline constexpr std::string_view platformName = "Windows";
#else
inline constexpr std::string_view platformName = "Linux";
#endif

}  // namespace korvalen::shell
