'use strict';
// A settings file the program cannot use: the main page says so in the red strip as it opens,
// with the name under which the file was kept, and the strip stays until it is closed.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, visible } = require('./lib/pages');

let app, browser;
const unusable = { accepted: true, people: [], days: [7, 1, 0, 60], hour: 9 };
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: unusable });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

test('the notice about an unusable file shows once as the page opens, red, until closed', async () => {
  const kept = fs.readdirSync(app.configDir).filter((n) => n.startsWith('settings.json.unreadable-20251216-'));
  assert.equal(kept.length, 1);
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(app.configDir, kept[0]), 'utf8')), unusable);

  const page = await mainPage(browser, { clock: true });
  await page.waitForFunction(() => !document.getElementById('toast').hidden &&
    document.getElementById('toastText').textContent.startsWith('לא הצלחנו לקרוא את קובץ התאריכים.'));
  assert.ok(await page.$eval('#toast', (b) => b.classList.contains('bad')), 'the red strip');
  assert.ok((await page.textContent('#toastText')).includes(kept[0]));
  await page.clock.runFor(60000);
  assert.ok(await visible(page, '#toast'), 'it stays until closed');
  await page.click('#toastX');
  assert.equal(await visible(page, '#toast'), false);
  // The terms were accepted before the file was damaged: they are not asked again.
  assert.equal(await visible(page, '#about'), false);
  // A state drawn again (here after a change of the settings) does not bring it back.
  await page.click('#t-settings');
  await page.click('input[name=days][value="30"]');
  await page.waitForFunction(() => document.getElementById('toastText').textContent === 'ההגדרות נשמרו.');
  await page.click('#toastX');
  assert.equal(await visible(page, '#toast'), false);
});
