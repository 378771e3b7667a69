// Makes sunset_fixture.txt: sunsets computed by an independent library (@hebcal/noaa, the
// KosherJava port of the NOAA equations), for every place of src/calendar/places.cpp on every day
// of 2026 and for the named cases below. Run once by hand, never by the tests:
//   mkdir /tmp/sun && cd /tmp/sun && npm install @hebcal/noaa@0.12.3 astronomy-engine@2.1.19
//   SUN_MODULES=/tmp/sun/node_modules node generate.mjs > sunset_fixture.txt
// With astronomy-engine there too it prints, on stderr, the largest difference between the two
// libraries, to show how far apart fully independent methods are.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const modules = process.env.SUN_MODULES ?? "/tmp/sun/node_modules";
const load = (name, file) => import(pathToFileURL(path.join(modules, name, file)).href);
const { GeoLocation, NOAACalculator } = await load("@hebcal/noaa", "dist/index.js");
const { Temporal } = await load("temporal-polyfill", "index.js");
let astro = null;
try { astro = await load("astronomy-engine", "esm/astronomy.js"); } catch { astro = null; }

const here = path.dirname(fileURLToPath(import.meta.url));
const source = fs.readFileSync(path.join(here, "../../../src/calendar/places.cpp"), "utf8");
const places = [...source.matchAll(/\{"([a-z-]+)", "[^"]*", (-?[\d.]+), (-?[\d.]+), (?:true|false)\}/g)]
  .map(m => ({ code: m[1], lat: Number(m[2]), lon: Number(m[3]) }));

const unixEpochDay = 719163;
const dayOf = (y, m, d) => Math.round(Date.UTC(y, m - 1, d) / 86400000) + unixEpochDay;

// Seconds after 00:00 UTC of the day, or "-" when the sun does not set.
function sunset(day, lat, lon) {
  const start = (day - unixEpochDay) * 86400;
  const date = new Date(start * 1000);
  const plain = Temporal.PlainDate.from({
    year: date.getUTCFullYear(), month: date.getUTCMonth() + 1, day: date.getUTCDate() });
  const calc = new NOAACalculator(new GeoLocation(null, lat, lon, 0, "UTC"), plain);
  const hours = calc.getUTCSeaLevelSunset(90);
  if (Number.isNaN(hours)) return null;
  // The library gives the hour of the UTC day only: take the one within half a day after the
  // sun's noon at that longitude.
  const noon = start + (12 - lon / 15) * 3600;
  let best = null;
  for (const k of [-1, 0, 1]) {
    const t = start + hours * 3600 + k * 86400;
    if (best === null || Math.abs(t - noon - 6 * 3600) < Math.abs(best - noon - 6 * 3600)) best = t;
  }
  return best - start;
}

let astroDiff = 0, astroAt = "";
function compareAstro(label, day, lat, lon, value) {
  if (!astro || value === null) return;
  const start = (day - unixEpochDay) * 86400;
  const noon = start + (12 - lon / 15) * 3600;
  const obs = new astro.Observer(lat, lon, 0);
  const t = astro.SearchRiseSet(astro.Body.Sun, obs, -1, new Date(noon * 1000), 1);
  if (!t) return;
  const diff = Math.abs(t.date.getTime() / 1000 - (start + value));
  if (diff > astroDiff) { astroDiff = diff; astroAt = `${label} day ${day}`; }
}

const out = [
  "# Sunset, seconds after 00:00 UTC of each civil day (\"-\": the sun does not set), computed by",
  "# @hebcal/noaa 0.12.3 with generate.mjs. Lines: label latitude longitude first-day count values;",
  "# days are day numbers (719163 = 1 January 1970).",
];
const line = (label, lat, lon, first, count) => {
  const values = [];
  for (let d = first; d < first + count; ++d) {
    const v = sunset(d, lat, lon);
    compareAstro(label, d, lat, lon, v);
    values.push(v === null ? "-" : v.toFixed(0));
  }
  out.push([label, lat, lon, first, count, ...values].join(" "));
};
for (const p of places) line(p.code, p.lat, p.lon, dayOf(2026, 1, 1), 365);
const cases = [
  // Winter and summer in each hemisphere, the ends of the range, far from 2026.
  ["jerusalem", 31.7683, 35.2137, [1900, 1, 1], 1], ["jerusalem", 31.7683, 35.2137, [2239, 12, 31], 1],
  ["jerusalem", 31.7683, 35.2137, [1948, 5, 14], 1], ["new-york", 40.7128, -74.0060, [2199, 6, 21], 1],
  ["sydney", -33.8688, 151.2093, [1900, 6, 21], 1], ["buenos-aires", -34.6037, -58.3816, [2150, 12, 21], 1],
  // The days summer time begins: Israel on 27 March 2026, New York on 8 March 2026.
  ["jerusalem", 31.7683, 35.2137, [2026, 3, 26], 3], ["new-york", 40.7128, -74.0060, [2026, 3, 7], 3],
  // Beyond the polar circle: Tromsø and Longyearbyen, through the months without sunset.
  ["tromso", 69.6492, 18.9553, [2026, 5, 1], 92], ["tromso", 69.6492, 18.9553, [2026, 11, 15], 45],
  ["longyearbyen", 78.2232, 15.6267, [2026, 4, 10], 15], ["ushuaia", -54.8019, -68.3030, [2026, 6, 21], 1],
];
for (const [label, lat, lon, [y, m, d], count] of cases) line(label, lat, lon, dayOf(y, m, d), count);
fs.writeSync(1, out.join("\n") + "\n");
if (astro) console.error(`largest difference from astronomy-engine: ${astroDiff.toFixed(0)} s (${astroAt})`);
