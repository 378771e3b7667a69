'use strict';
// The dialogs by keyboard: Tab stays inside an open dialog, and closing one gives the focus back
// to the control that opened it (or, when that control is gone, to the one in its place).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp, addDays } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, converted } = require('./lib/pages');

const TODAY = '2025-12-16';
let app, browser, page;
before(async () => {
  app = await startApp({ time: `${TODAY} 10:00:00`, settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  for (const [days, name] of [[3, 'נועה'], [10, 'אורי'], [20, 'תמר']]) await app.addOn(addDays(TODAY, days), { name });
  browser = await launch();
  page = await mainPage(browser);
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// The focused element, told by its id or its accessible name.
const focused = () => page.evaluate(() => {
  const a = document.activeElement;
  return a === document.body || !a ? 'body' : a.id ? '#' + a.id : a.getAttribute('aria-label') || a.tagName;
});
const waitFocus = (want) => page.waitForFunction((w) => {
  const a = document.activeElement;
  return a && (a.id ? '#' + a.id : a.getAttribute('aria-label')) === w;
}, want);

test('Escape gives the focus back to the button that opened the dialog', async () => {
  for (const [opener, dialog, first] of [['#addBtn', '#editDlg', '#name'], ['#aboutBtn', '#about', '#aboutX']]) {
    await page.focus(opener);
    await page.keyboard.press('Enter');
    await page.waitForSelector(dialog, { state: 'visible' });
    await waitFocus(first);
    await page.keyboard.press('Escape');
    await page.waitForSelector(dialog, { state: 'hidden' });
    assert.equal(await focused(), opener, dialog);
  }
});

test('Tab and Shift+Tab go round inside the open dialog and never reach the page behind it', async () => {
  await page.focus('#addBtn');
  await page.keyboard.press('Enter');
  await waitFocus('#name');
  for (const key of ['Tab', 'Shift+Tab']) {
    const seen = new Set();
    for (let i = 0; i < 30; i++) {
      await page.keyboard.press(key);
      const where = await page.evaluate(() => (document.activeElement.closest('#editDlg') ? document.activeElement.id || document.activeElement.name : 'outside'));
      assert.notEqual(where, 'outside', `${key} ${i + 1}`);
      seen.add(where);
    }
    // It went round: the first and the last control were both reached.
    assert.ok(seen.has('editX') && seen.has('cancelBtn') && seen.has('saveBtn'), [...seen].join(','));
  }
  // Enter on the page's own add button cannot open a second dialog from behind.
  assert.equal(await page.evaluate(() => document.querySelector('header').inert), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.querySelector('header').inert), false);
});

test('after a save the focus is on the same person\'s edit button again', async () => {
  await page.click('#t-all');
  await page.focus('[aria-label="עריכת אורי"]');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#editDlg', { state: 'visible' });
  await converted(page);
  await page.fill('#note', 'הערה חדשה');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  await waitFocus('עריכת אורי');
  assert.equal(app.readSettings().people.find((p) => p.name === 'אורי').note, 'הערה חדשה');
});

test('the delete question gives the focus back on Escape, and to the next row after a delete', async () => {
  await page.focus('[aria-label="מחיקת נועה"]');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#confirmDlg', { state: 'visible' });
  assert.equal(await focused(), '#confirmNo');
  // Tab goes round the two buttons.
  await page.keyboard.press('Tab');
  assert.equal(await focused(), '#confirmYes');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), '#confirmNo');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#confirmDlg', { state: 'hidden' });
  assert.equal(await focused(), 'מחיקת נועה');

  await page.keyboard.press('Enter');
  await page.waitForSelector('#confirmDlg', { state: 'visible' });
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), '#confirmYes');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('countAll').textContent === '2');
  // Her row is gone; the focus is on the delete button of the row now in its place.
  await waitFocus('מחיקת אורי');
});
