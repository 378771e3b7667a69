#pragma once
// The pages and images carried inside the executable (made from assets/ at build time).
#include <string_view>

namespace korvalen::assets {
// The bytes of the asset with this file name ("main.html", "emblem.png" ...); empty when unknown.
std::string_view get(std::string_view name);
}  // namespace korvalen::assets
