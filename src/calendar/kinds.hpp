#pragma once
// The four kinds of remembered dates: the code stored in a record and the Hebrew label that
// descriptions put in front of every event. "yahrzeit" follows the yahrzeit rule, the others the
// birthday rule (calendar/anniversary.hpp).
#include <array>
#include <cstdint>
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

// The Yizkor days: events of their own kind, made from the stored yahrzeits and never stored, so
// not one of the kinds a record may have.
inline constexpr KindEntry yizkorKind{"yizkor", "יזכור"};

// A kind as a small number, read once from its code where a record enters a computation, so that
// rules applied per year compare no text. `unknown` stands for a code the table lacks.
enum class KindCode : std::uint8_t { yahrzeit, birthday, wedding, other, unknown };

constexpr KindCode kindCode(std::string_view code) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i].code == code) return static_cast<KindCode>(i);
  }
  return KindCode::unknown;
}

constexpr std::string_view kindLabel(KindCode k) {
  return k == KindCode::unknown ? std::string_view() : kinds[static_cast<std::size_t>(k)].label;
}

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
