#include "calendar/sunset.hpp"

#include <cmath>
#include <numbers>

namespace korvalen {
namespace {

constexpr double degree = std::numbers::pi / 180.0;

struct Sun {
  double declination;     // degrees
  double equationOfTime;  // minutes: true solar time minus mean solar time
};

// The sun at a moment given in Julian centuries since J2000.0.
Sun sunAt(double t) {
  const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
  const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const double m = meanAnomaly * degree;
  const double centre = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                        std::sin(2 * m) * (0.019993 - 0.000101 * t) + std::sin(3 * m) * 0.000289;
  const double omega = (125.04 - 1934.136 * t) * degree;
  const double apparentLongitude = meanLongitude + centre - 0.00569 - 0.00478 * std::sin(omega);
  const double meanObliquity =
      23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
  const double obliquity = (meanObliquity + 0.00256 * std::cos(omega)) * degree;
  const double declination =
      std::asin(std::sin(obliquity) * std::sin(apparentLongitude * degree)) / degree;
  const double y = std::pow(std::tan(obliquity / 2), 2);
  const double l0 = meanLongitude * degree;
  const double e = eccentricity;
  const double eot = y * std::sin(2 * l0) - 2 * e * std::sin(m) +
                     4 * e * y * std::sin(m) * std::cos(2 * l0) -
                     0.5 * y * y * std::sin(4 * l0) - 1.25 * e * e * std::sin(2 * m);
  return {declination, 4.0 * eot / degree};
}

// The hour angle (degrees, west of the meridian) at which the sun's centre stands at the given
// zenith distance; none when it never does that day.
std::optional<double> hourAngle(double latitude, double declination, double zenith) {
  const double phi = latitude * degree;
  const double delta = declination * degree;
  const double c = (std::cos(zenith * degree) - std::sin(phi) * std::sin(delta)) /
                   (std::cos(phi) * std::cos(delta));
  if (!(c >= -1.0 && c <= 1.0)) return std::nullopt;
  return std::acos(c) / degree;
}

}  // namespace

std::optional<std::int64_t> sunset(std::int64_t day, double latitude, double longitude,
                                   double depression) {
  if (day < sunFirstDay || day > sunLastDay) return std::nullopt;
  if (!(latitude > -90.0 && latitude < 90.0 && longitude >= -180.0 && longitude <= 180.0 &&
        depression > -90.0 && depression < 90.0)) {
    return std::nullopt;
  }
  const double zenith = 90.0 + depression;
  // Julian date of 00:00 UTC of the day, and the moment in Julian centuries from J2000.0.
  const double midnight = static_cast<double>(day - 719163) + 2440587.5;
  const auto centuries = [&](double minutes) {
    return (midnight + minutes / 1440.0 - 2451545.0) / 36525.0;
  };
  // The sun's noon first, then the sunset from the sun as it stands then, then once more from the
  // sun as it stands at that first answer (the declination moves up to 0.4 degrees in a day).
  double minutes = 720.0 - 4.0 * longitude;
  const Sun atNoon = sunAt(centuries(minutes));
  minutes -= atNoon.equationOfTime;
  for (int pass = 0; pass < 2; ++pass) {
    const Sun sun = sunAt(centuries(minutes));
    const auto angle = hourAngle(latitude, sun.declination, zenith);
    if (!angle) return std::nullopt;
    minutes = 720.0 - 4.0 * longitude - sun.equationOfTime + 4.0 * *angle;
  }
  const double seconds = static_cast<double>(day - 719163) * 86400.0 + minutes * 60.0;
  return static_cast<std::int64_t>(std::floor(seconds / 60.0 + 0.5)) * 60;
}

}  // namespace korvalen
