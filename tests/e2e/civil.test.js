'use strict';
// A civil date is typed and shown day first, whatever the browser's language, in the years the
// program takes; a date entered after sunset says so beside its civil date.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, openAdd, converted, previewText, toast, hideToast } = require('./lib/pages');
const { shot } = require('./lib/shots');

let app, browser, page;
const OLD = { id: 'aaaa0001', name: 'סבתא רחל', kind: 'yahrzeit', year: 5775, month: 12, day: 13, greg: '2015-03-03', sunset: true };
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00',
    settings: { accepted: true, people: [OLD], days: [7, 1, 0], hour: 9 } });
  // An English browser: its own date field would read 10.3.2027 as 3 October.
  browser = await launch({ lang: 'en-US' });
  page = await mainPage(browser, { locale: 'en-US', width: 800, height: 600 });
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

async function typeCivil(text) {
  await page.fill('#gDate', '');
  await previewText(page, 'בחרו תאריך');
  await page.fill('#gDate', text);
}

test('a civil date is read day first under an English browser, and saved as that day', async () => {
  const march = await app.api('/api/convert', { greg: '2027-03-10', sunset: false });
  const eve = await app.api('/api/convert', { greg: '2027-03-10', sunset: true });
  await openAdd(page);
  await page.check('input[name=mode][value=greg]');
  for (const typed of ['10.3.2027', '10/03/2027', '10-3-2027', ' 10.03.2027 ']) {
    await typeCivil(typed);
    assert.ok((await converted(page)).startsWith(march.heb), typed);
  }
  await page.check('#sunset');
  await previewText(page, eve.heb);
  assert.ok((await page.textContent('#preview')).includes('10.3.2027 אחרי השקיעה'));
  await shot(page, 'civil-date-800x600', 'the add dialog in civil mode under an English browser: 10.3.2027 typed day first, after sunset, with its Hebrew date');
  await page.fill('#name', 'דוד');
  await page.click('#saveBtn');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  const saved = app.readSettings().people.find((p) => p.name === 'דוד');
  assert.equal(saved.greg, '2027-03-10');
  assert.equal(saved.sunset, true);
  assert.deepEqual([saved.day, saved.month, saved.year], [eve.day, eve.month, eve.year]);
});

test('civil years from 1800 to 2239 are taken; others get the error of a date out of range', async () => {
  await hideToast(page);
  await openAdd(page);
  await page.check('input[name=mode][value=greg]');
  const cases = [['1.1.1800', true], ['31.12.2239', true], ['31.12.1799', false], ['1.1.2240', false],
    ['10.3.1500', false], ['1.1.0001', false], ['30.2.2027', false]];
  for (const [typed, ok] of cases) {
    await typeCivil(typed);
    if (ok) await converted(page);
    else assert.equal(await previewText(page, 'התאריך לא תקין'), 'התאריך לא תקין', typed);
  }
  // Something that is not a day-first date says how to write one, and cannot be saved.
  await typeCivil('3/10');
  await previewText(page, 'כתבו את התאריך הלועזי כך');
  await page.fill('#name', 'x');
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'כתבו את התאריך הלועזי כך: יום.חודש.שנה, למשל 10.3.2027'), true);
  await page.click('#cancelBtn');
});

test('every civil date in the list is d.m.yyyy, and an entry after sunset says so in the list and the dialog', async () => {
  await hideToast(page);
  await page.click('#t-all');
  const dateOf = (name) => page.$$eval('#allList .row', (rows, n) =>
    rows.find((r) => r.querySelector('.who').textContent === n).querySelector('.c-date').textContent, name);
  assert.ok((await dateOf('סבתא רחל')).endsWith(' · 3.3.2015 אחרי השקיעה'), await dateOf('סבתא רחל'));
  assert.ok((await dateOf('דוד')).endsWith(' · 10.3.2027 אחרי השקיעה'));
  // The next occurrences and today's date use the same form.
  const civil = await page.$$eval('#allList .c-next .part, #todayGreg', (els) => els.map((e) => e.textContent));
  assert.ok(civil.some((t) => /^\d{1,2}\.\d{1,2}\.\d{4}$/.test(t)));
  assert.ok(civil.every((t) => !/\b0\d\./.test(t)), civil.join(' | '));
  await shot(page, 'civil-list-800x600', 'the list of all dates: civil dates as d.m.yyyy, "אחרי השקיעה" beside a date entered after sunset');
  await page.click('[aria-label="עריכת סבתא רחל"]');
  await page.waitForSelector('#editDlg', { state: 'visible' });
  assert.equal(await page.inputValue('#gDate'), '3.3.2015');
  assert.ok(await page.isChecked('#sunset'));
  await converted(page);
  assert.ok((await page.textContent('#preview')).includes('3.3.2015 אחרי השקיעה · זה התאריך העברי שיישמר'));
  await page.click('#cancelBtn');
});
