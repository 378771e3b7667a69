'use strict';
// A main page left open across a restart, and the page's own timers (messages, periodic refresh).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, toast, visible } = require('./lib/pages');

let app, browser;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

test('messages last 6 seconds, 15 with buttons, and a new one starts the time again', async () => {
  const page = await mainPage(browser, { clock: true });
  await page.click('#t-settings');
  await page.click('#test');
  await toast(page, 'עוד רגע תקפוץ תזכורת לדוגמה.');
  await page.clock.runFor(5900);
  assert.ok(await visible(page, '#toast'));
  await page.click('input[name=days][value="30"]');
  await toast(page, 'ההגדרות נשמרו.');
  await page.clock.runFor(5900);
  assert.ok(await visible(page, '#toast'), 'the second message started its own 6 seconds');
  await page.clock.runFor(200);
  assert.equal(await visible(page, '#toast'), false);

  await page.click('#export');
  await page.waitForFunction(() => !document.getElementById('toast').hidden &&
    document.getElementById('toastText').textContent.startsWith('הגיבוי נשמר: '));
  await page.clock.runFor(14900);
  assert.ok(await visible(page, '#toast'));
  await page.clock.runFor(200);
  assert.equal(await visible(page, '#toast'), false);

  await page.click('#test');
  await toast(page, 'עוד רגע תקפוץ תזכורת לדוגמה.');
  await page.click('#toastX');
  assert.equal(await visible(page, '#toast'), false);
  await page.context().close();
});

test('the page refreshes its state every 10 minutes, but not while a date is being edited', async () => {
  const page = await mainPage(browser, { clock: true });
  const states = () => page.evaluate(() => window.started.filter((u) => u === '/api/state').length);
  assert.equal(await states(), 1);
  await page.clock.runFor(10 * 60 * 1000 - 30000);
  assert.equal(await states(), 1);
  await page.clock.runFor(30000);
  assert.equal(await states(), 2);
  await page.click('#addBtn');
  await page.clock.runFor(10 * 60 * 1000);
  assert.equal(await states(), 2, 'skipped while the edit dialog is open');
  await page.click('#cancelBtn');
  await page.clock.runFor(10 * 60 * 1000);
  assert.equal(await states(), 3);
  await page.context().close();
});

test('after a restart, a page still open gets "forbidden" on its next call', async () => {
  const page = await mainPage(browser);
  await app.restart();
  await page.click('#t-settings');
  await page.click('#test');
  assert.equal(await toast(page, 'forbidden'), true);
  await page.click('input[name=days][value="14"]');
  assert.equal(await toast(page, 'forbidden'), true);
  // Opened anew, the page has the new token and works.
  await page.reload();
  await page.waitForSelector('#todayHeb:not(:empty)');
  await page.click('#test');
  assert.equal(await toast(page, 'עוד רגע תקפוץ תזכורת לדוגמה.'), false);
  await page.context().close();
});
