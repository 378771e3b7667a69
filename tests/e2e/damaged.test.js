'use strict';
// A dates file the program cannot read, with and without its last copy (settings.json.bak): the
// red strip says in plain words what happened, shows the kept file's path whole (left to right),
// and offers the next steps: load a backup file, open the folder of the dates file.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, texts } = require('./lib/pages');
const { until } = require('./lib/wait');
const { shot } = require('./lib/shots');
const { violations } = require('./lib/axe');

let app, browser;
const GOOD = { accepted: true, days: [7, 1, 0], hour: 9,
  people: [{ id: '00000000000000b1', name: 'סבתא מהעותק', kind: 'yahrzeit', year: 5740, month: 5, day: 10 }] };
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: GOOD });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// Starts the program again over a damaged settings.json, with or without a readable copy.
async function damagedStart(withBak) {
  await app.stop();
  for (const n of fs.readdirSync(app.configDir)) fs.rmSync(path.join(app.configDir, n));
  fs.writeFileSync(app.settingsFile, '{"hour":');
  if (withBak) {
    const bak = app.settingsFile + '.bak';
    fs.writeFileSync(bak, JSON.stringify(GOOD));
    const written = new Date('2025-12-14T12:00:00Z');
    fs.utimesSync(bak, written, written);
  }
  await app.start({ realFileTimes: true });
  const page = await mainPage(browser, { width: 800, height: 600 });
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  const kept = fs.readdirSync(app.configDir).filter((n) => n.startsWith('settings.json.unreadable-'));
  assert.equal(kept.length, 1);
  return { page, kept: path.join(app.configDir, kept[0]) };
}

async function stripChecks(page, kept) {
  assert.ok(await page.$eval('#toast', (b) => b.classList.contains('bad')));
  const text = await page.textContent('#toastText');
  assert.ok(text.startsWith('לא הצלחנו לקרוא את קובץ התאריכים.'), text);
  assert.ok(text.includes('שום דבר לא נמחק'), text);
  // The path stands whole in a left-to-right isolate, its leading "/" where it belongs.
  assert.deepEqual(await page.$$eval('#toastText bdi', (b) => b.map((x) => [x.dir, x.textContent])), [['ltr', kept]]);
  assert.deepEqual(await texts(page, '#toastBtns button'), ['טעינת קובץ גיבוי', 'פתיחת התיקייה']);
  // The folder opened is the one of the dates file, named by the program.
  await page.click('#toastBtns button:has-text("פתיחת התיקייה")');
  await until(() => app.calls().some((c) => c === 'xdg-open ' + app.configDir), 'the folder opened');
  return text;
}

test('without a copy: the dates could not be read, nothing was deleted, a backup can be loaded', async () => {
  const { page, kept } = await damagedStart(false);
  const text = await stripChecks(page, kept);
  assert.ok(text.includes('אם יש לכם קובץ גיבוי, אפשר לטעון אותו.'), text);
  await shot(page, 'damaged-no-copy-800x600', 'a damaged dates file without a copy: the red strip, the kept path left to right, the buttons "טעינת קובץ גיבוי" and "פתיחת התיקייה"');
  // The strip's load button opens the backup import.
  const backup = { people: [{ name: 'מהגיבוי', kind: 'birthday', year: 5750, month: 7, day: 1 }] };
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
    page.click('#toastBtns button:has-text("טעינת קובץ גיבוי")')]);
  await chooser.setFiles({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(backup)) });
  const imported = () => { try { return app.readSettings().people.some((p) => p.name === 'מהגיבוי'); } catch { return false; } };
  await until(imported, 'the import');
  await page.context().close();
});

test('with a copy: the dates were restored from the last copy, and its date is given', async () => {
  const { page, kept } = await damagedStart(true);
  const text = await stripChecks(page, kept);
  assert.deepEqual(await violations(page), []);
  assert.ok(text.includes('התאריכים שוחזרו מהעותק האחרון שנשמר (מתאריך 14.12.2025).'), text);
  await shot(page, 'damaged-with-copy-800x600', 'a damaged dates file started from its last copy: the strip gives the copy\'s date, the kept path and the two buttons');
  await page.click('#t-all');
  assert.ok((await texts(page, '#allList .who')).includes('סבתא מהעותק'));
  await page.context().close();
});
