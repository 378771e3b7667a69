'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, callsTo, visible } = require('./lib/pages');

let app, browser;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00' });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

test('the first run asks for the terms, cannot be escaped, and then opens the first date', async () => {
  const page = await mainPage(browser);
  assert.ok(await visible(page, '#about'), 'about dialog shows');
  assert.ok(await visible(page, '#firstRun'), 'first-run block shows');
  assert.equal(await visible(page, '#aboutX'), false, 'no close button in first-run mode');
  assert.ok(await page.isChecked('#firstAuto'));
  assert.equal(await page.isChecked('#agree'), false);

  await page.keyboard.press('Escape');
  assert.ok(await visible(page, '#about'), 'Escape does not close the first-run dialog');
  // The system named is the one the program runs on.
  assert.equal(await page.textContent('label:has(#firstAuto)'), 'להפעיל את התוכנה עם Linux, כדי שהתזכורות יגיעו');

  // Tab and Enter stay inside the dialog: the add button behind it is never reached.
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => !!document.activeElement.closest('#about')), true, `${key} ${i + 1}`);
      await page.keyboard.press('Enter');
      assert.equal(await visible(page, '#editDlg'), false, `Enter after ${key} ${i + 1}`);
    }
  }
  await page.evaluate(() => document.getElementById('agree').focus());

  assert.ok(await page.isDisabled('#start'));
  await page.check('#agree');
  assert.ok(await page.isEnabled('#start'));
  await page.uncheck('#agree');
  assert.ok(await page.isDisabled('#start'));
  await page.check('#agree');
  await page.click('#start');

  await page.waitForSelector('#editDlg', { state: 'visible' });
  assert.equal(await visible(page, '#about'), false);
  assert.equal(await page.textContent('#editTitle'), 'הוספת תאריך');
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'name');
  assert.deepEqual(callsTo(page, '/api/accept').map((c) => c.body), [{ autostart: true }]);

  const saved = app.readSettings();
  assert.equal(saved.accepted, true);
  assert.ok(fs.existsSync(path.join(app.home, '.config', 'autostart', 'korvalen.desktop')), 'autostart entry written');
  await page.context().close();
});

test('once accepted, the page opens on the welcome box without the terms', async () => {
  const page = await mainPage(browser);
  assert.equal(await visible(page, '#about'), false);
  assert.equal(await page.textContent('#soonList h3'), 'בואו נתחיל!');
  assert.equal(await page.textContent('#countAll'), '0');

  // The "?" button opens the same dialog in normal mode, which Escape closes.
  await page.click('#aboutBtn');
  assert.ok(await visible(page, '#aboutX'));
  assert.equal(await visible(page, '#firstRun'), false);
  await page.keyboard.press('Escape');
  assert.equal(await visible(page, '#about'), false);

  // The welcome button opens the edit dialog for a new date.
  await page.click('#soonList .first-add');
  await page.waitForSelector('#editDlg', { state: 'visible' });
  assert.equal(await page.textContent('#editTitle'), 'הוספת תאריך');
  await page.context().close();
});
