#include "calendar/sunset.hpp"

#include <cmath>
#include <numbers>

namespace korvalen {
namespace {

constexpr double degree = std::numbers::pi / 180.0;

struct Sun {
  double sinDeclination;
  double cosDeclination;
  double equationOfTime;  // minutes: true solar time minus mean solar time
};

// The nutation and the obliquity of the ecliptic at a moment given in Julian centuries since
// J2000.0. They move by thousandths of a degree in a day, so one day's sunset takes them once.
struct Tilt {
  double sinOmega;
  double sinObliquity;
  double y;  // tan²(ε/2) = (1 − cos ε) / (1 + cos ε)
};

Tilt tiltAt(double t) {
  const double omega = (125.04 - 1934.136 * t) * degree;
  const double sinOmega = std::sin(omega), cosOmega = std::cos(omega);
  const double meanObliquity =
      23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
  const double obliquity = (meanObliquity + 0.00256 * cosOmega) * degree;
  const double cosObliquity = std::cos(obliquity);
  return {sinOmega, std::sin(obliquity), (1 - cosObliquity) / (1 + cosObliquity)};
}

// The sun at a moment given in Julian centuries since J2000.0. The state computes a sunset for
// each of a few hundred days, and the library's sines are most of its cost: the multiple angles
// come from one sine and cosine each (sin 2x = 2 sin x cos x ...), and the declination is kept as
// its sine and cosine, which is all the hour angle needs. The longitudes are left unreduced: only
// their sines are taken.
Sun sunAt(double t, const Tilt& tilt) {
  const double meanLongitude = 280.46646 + t * (36000.76983 + t * 0.0003032);
  const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const double m = meanAnomaly * degree;
  const double sinM = std::sin(m), cosM = std::cos(m);
  const double sin2M = 2 * sinM * cosM;
  const double sin3M = sinM * (3 - 4 * sinM * sinM);
  const double centre = sinM * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                        sin2M * (0.019993 - 0.000101 * t) + sin3M * 0.000289;
  const double apparentLongitude = meanLongitude + centre - 0.00569 - 0.00478 * tilt.sinOmega;
  const double sinDeclination = tilt.sinObliquity * std::sin(apparentLongitude * degree);
  const double y = tilt.y;
  const double l0 = meanLongitude * degree;
  const double sin2L = std::sin(2 * l0), cos2L = std::cos(2 * l0);
  const double sin4L = 2 * sin2L * cos2L;
  const double e = eccentricity;
  const double eot = y * sin2L - 2 * e * sinM + 4 * e * y * sinM * cos2L - 0.5 * y * y * sin4L -
                     1.25 * e * e * sin2M;
  return {sinDeclination, std::sqrt(1 - sinDeclination * sinDeclination), 4.0 * eot / degree};
}

// The place and the sun's depression asked for, as the hour angle uses them.
struct Horizon {
  double sinLatitude;
  double cosLatitude;
  double cosZenith;
};

// The hour angle (degrees, west of the meridian) at which the sun's centre stands at the given
// zenith distance; none when it never does that day.
std::optional<double> hourAngle(const Horizon& h, const Sun& sun) {
  const double c =
      (h.cosZenith - h.sinLatitude * sun.sinDeclination) / (h.cosLatitude * sun.cosDeclination);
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
  const Horizon horizon{std::sin(latitude * degree), std::cos(latitude * degree),
                        std::cos((90.0 + depression) * degree)};
  // Julian date of 00:00 UTC of the day, and the moment in Julian centuries from J2000.0.
  const double midnight = static_cast<double>(day - 719163) + 2440587.5;
  const auto centuries = [&](double minutes) {
    return (midnight + minutes / 1440.0 - 2451545.0) / 36525.0;
  };
  // The sunset from the sun as it stands at the place's mean noon, then once more from the sun as
  // it stands at that first answer (the declination moves up to 0.4 degrees in a day).
  double minutes = 720.0 - 4.0 * longitude;
  const Tilt tilt = tiltAt(centuries(minutes));
  for (int pass = 0; pass < 2; ++pass) {
    const Sun sun = sunAt(centuries(minutes), tilt);
    const auto angle = hourAngle(horizon, sun);
    if (!angle) return std::nullopt;
    minutes = 720.0 - 4.0 * longitude - sun.equationOfTime + 4.0 * *angle;
  }
  const double seconds = static_cast<double>(day - 719163) * 86400.0 + minutes * 60.0;
  return static_cast<std::int64_t>(std::floor(seconds / 60.0 + 0.5)) * 60;
}

}  // namespace korvalen
