'use strict';
// Accessibility of every page and dialog, checked by axe-core: no serious or critical violation
// (WCAG 2.1 AA and axe's own good practice: names of controls, dialog roles, contrast ...).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp, addDays } = require('./lib/app');
const { launch, openPage } = require('./lib/browser');
const { mainPage, toast, hideToast, openAdd, converted } = require('./lib/pages');
const { violations } = require('./lib/axe');

const TODAY = '2025-12-16';
let app, browser, page;
before(async () => {
  app = await startApp({ time: `${TODAY} 10:00:00`, settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  const family = [[0, 'סבתא רחל ז"ל', 'yahrzeit', 'נר נשמה'], [2, 'נועה', 'birthday'], [5, 'ההורים', 'wedding'],
    [12, 'Sarah', 'birthday'], [40, 'יום עלייה', 'other']];
  for (const [days, name, kind, note] of family) await app.addOn(addDays(TODAY, days), { name, kind, note });
  await app.api('/api/person', { id: '', name: 'עתידי', kind: 'other', day: 1, month: 7, year: 5788 });
  browser = await launch();
  page = await mainPage(browser);
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

async function clean(p, what) {
  assert.deepEqual(await violations(p), [], what);
}

test('the four tabs of the main window', async () => {
  for (const tab of ['soon', 'all', 'print', 'settings']) {
    await page.click(`#t-${tab}`);
    if (tab === 'print') {
      const frame = await (await page.waitForSelector('#frame')).contentFrame();
      await frame.waitForFunction(() => document.getElementById('rows').children.length > 0);
    }
    await clean(page, tab);
  }
});

test('the edit dialog in both modes, with the Adar choice, a future date and a failure', async () => {
  await openAdd(page);
  await page.selectOption('#hYear', '5785');
  await converted(page);
  await clean(page, 'Hebrew mode');
  await page.check('input[name=mode][value=greg]');
  await page.fill('#gDate', '2025-03-13');
  await page.waitForSelector('#adarBox', { state: 'visible' });
  await clean(page, 'civil mode with the Adar choice');
  await page.fill('#gDate', '2031-03-01');
  await page.waitForSelector('#preview small.future');
  await page.click('#saveBtn');
  await toast(page, 'כתבו שם');
  await clean(page, 'a future date and a failure');
  await page.keyboard.press('Escape');
  await hideToast(page);
});

test('the delete question, the about dialog and a message with buttons', async () => {
  await page.click('#t-all');
  await page.click('[aria-label="מחיקת נועה"]');
  await page.waitForSelector('#confirmDlg', { state: 'visible' });
  await clean(page, 'delete question');
  await page.keyboard.press('Escape');

  await page.click('#aboutBtn');
  await page.waitForSelector('#about', { state: 'visible' });
  await clean(page, 'about');
  await page.keyboard.press('Escape');

  await page.click('#t-settings');
  await page.click('#export');
  await page.waitForSelector('#toastBtns button');
  await clean(page, 'saved-file message');
  await hideToast(page);
});

test('the four tabs and the add dialog at 800x600, 1366x696 and 1920x1080', async () => {
  for (const [width, height] of [[800, 600], [1366, 696], [1920, 1080]]) {
    const sized = await mainPage(browser, { width, height });
    for (const tab of ['soon', 'all', 'print', 'settings']) {
      await sized.click(`#t-${tab}`);
      if (tab === 'print') {
        const frame = await (await sized.waitForSelector('#frame')).contentFrame();
        await frame.waitForFunction(() => document.getElementById('rows').children.length > 0);
      }
      await clean(sized, `${tab} at ${width}x${height}`);
    }
    await openAdd(sized);
    await sized.check('input[name=mode][value=greg]');
    await sized.fill('#gDate', '13.3.2025');
    await sized.waitForSelector('#adarBox', { state: 'visible' });
    await clean(sized, `the add dialog with the Adar choice at ${width}x${height}`);
    await sized.context().close();
  }
});

test('the first-run dialog', async () => {
  const first = await mainPage(browser, { width: 1366, height: 696 });
  // The same page as it opens before the terms are accepted.
  await first.route('**/api/state', async (route) => {
    const response = await route.fetch();
    route.fulfill({ response, json: Object.assign(await response.json(), { accepted: false }) });
  });
  await first.reload();
  await first.waitForSelector('#firstRun', { state: 'visible' });
  await clean(first, 'first run');
  await first.context().close();
});

test('the reminder window, with events and with its failure line', async () => {
  const upcoming = (await app.api('/api/state')).upcoming;
  for (const [events, what] of [[upcoming.slice(0, 4), 'events'], [null, 'failure']]) {
    const alert = await openPage(browser, null, { width: 520, height: 860 });
    await alert.route('**/api/alert', (route) => (events
      ? route.fulfill({ json: { events } })
      : route.fulfill({ status: 403, contentType: 'text/plain', body: 'forbidden' })));
    await alert.goto(require('./lib/app').BASE + '/alert');
    await alert.waitForFunction(() => document.getElementById('lead').textContent !== '');
    await clean(alert, `alert page: ${what}`);
    await alert.context().close();
  }
});

test('the print page on its own', async () => {
  const p = await openPage(browser, `/print?k=${app.token}&y=5786&kinds=yahrzeit,birthday,wedding,other`, { width: 900, height: 1000 });
  await clean(p, 'print page');
  await p.context().close();
});
