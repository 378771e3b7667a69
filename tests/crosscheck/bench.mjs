// Times @hebcal/hdate on the same kinds of inputs as Korvalen's calendar benchmarks: random days
// and dates over the Hebrew years 3500 to 6200, and anniversaries of random stored dates (a
// quarter of them on the last day of Cheshvan, Kislev or Adar) in a later year. An anniversary
// is turned into a day number, as Korvalen's rules give one.
// Note: hebcal keeps a cache of elapsed days for the years 5000 to 6999; Korvalen keeps none.
import {abs2hebrew, hebrew2abs, daysInMonth, getYahrzeitHD, getBirthdayHD} from '@hebcal/hdate';

const count = 1 << 16;
let seed = 1;
function random() {  // a small linear congruential generator: the same inputs every run
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed;
}
const first = hebrew2abs(3500, 7, 1);
const span = hebrew2abs(6201, 7, 1) - first;
const days = Array.from({length: count}, () => first + (random() % span));
const dates = days.map((n) => abs2hebrew(n));
const asks = dates.map((d) => {
  const date = {yy: d.yy, mm: d.mm, dd: d.dd};
  if (random() % 4 === 0) {
    date.mm = [8, 9, 12, 12][random() % 4];
    date.dd = daysInMonth(date.mm, date.yy);
  }
  return {date, year: date.yy + 1 + (random() % 100)};
});

function time(name, op) {
  let sink = 0;
  for (let i = 0; i < count * 4; i++) sink += op(i % count);  // warm up the JIT
  let calls = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 1_000_000_000n) {
    for (let i = 0; i < count; i++) sink += op(i);
    calls += count;
    elapsed = process.hrtime.bigint() - start;
  }
  console.log(`${name.padEnd(32)} ${(Number(elapsed) / calls).toFixed(1).padStart(8)} ns   (${sink % 2})`);
}

console.log(`@hebcal/hdate on node ${process.version}`);
time('hebcal abs2hebrew (toHebrew)', (i) => abs2hebrew(days[i]).dd);
time('hebcal hebrew2abs (fixed)', (i) => hebrew2abs(dates[i].yy, dates[i].mm, dates[i].dd));
time('hebcal getYahrzeitHD', (i) => {
  const h = getYahrzeitHD(asks[i].year, asks[i].date);
  return hebrew2abs(h.yy, h.mm, h.dd);
});
time('hebcal getBirthdayHD', (i) => {
  const h = getBirthdayHD(asks[i].year, asks[i].date);
  return hebrew2abs(h.yy, h.mm, h.dd);
});
