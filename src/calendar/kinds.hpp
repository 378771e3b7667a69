#pragma once
// The four kinds of remembered dates: the code stored in a record and the Hebrew label that
// descriptions put in front of every event. "yahrzeit" follows the yahrzeit rule, the others the
// birthday rule (calendar/anniversary.hpp).
#include <array>
#include <string_view>

namespace korvalen {

struct KindEntry {
  std::string_view code;
  std::string_view label;
};

inline constexpr std::array<KindEntry, 4> kinds{{
    {"yahrzeit", "יארצייט"},
    {"birthday", "יום הולדת עברי"},
    {"wedding", "יום נישואין"},
    {"other", "תאריך לזכור"},
}};

// The label of a kind code; the empty text for a code the table lacks.
constexpr std::string_view kindLabel(std::string_view code) {
  for (const KindEntry& k : kinds) {
    if (k.code == code) return k.label;
  }
  return {};
}

constexpr bool isKind(std::string_view code) {
  for (const KindEntry& k : kinds) {
    if (k.code == code) return true;
  }
  return false;
}

}  // namespace korvalen
