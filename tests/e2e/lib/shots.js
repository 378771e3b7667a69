'use strict';
// Screenshots kept with the test logs, and their list (file name, then what it shows), so that a
// person can look the pages over without running them.
const fs = require('node:fs');
const path = require('node:path');

const DIR = process.env.KORVALEN_SHOTS || path.join(__dirname, '..', '..', '..', 'build', 'test-logs', 'screenshots');
const LIST = path.join(DIR, 'LIST.txt');

async function shot(page, name, what) {
  fs.mkdirSync(DIR, { recursive: true });
  await page.screenshot({ path: path.join(DIR, name + '.png') });
  let lines = [];
  try { lines = fs.readFileSync(LIST, 'utf8').split('\n').filter(Boolean); } catch { /* the first one */ }
  lines = lines.filter((l) => !l.startsWith(name + '.png ')).concat(name + '.png — ' + what).sort();
  fs.writeFileSync(LIST, lines.join('\n') + '\n');
}

module.exports = { shot };
