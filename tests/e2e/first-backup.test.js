'use strict';
// A new computer: the first-run dialog's "יש לי קובץ גיבוי" accepts the terms and opens the
// import, and the dates of the backup are in the list.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, callsTo, texts, visible } = require('./lib/pages');
const { shot } = require('./lib/shots');

let app, browser;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00' });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

test('the first run can start from a backup file', async () => {
  const page = await mainPage(browser, { width: 800, height: 600 });
  assert.ok(await visible(page, '#firstRun'));
  assert.ok(await page.isDisabled('#startBackup'), 'the terms come first');
  await page.check('#agree');
  await shot(page, 'first-run-backup-800x600', 'the first-run dialog with the second button "יש לי קובץ גיבוי"');
  const backup = { program: 'Korvalen', version: '1.0.0', people: [
    { id: 'aaaaaaaa', name: 'סבא משה', kind: 'yahrzeit', year: 5770, month: 10, day: 20 },
    { id: 'bbbbbbbb', name: 'נועה', kind: 'birthday', year: 5775, month: 2, day: 3 }] };
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#startBackup')]);
  assert.deepEqual(callsTo(page, '/api/accept').map((c) => c.body), [{ autostart: true }]);
  await chooser.setFiles({ name: 'גיבוי.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(backup)) });
  await page.waitForFunction(() => document.getElementById('toastText').textContent === 'נוספו 2 תאריכים.');
  assert.equal(await visible(page, '#about'), false);
  assert.equal(await visible(page, '#editDlg'), false, 'no empty add dialog on the way');
  const saved = app.readSettings();
  assert.equal(saved.accepted, true);
  assert.deepEqual(saved.people.map((p) => p.name), ['סבא משה', 'נועה']);
  await page.click('#t-all');
  assert.deepEqual((await texts(page, '#allList .who')).sort(), ['נועה', 'סבא משה']);
  // Loaded again, the page no longer asks for the terms.
  await page.reload();
  await page.waitForFunction(() => document.getElementById('todayHeb').textContent !== '');
  assert.equal(await visible(page, '#about'), false);
});
