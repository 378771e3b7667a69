'use strict';
// Search finds the Hebrew date as written and the civil date; the print tab offers the year
// before and this year to nine years ahead, and says what to do when no kind is ticked; the
// controls have the page's focus ring.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, texts } = require('./lib/pages');
const { shot } = require('./lib/shots');
const { violations } = require('./lib/axe');

let app, browser, page;
const P = (id, name, kind, day, month, year, extra = {}) => Object.assign({ id, name, kind, day, month, year }, extra);
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: { accepted: true, days: [7, 1, 0], hour: 9, people: [
    P('00000000000000a1', 'סבא משה', 'yahrzeit', 20, 10, 5770),                          // 20 Tevet
    P('00000000000000a2', 'נועה', 'birthday', 3, 2, 5775, { greg: '2015-04-22' }),        // 3 Iyar
    P('00000000000000a3', 'הורים', 'wedding', 10, 5, 5750),                               // 10 Av
    P('00000000000000a4', 'דודה', 'birthday', 1, 12, 5760),                               // 1 Adar (I)
  ] } });
  browser = await launch();
  page = await mainPage(browser, { width: 800, height: 600 });
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

async function found(q) {
  await page.fill('#search', q);
  return (await texts(page, '#allList .who')).sort();
}

test('search by month, by day and month as written, and by civil date', async () => {
  await page.click('#t-all');
  assert.deepEqual(await found('טבת'), ['סבא משה']);
  assert.deepEqual(await found('בטבת'), ['סבא משה']);
  assert.deepEqual(await found('כ\' בטבת'), ['סבא משה']);
  assert.deepEqual(await found('כ טבת'), ['סבא משה']);
  assert.deepEqual(await found('אב'), ['הורים']);       // the month Av, not every "אב" inside a word of a date
  assert.deepEqual(await found('אייר'), ['נועה']);
  assert.deepEqual(await found('22.4.2015'), ['נועה']);
  assert.deepEqual(await found('נועה'), ['נועה']);
  await page.fill('#search', 'טבת');
  await shot(page, 'search-month-800x600', 'the list of all dates searched by the month "טבת"');
  await page.fill('#search', '');
});

test('the print tab offers the year before and this year to nine years ahead; no kind says what to do', async () => {
  await page.click('#t-print');
  const years = await page.$$eval('#pYear option', (o) => o.map((x) => Number(x.value)));
  assert.deepEqual(years, [5785, 5786, 5787, 5788, 5789, 5790, 5791, 5792, 5793, 5794, 5795]);
  assert.equal(await page.inputValue('#pYear'), '5786');
  assert.equal(await page.textContent('#pYear option[value="5795"]'), 'שנת תשצ"ה');
  // The farthest year previews and saves.
  await page.selectOption('#pYear', '5795');
  await page.waitForFunction(() => (document.getElementById('frame').getAttribute('src') || '').includes('y=5795'));
  const pdfLess = await app.api('/api/docx', { year: 5795, kinds: ['yahrzeit'] });
  assert.equal(pdfLess.name, 'לוח תאריכים תשצה.docx');
  for (const c of await page.$$('input[name=pk]')) await c.uncheck();
  assert.equal(await page.isVisible('#frame'), false);
  assert.equal(await page.textContent('#frameEmpty'), 'סמנו לפחות סוג אחד ב"מה להכניס ללוח", ואז יופיע כאן הלוח.');
  assert.deepEqual(await violations(page), []);
  await shot(page, 'print-empty-800x600', 'the print tab with no kind ticked: the note in place of the preview; the year list open to nine years ahead');
  await page.check('input[name=pk][value=yahrzeit]');
  assert.equal(await page.isVisible('#frameEmpty'), false);
  assert.equal(await page.isVisible('#frame'), true);
});

test('drop-down lists and check boxes get the focus ring of the buttons', async () => {
  await page.click('#t-print');
  const ring = (sel) => page.$eval(sel, (e) => { const s = getComputedStyle(e); return [s.outlineStyle, s.outlineWidth]; });
  await page.focus('#print');
  await page.keyboard.press('Shift+Tab');
  await page.focus('#pYear');
  await page.keyboard.press('Tab');  // to the first kind box, by keyboard
  await page.keyboard.press('Shift+Tab');  // back to the year list, by keyboard
  assert.deepEqual(await ring('#pYear'), ['solid', '3px']);
  await page.keyboard.press('Tab');
  assert.deepEqual(await ring('input[name=pk][value=yahrzeit]'), ['solid', '3px']);
  await page.click('#t-all');
  await page.focus('#search');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  assert.deepEqual(await ring('#search'), ['solid', '3px']);
  // The browser's bright blue clear button is replaced by one drawn in the page's colours.
  await page.fill('#search', 'x');
  const clear = await page.evaluate(() => Array.from(document.styleSheets[0].cssRules)
    .find((r) => r.selectorText === '#search::-webkit-search-cancel-button'));
  assert.ok(clear, 'a rule for the clear button');
  await shot(page, 'search-clear-800x600', 'the search field focused, with its clear button in the page\'s colours');
  await page.fill('#search', '');
});
