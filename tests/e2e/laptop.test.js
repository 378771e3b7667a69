'use strict';
// The main window on a laptop's screen: dialogs that fit, a message strip that covers nothing,
// the list of all dates at half a screen's width, the print tab's sides, the credit in its place,
// and icons that need no emoji font.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp, addDays } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, toast, openAdd } = require('./lib/pages');
const { box, overlap, reachable } = require('./lib/layout');

const TODAY = '2025-12-16';
const LAPTOPS = [[1366, 696], [1280, 720]];
let app, browser;

before(async () => {
  app = await startApp({ time: `${TODAY} 10:00:00`, settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  const family = [[0, 'סבתא רחל בת שרה ז"ל', 'yahrzeit', 'נר נשמה בבית הכנסת'], [3, 'נועה', 'birthday'],
    [5, 'ההורים', 'wedding'], [9, 'סבא יעקב בן אברהם ז"ל', 'yahrzeit'], [12, 'אורי', 'birthday'],
    [17, 'דוד ומיכל', 'wedding'], [21, 'יום עלייה לארץ', 'other'], [26, 'אביגיל', 'birthday'],
    [33, 'דודה חנה ז"ל', 'yahrzeit'], [40, 'יונתן', 'birthday'], [48, 'רות ובועז', 'wedding'],
    [55, 'תמר', 'birthday'], [120, 'סבא משה ז"ל', 'yahrzeit'], [200, 'איתי', 'birthday']];
  for (const [days, name, kind, note] of family) await app.addOn(addDays(TODAY, days), { name, kind, note });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// The edit dialog at its tallest: a civil date in Adar of a common year shows the Adar choice.
async function tallDialog(page) {
  await openAdd(page);
  await page.check('input[name=mode][value=greg]');
  await page.fill('#gDate', '2025-03-13');
  await page.waitForSelector('#adarBox', { state: 'visible' });
}
async function assertReachable(page, sels, what) {
  for (const sel of sels) assert.equal(await reachable(page, sel), '', `${what}: ${sel}`);
}

test('the edit dialog keeps its buttons in view and clear of the message strip on a laptop', async () => {
  for (const [width, height] of LAPTOPS) {
    const what = `${width}x${height}`;
    const page = await mainPage(browser, { width, height });
    await tallDialog(page);
    await assertReachable(page, ['#saveBtn', '#cancelBtn', '#editX'], what);

    // A message while the dialog is open: the dialog ends above the strip.
    await page.click('#saveBtn');
    await toast(page, 'כתבו שם');
    await assertReachable(page, ['#saveBtn', '#cancelBtn', '#toastX'], `${what}, with a failure showing`);
    assert.equal(overlap(await box(page, '#toast'), await box(page, '#editDlg .dlg')), false, what);

    // After a save the strip stays for seconds; the next date is added meanwhile.
    await page.fill('#name', 'שם לבדיקה ' + width);
    await page.click('#saveBtn');
    await page.waitForSelector('#editDlg', { state: 'hidden' });
    await page.waitForFunction(() => document.getElementById('toastText').textContent.startsWith('נוסף!'));
    await tallDialog(page);
    await assertReachable(page, ['#saveBtn', '#cancelBtn', '#toastX'], `${what}, after a save`);
    // The fields scroll between the heading and the buttons; the note field can be reached.
    await page.focus('#note');
    await assertReachable(page, ['#note'], `${what}, the last field`);
    await page.context().close();
  }
  // The other tests see the family alone.
  for (const p of (await app.api('/api/state')).people) if (p.name.startsWith('שם לבדיקה')) await app.api('/api/delete', { id: p.id });
});

// The text of the next-occurrence column of the row named `name`, and on how many lines
// "בעוד N ימים" stands (its pieces' distinct tops).
function nextColumn(page, name) {
  return page.$$eval('#allList .row', (rows, n) => {
    const row = rows.find((r) => r.querySelector('.who').textContent === n);
    const col = row.querySelector('.c-next');
    const walker = document.createTreeWalker(col, NodeFilter.SHOW_TEXT);
    let lines = 0;
    for (let t; (t = walker.nextNode());) {
      const at = t.data.indexOf('בעוד ');
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(t, at);
      range.setEnd(t, t.data.length);
      lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
    }
    return { text: col.textContent, lines };
  }, name);
}

test('the list of all dates keeps both date columns at 820, 960 and 1366 pixels', async () => {
  for (const width of [820, 960, 1366]) {
    const page = await mainPage(browser, { width, height: 800 });
    await page.click('#t-all');
    const rows = await page.$$('#allList .row');
    assert.equal(rows.length, 14);
    for (const row of rows) {
      const name = await row.$eval('.who', (w) => w.textContent);
      const parts = {};
      for (const sel of ['.who', '.c-date', '.c-next', '.acts']) parts[sel] = await row.$eval(sel, (e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
      });
      const rowBox = await row.evaluate((e) => e.getBoundingClientRect().toJSON());
      for (const [sel, b] of Object.entries(parts)) {
        assert.ok(b.width > 0 && b.height > 0, `${width}: ${name} ${sel} shows`);
        assert.ok(b.left >= rowBox.left && b.right <= rowBox.right + 0.5, `${width}: ${name} ${sel} inside its row`);
      }
      const pairs = [['.who', '.c-date'], ['.who', '.c-next'], ['.c-date', '.c-next'], ['.c-next', '.acts'], ['.c-date', '.acts']];
      for (const [a, b] of pairs) assert.equal(overlap(parts[a], parts[b]), false, `${width}: ${name} ${a} and ${b}`);
    }
    const soon = await nextColumn(page, 'נועה');
    assert.ok(soon.text.endsWith(' · בעוד 3 ימים'), soon.text);
    assert.equal(soon.lines, 1, `${width}: "בעוד 3 ימים" on one line`);
    await page.context().close();
  }
});

test('the print tab has its box of controls on the left and the preview on the right', async () => {
  const page = await mainPage(browser, { width: 1366, height: 800 });
  await page.click('#t-print');
  const controls = await box(page, '#p-print .box');
  const frame = await box(page, '#frame');
  assert.ok(controls.right <= frame.left, `controls ${JSON.stringify(controls)}, preview ${JSON.stringify(frame)}`);
  assert.ok(frame.right > 1366 / 2, 'the preview stands on the right');

  // In one column, the controls come first, above the preview.
  await page.setViewportSize({ width: 820, height: 800 });
  await page.waitForFunction(() => window.innerWidth === 820);
  const narrow = [await box(page, '#p-print .box'), await box(page, '#frame')];
  assert.ok(narrow[0].bottom <= narrow[1].top, JSON.stringify(narrow));
  await page.context().close();
});

test('the credit covers nothing, wherever the page is scrolled', async () => {
  const page = await mainPage(browser, { width: 1366, height: 696 });
  for (const tab of ['soon', 'all', 'print', 'settings']) {
    await page.click(`#t-${tab}`);
    const end = await page.evaluate(() => document.documentElement.scrollHeight - window.innerHeight);
    assert.ok(tab === 'print' || end > 0, `${tab}: the page scrolls`);
    for (let y = 0; ; y = Math.min(end, y + 97)) {
      await page.evaluate((top) => window.scrollTo(0, top), y);
      const hits = await page.evaluate(() => {
        const c = document.querySelector('.credit').getBoundingClientRect();
        return [...document.querySelectorAll('.card, .row, .box, #frame, .panel-head, .group')].filter((e) => {
          const r = e.getBoundingClientRect();
          return r.width && r.height && r.left < c.right && c.left < r.right && r.top < c.bottom && c.top < r.bottom;
        }).map((e) => e.className || e.id);
      });
      assert.deepEqual(hits, [], `${tab} scrolled to ${y}`);
      if (y >= end) break;
    }
  }
  await page.context().close();
});

test('tabs and buttons draw their icons themselves and keep the words of their names', async () => {
  const page = await mainPage(browser);
  // Whatever a page shows as text or placeholder: no character that needs an emoji font.
  const shown = await page.evaluate(() => {
    const out = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let t; (t = walker.nextNode());) if (t.parentElement.closest('script, style') === null) out.push(t.data);
    for (const e of document.querySelectorAll('[placeholder], [title], [aria-label]')) {
      out.push(e.getAttribute('placeholder') || '', e.getAttribute('title') || '', e.getAttribute('aria-label') || '');
    }
    for (const t of document.querySelectorAll('template')) out.push(t.content.textContent);
    return out.join('\n');
  });
  const needFont = [...shown].filter((ch) => /\p{Extended_Pictographic}|\p{Emoji_Presentation}|[\uFE0F\uFF0B]/u.test(ch));
  assert.deepEqual([...new Set(needFont)], []);

  const tabs = await page.$$eval('[role=tab]', (ts) => ts.map((t) => ({ name: t.textContent.trim(), icon: !!t.querySelector('svg') })));
  assert.deepEqual(tabs, [
    { name: 'הקרובים', icon: true }, { name: 'כל התאריכים 14', icon: true },
    { name: 'לוח שנתי להדפסה', icon: true }, { name: 'תזכורות והגדרות', icon: true }]);
  assert.equal((await page.textContent('#addBtn')).trim(), 'הוספת תאריך');
  // Each drawn icon has a size and a shape, and the page has every picture it refers to.
  const icons = await page.$$eval('[role=tab] svg, #addBtn svg', (ss) => ss.map((s) => {
    const r = s.getBoundingClientRect();
    const use = s.querySelector('use');
    const target = use && document.querySelector(use.getAttribute('href'));
    return r.width >= 16 && r.height >= 16 && !!target && target.children.length > 0;
  }));
  assert.deepEqual(icons, [true, true, true, true, true]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
