'use strict';
// The list of coming dates and the list of all dates, with search, filters and sorting.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp, addDays } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, visible, texts } = require('./lib/pages');

const TODAY = '2025-12-16';
let app, browser, page;

before(async () => {
  app = await startApp({ time: `${TODAY} 10:00:00`, settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  // Stored first, sorted last: its first occurrence is more than 400 days away.
  await app.api('/api/person', { id: '', name: 'בלי הבא', kind: 'other', day: 1, month: 7, year: 5787 });
  await app.addOn(addDays(TODAY, 100), { name: 'רחוק', kind: 'wedding' });
  const soon = [[32, 'שלושים ושניים', 'birthday'], [0, 'היום', 'yahrzeit', 'נר נשמה'], [1, 'מחר', 'birthday'],
    [2, 'מחרתיים', 'birthday'], [3, 'שלושה', 'wedding'], [4, 'ארבעה', 'other'], [7, 'שבעה', 'birthday'],
    [8, 'שמונה', 'yahrzeit'], [31, 'שלושים ואחד', 'other']];
  for (const [days, name, kind, note] of soon) await app.addOn(addDays(TODAY, days), { name, kind, note });
  browser = await launch();
  page = await mainPage(browser);
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// The soon list as it reads: group headings and card names in page order.
function soonOutline() {
  return page.$$eval('#soonList > *', (els) => els.map((e) =>
    e.classList.contains('group') ? '# ' + e.textContent : e.querySelector('.who').textContent));
}
async function card(name) {
  const cards = await page.$$('#soonList .card');
  for (const c of cards) if ((await c.$eval('.who', (w) => w.textContent)) === name) return c;
  throw new Error('no card ' + name);
}

test('the coming dates are grouped by week, month and later, in date order', async () => {
  assert.deepEqual(await soonOutline(), [
    '# השבוע הקרוב', 'היום', 'מחר', 'מחרתיים', 'שלושה', 'ארבעה', 'שבעה',
    '# החודש הקרוב', 'שמונה', 'שלושים ואחד',
    '# בהמשך', 'שלושים ושניים']);
});

test('chips, highlights and evening lines follow the days left', async () => {
  const cases = [
    { name: 'היום', chip: 'היום', near: true, eve: 'התחיל אתמול בערב' },
    { name: 'מחר', chip: 'מחר', near: true, eve: 'מתחיל ביום ' },
    { name: 'מחרתיים', chip: 'מחרתיים', near: true, eve: 'מתחיל ביום ' },
    { name: 'שלושה', chip: 'בעוד3 ימים', near: true, eve: 'מתחיל ביום ' },
    { name: 'ארבעה', chip: 'בעוד4 ימים', near: false, eve: 'מתחיל ביום ' },
    { name: 'שלושים ושניים', chip: 'בעוד32 ימים', near: false, eve: 'מתחיל ביום ' },
  ];
  for (const c of cases) {
    const el = await card(c.name);
    assert.equal(await el.$eval('.chip', (x) => x.textContent), c.chip, c.name);
    assert.equal(await el.evaluate((x) => x.classList.contains('near')), c.near, c.name);
    const when = await el.$eval('.when', (x) => x.textContent);
    assert.match(when, /^.+ · יום .+, \d{1,2}\.\d{1,2}\.\d{4} · /, c.name);
    assert.ok(when.endsWith(c.eve) || when.includes(' · ' + c.eve), `${c.name}: ${when}`);
  }
  const today = await card('היום');
  assert.equal(await today.$eval('.what', (x) => x.textContent), 'יארצייט · 10 שנים');
  assert.equal(await today.$eval('.note', (x) => x.textContent), 'נר נשמה');
  assert.equal(await (await card('מחר')).$('.note'), null);
});

test('the list of all dates is sorted by the next date, those without one last', async () => {
  await page.click('#t-all');
  assert.equal(await page.textContent('#countAll'), '11');
  assert.deepEqual(await texts(page, '#allList .row .who'), ['היום', 'מחר', 'מחרתיים', 'שלושה', 'ארבעה', 'שבעה',
    'שמונה', 'שלושים ואחד', 'שלושים ושניים', 'רחוק', 'בלי הבא']);
  const next = await texts(page, '#allList .row .c-next');
  assert.ok(next[0].startsWith('הפעם הבאה') && next[0].endsWith(' · היום'), next[0]);
  assert.ok(next[1].endsWith(' · מחר'), next[1]);
  assert.ok(next[2].endsWith(' · בעוד 2 ימים'), next[2]);
  // The date without a next time says why.
  assert.equal(next[10], 'הפעם הבאה— התאריך עוד לא הגיע, ולכן אין עדיין פעם הבאה. היא תופיע כשיתקרב יום השנה הראשון שלו.');
  const first = await texts(page, '#allList .row:first-child small');
  assert.deepEqual(first, ['יארצייט · נר נשמה']);
});

test('search keeps names and notes that contain the text, and filters keep one kind', async () => {
  const rows = () => texts(page, '#allList .row .who');
  const cases = [
    { q: 'שלוש', filter: '', want: ['שלושה', 'שלושים ואחד', 'שלושים ושניים'] },
    { q: 'נשמה', filter: '', want: ['היום'] },
    { q: '  מחר ', filter: '', want: ['מחר', 'מחרתיים'] },
    { q: '', filter: 'yahrzeit', want: ['היום', 'שמונה'] },
    { q: '', filter: 'wedding', want: ['שלושה', 'רחוק'] },
    { q: 'שלוש', filter: 'other', want: ['שלושים ואחד'] },
    { q: '', filter: '', want: null },
  ];
  for (const c of cases) {
    await page.click(`#filters button[data-kind="${c.filter}"]`);
    await page.fill('#search', c.q);
    const pressed = await page.$$eval('#filters button', (bs) => bs.filter((b) => b.getAttribute('aria-pressed') === 'true')
      .map((b) => b.dataset.kind));
    assert.deepEqual(pressed, [c.filter]);
    if (c.want) assert.deepEqual(await rows(), c.want, JSON.stringify(c));
    else assert.equal((await rows()).length, 11);
  }
  await page.fill('#search', 'אין כזה');
  assert.equal(await page.textContent('#allList'), 'לא נמצא שום תאריך כזה.');
  await page.fill('#search', '');
});

test('search finds Latin letters in either case', async () => {
  await app.addOn(addDays(TODAY, 50), { name: 'Sarah Levi', kind: 'birthday', note: 'Tel AVIV' });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('countAll').textContent === '12');
  await page.click('#t-all');
  for (const q of ['sarah', 'SARAH', 'Sarah', 'h l', 'aviv', 'Aviv']) {
    await page.fill('#search', q);
    assert.deepEqual(await texts(page, '#allList .row .who'), ['Sarah Levi'], q);
  }
  await page.fill('#search', 'sarahh');
  assert.equal(await page.textContent('#allList'), 'לא נמצא שום תאריך כזה.');
  await page.fill('#search', '');
  await app.api('/api/delete', { id: (await app.api('/api/state')).people.find((p) => p.name === 'Sarah Levi').id });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('countAll').textContent === '11');
});

test('a date entered as a civil date shows it beside the Hebrew date', async () => {
  const c = await app.api('/api/convert', { greg: '2015-03-05', sunset: false });
  await app.api('/api/person', { id: '', name: 'לועזי', kind: 'other', day: c.day, month: c.month, year: c.year, greg: '2015-03-05' });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('countAll').textContent === '12');
  const rows = await page.$$('#allList .row');
  let date = null;
  for (const r of rows) if ((await r.$eval('.who', (w) => w.textContent)) === 'לועזי') date = await r.$eval('.c-date', (x) => x.textContent);
  assert.equal(date, 'התאריך' + c.heb + ' · 5.3.2015');  // d.m.yyyy, as every civil date
});

test('the page remembers its tab, and opens the soon tab for a name it does not know', async () => {
  for (const [stored, shown] of [['print', 'print'], ['settings', 'settings'], ['bogus', 'soon'], [null, 'soon']]) {
    await page.evaluate((v) => (v === null ? localStorage.removeItem('tab') : localStorage.setItem('tab', v)), stored);
    await page.reload();
    await page.waitForFunction(() => document.getElementById('todayHeb').textContent !== '');
    assert.equal(await page.getAttribute(`#t-${shown}`, 'aria-selected'), 'true', String(stored));
    assert.ok(await visible(page, `#p-${shown}`));
  }
});

test('with dates but none in the next two months, the soon tab says so instead of welcoming', async () => {
  const state = await app.api('/api/state');
  for (const p of state.people) if (p.name !== 'רחוק' && p.name !== 'בלי הבא') await app.api('/api/delete', { id: p.id });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('countAll').textContent === '2');
  assert.equal(await page.textContent('#soonList h3'), 'אין תאריכים בחודשיים הקרובים');
  assert.equal(await page.textContent('#soonList p'), 'כל התאריכים נמצאים בלשונית "כל התאריכים".');
  assert.deepEqual(page.errors, []);
});
