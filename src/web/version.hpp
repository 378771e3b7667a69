#pragma once
// The program's version number, as its pages show it and the hand-over compares it.
#include <string_view>

namespace korvalen::web {

// Defined alone in version.cpp, so that a test can link the same program under another number.
extern const std::string_view version;

}  // namespace korvalen::web
