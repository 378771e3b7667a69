#pragma once
// The places a family may choose for its sunset times: the cities and larger towns of Israel and
// the main cities of the larger Jewish communities abroad. Coordinates are the commonly published
// ones of each city's centre, to four decimals (about 10 m; a minute of sunset is some 20 km).
// Codes are stored in settings.json: never change or reuse one.
#include <span>
#include <string_view>

namespace korvalen {

struct Place {
  std::string_view code;  // "jerusalem", "new-york"
  std::string_view name;  // Hebrew
  double latitude;        // degrees north
  double longitude;       // degrees east
  bool inIsrael;
};

// In the order shown: Israel first, then abroad.
std::span<const Place> places();

// The place of a code; null for an unknown code (a newer version's place, or none).
const Place* findPlace(std::string_view code);

}  // namespace korvalen
