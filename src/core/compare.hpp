#pragma once
// Comparisons of texts: of secrets (the access token), whose duration does not depend on where
// two texts differ; and of names that ignore the case of ASCII letters alone (header names, JSON
// keys, paths on Windows).
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace korvalen {

inline bool constantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Equal when they differ only in the case of ASCII letters; other bytes compare as they are.
inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

}  // namespace korvalen
