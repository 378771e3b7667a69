// Compares Korvalen's calendar answers (written by the dump program) with @hebcal/hdate, an
// independent implementation of the same arithmetic calendar.
// Usage: node compare.mjs DUMP_PROGRAM
import {spawn} from 'node:child_process';
import {createInterface} from 'node:readline';
import {abs2hebrew, hebrew2abs, isLeapYear, getYahrzeitHD, getBirthdayHD} from '@hebcal/hdate';

const program = process.argv[2];
if (!program) {
  console.error('usage: node compare.mjs DUMP_PROGRAM');
  process.exit(2);
}

const examples = [];
let unexpected = 0;
function differ(text) {
  unexpected++;
  if (examples.length < 20) examples.push(text);
}

async function eachLine(mode, handle) {
  const child = spawn(program, [mode], {stdio: ['ignore', 'pipe', 'inherit']});
  const done = new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('close', (code) => (code === 0 ? resolve() : reject(new Error(`${mode}: exit ${code}`))));
  });
  let lines = 0;
  for await (const line of createInterface({input: child.stdout, crlfDelay: Infinity})) {
    handle(line.split(' ').map(Number));
    lines++;
  }
  await done;
  return lines;
}

// Every day: the Hebrew date of the day, and the day of the Hebrew date.
const days = await eachLine('days', ([n, y, m, d]) => {
  const h = abs2hebrew(n);
  if (h.yy !== y || h.mm !== m || h.dd !== d) {
    differ(`day ${n}: korvalen ${y}/${m}/${d}, hebcal ${h.yy}/${h.mm}/${h.dd}`);
  }
  const back = hebrew2abs(y, m, d);
  if (back !== n) differ(`date ${y}/${m}/${d}: korvalen ${n}, hebcal ${back}`);
});

// Anniversaries. Hebcal has no Adar preference: a death in Adar of a common year always falls in
// Adar I of a leap year, which is Korvalen's default ("adar1"). With "adar2" Korvalen places it
// in Adar II instead; those cases are counted apart and checked to be exactly that move.
let preference = 0;
const anniversaries = await eachLine('anniversaries', ([dy, dm, dd, y, yz1, yz2, bd]) => {
  const date = {yy: dy, mm: dm, dd};
  const where = `${dd}/${dm}/${dy} in ${y}`;
  if (y > dy) {
    const h = getYahrzeitHD(y, date);
    const theirs = h && hebrew2abs(h.yy, h.mm, h.dd);
    if (yz1 !== theirs) differ(`yahrzeit ${where}: korvalen ${yz1}, hebcal ${theirs}`);
    const adarMove = dm === 12 && !isLeapYear(dy) && isLeapYear(y);
    if (adarMove) {
      preference++;
      if (yz2 !== hebrew2abs(y, 13, dd)) differ(`yahrzeit adar2 ${where}: korvalen ${yz2}`);
    } else if (yz2 !== theirs) {
      differ(`yahrzeit adar2 ${where}: korvalen ${yz2}, hebcal ${theirs}`);
    }
  }
  const b = getBirthdayHD(y, date);
  const theirs = b && hebrew2abs(b.yy, b.mm, b.dd);
  if (bd !== theirs) differ(`birthday ${where}: korvalen ${bd}, hebcal ${theirs}`);
});

for (const e of examples) console.log(e);
console.log(`calendar cross-check with @hebcal/hdate: ${days} days, ${anniversaries} anniversaries;` +
            ` ${preference} yahrzeits moved to Adar II by the "adar2" preference (hebcal has none);` +
            ` ${unexpected} unexpected differences`);
process.exit(unexpected === 0 ? 0 : 1);
