#pragma once
// Reading UTF-8 one sequence at a time, for the writers that must never split or pass on a broken
// character (JSON replies, the Word document, iCalendar lines).
#include <cstddef>
#include <string_view>

namespace korvalen {

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when it is not one
// (a stray or missing continuation byte, an overlong form, a surrogate, past U+10FFFF).
inline std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  std::size_t n;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  return n;
}

inline std::size_t utf8Length(std::string_view s, std::size_t i) {
  char32_t c;
  return decodeUtf8(s, i, c);
}

}  // namespace korvalen
