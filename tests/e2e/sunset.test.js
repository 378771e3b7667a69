'use strict';
// Sunset at the family's place: the hint under "after sunset" in the entry dialog, following the
// typed date, and choosing the place in the settings tab.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, toast, openAdd } = require('./lib/pages');
const { until } = require('./lib/wait');

const SETTINGS = { accepted: true, people: [], days: [7, 1, 0], hour: 9, place: 'jerusalem' };
let app, browser, page;
before(async () => {
  app = await startApp({ time: '2025-03-10 10:00:00', tz: 'Asia/Jerusalem', settings: SETTINGS });
  browser = await launch();
  page = await mainPage(browser);
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

async function hint(text) {
  await page.waitForFunction((t) => {
    const h = document.getElementById('sunsetHint');
    return !h.hidden && h.textContent === t;
  }, text);
}

test('the hint under "after sunset" gives the sunset of the typed day and follows the date', async () => {
  await openAdd(page);
  await page.check('input[name=mode][value=greg]');
  await page.fill('#gDate', '2025-12-21');
  await hint('השקיעה בירושלים ביום הזה: 16:40');
  // Summer time in Israel: the time is the computer's zone's.
  await page.fill('#gDate', '2026-06-21');
  await hint('השקיעה בירושלים ביום הזה: 19:48');
  await page.check('input[name=mode][value=heb]');
  await page.waitForFunction(() => document.getElementById('sunsetHint').hidden);
  await page.click('#cancelBtn');
});

test('a place is chosen in the settings tab, stored, and the tab asks for one when none is set', async () => {
  await page.click('#t-settings');
  assert.equal(await page.$eval('#place', (s) => s.value), 'jerusalem');
  assert.equal(await page.isVisible('#placeAsk'), false);
  assert.match(await page.textContent('#placeNote'), /אזור הזמן של המחשב/);
  await page.selectOption('#place', 'new-york');
  await toast(page, 'ההגדרות נשמרו.');
  await until(() => app.readSettings().place === 'new-york', 'the place stored');
  await page.selectOption('#place', '');
  await until(() => app.readSettings().place === undefined, 'no place stored');
  await page.waitForSelector('#placeAsk', { state: 'visible' });
  // Without a place the dialog gives no time.
  await openAdd(page);
  await page.check('input[name=mode][value=greg]');
  await page.fill('#gDate', '2025-12-21');
  await page.waitForSelector('#preview svg.ico');
  assert.equal(await page.isVisible('#sunsetHint'), false);
  await page.click('#cancelBtn');
});
