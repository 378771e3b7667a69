'use strict';
// The add dialog on small screens: at 800x600 and 1366x696 its heading, the name and the save
// button show without scrolling inside it, in Hebrew and civil mode and with the Adar box; no
// label is cut; a message does not cover the control it answers.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, openAdd, converted, hideToast } = require('./lib/pages');
const { shot } = require('./lib/shots');
const { violations } = require('./lib/axe');

let app, browser;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// Whether the dialog's body needs no scrolling, and its heading, name, save button and every
// label lie whole inside the window and the dialog.
async function fits(page) {
  return page.evaluate(() => {
    const body = document.querySelector('#editDlg .dlg-body');
    const dlg = document.querySelector('#editDlg .dlg').getBoundingClientRect();
    const whole = (e) => {
      const r = e.getBoundingClientRect();
      return r.height > 0 && r.top >= dlg.top - 0.5 && r.bottom <= dlg.bottom + 0.5 && r.bottom <= innerHeight &&
        r.left >= dlg.left - 0.5 && r.right <= dlg.right + 0.5;
    };
    const bad = [];
    if (body.scrollHeight > body.clientHeight + 1) bad.push(`body scrolls ${body.scrollHeight} > ${body.clientHeight}`);
    for (const sel of ['#editTitle', '#name', '#saveBtn', '#kindLbl', '#dateLbl', 'label[for=name]', 'label[for=note]']) {
      if (!whole(document.querySelector(sel))) bad.push(sel + ' not whole');
    }
    for (const e of document.querySelectorAll('#editDlg .lbl, #editDlg label, #editDlg .seg span')) {
      if (e.offsetParent && e.scrollWidth > e.clientWidth + 1) bad.push('cut: ' + e.textContent);
    }
    return bad;
  });
}

for (const [width, height] of [[800, 600], [1366, 696]]) {
  test(`the add dialog fits at ${width}x${height}`, async () => {
    const page = await mainPage(browser, { width, height });
    await openAdd(page);
    await page.selectOption('#hYear', '5785');
    await converted(page);
    assert.deepEqual(await fits(page), [], 'Hebrew');
    // 14 Adar of a common year, a yahrzeit: the Adar box shows.
    await page.selectOption('#hMonth', '12');
    await page.selectOption('#hDay', '14');
    await page.waitForSelector('#adarBox', { state: 'visible' });
    assert.deepEqual(await fits(page), [], 'with the Adar box');
    if (width === 800) await shot(page, 'dialog-adar-800x600', 'the add dialog with the Adar box: heading, name and save button without scrolling');
    await page.check('input[name=mode][value=greg]');
    await page.fill('#gDate', '14.3.2025');
    await converted(page);
    await page.waitForSelector('#adarBox', { state: 'visible' });
    assert.deepEqual(await fits(page), [], 'civil, with the Adar box');
    assert.deepEqual(await violations(page), []);
    if (width === 800) await shot(page, 'dialog-civil-800x600', 'the add dialog in civil mode with the Adar box, whole at 800x600');
    await page.click('#cancelBtn');
    await page.context().close();
  });
}

test('at 800x600 a message moves away from the control it answers', async () => {
  const page = await mainPage(browser, { width: 800, height: 600 });
  await page.click('#t-settings');
  await page.click('#autostart');
  await page.waitForFunction(() => document.getElementById('toastText').textContent === 'ההגדרות נשמרו.');
  const overlap = await page.evaluate(() => {
    const a = document.querySelector('label:has(#autostart)').getBoundingClientRect();
    const t = document.getElementById('toast').getBoundingClientRect();
    return !(a.bottom <= t.top || t.bottom <= a.top || a.right <= t.left || t.right <= a.left);
  });
  assert.equal(overlap, false);
  await shot(page, 'message-aside-800x600', 'the settings tab after ticking the autostart box: the message stands clear of the box');
  await hideToast(page);
  await page.context().close();
});
