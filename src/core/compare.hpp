#pragma once
// Comparison of secrets (the access token) whose duration does not depend on where two texts
// differ; texts of different lengths are unequal.
#include <cstddef>
#include <string_view>

namespace korvalen {

inline bool constantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace korvalen
