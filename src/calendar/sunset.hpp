#pragma once
// Sunset and the other moments when the sun's centre passes a given depth below the horizon, at a
// place given by latitude and longitude, at sea level. Pure functions of values.
//
// The sun's place comes from the NOAA solar equations (Meeus' low-precision series for the sun's
// longitude, the obliquity and the equation of time, in Julian centuries from J2000). Their error
// stays well under a minute of time for the years 1900 to 2239 at latitudes outside the polar
// circles; near the circles, where the sun meets the horizon at a slant, a small error in
// declination moves the moment more, and no table of these equations is exact there either. Outside
// those years the functions give no time: the series drift and nobody needs such a date's sunset.
//
// Day numbers are those of calendar/arithmetic.hpp (day 719163 is 1 January 1970). The sunset of
// day n is the one that follows the sun's noon of that civil date at the place's longitude, so a
// place far west of Greenwich gets a moment on the next UTC day.
#include <cstdint>
#include <optional>

namespace korvalen {

// Depths of the sun's centre below the horizon, in degrees. Sunset: the upper edge touches the
// sea horizon (16' of radius and 34' of refraction). Nightfall: three middle stars are seen.
inline constexpr double sunsetDepression = 0.833;
inline constexpr double nightfallDepression = 8.5;

// The civil dates with times: 1 January 1900 to 31 December 2239.
inline constexpr std::int64_t sunFirstDay = 693596;
inline constexpr std::int64_t sunLastDay = 817777;

// Unix seconds of the moment, rounded to the nearest minute, when the sun goes down through the
// given depth on civil day n at the place (latitude north positive, longitude east positive, in
// degrees). None when the sun stays above or below that depth all day (polar day or night), when
// the day lies outside the range above, or when the coordinates are not a place on Earth.
std::optional<std::int64_t> sunset(std::int64_t day, double latitude, double longitude,
                                   double depression = sunsetDepression);

}  // namespace korvalen
