'use strict';
// The printable calendar's page in a real browser: its rows, its texts, the fit inside a frame
// and printing itself with "auto=1".
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp, BASE } = require('./lib/app');
const { launch, openPage } = require('./lib/browser');
const { portFree } = require('./lib/port');

// 26 Kislev 5786: the calendars of 5785 to 5789 can be made.
const TODAY = '2025-12-16';
const TRICKY = '</script><b>מודגש</b> & "שות\'"';
const TRICKY_NOTE = 'a & <i>b</i> </script>';
const person = (id, name, kind, day, month, year, note = '') => ({ id, name, kind, day, month, year, note });
const PEOPLE = [
  person('00000000000000a1', 'סבתא רחל', 'yahrzeit', 10, 10, 5770, 'נר נשמה'),
  person('00000000000000a2', TRICKY, 'wedding', 20, 10, 5775, TRICKY_NOTE),
  person('00000000000000a3', 'אורי', 'birthday', 14, 12, 5772),
  person('00000000000000a4', 'אביגיל', 'birthday', 14, 12, 5772),
  person('00000000000000a5', 'דנה ויוסי', 'wedding', 3, 8, 5775),
  person('00000000000000a6', 'סבא משה', 'yahrzeit', 5, 6, 5750),
  // Stored in 5786: its first occurrence is in 5787, so it is in no row of 5786.
  person('00000000000000a7', 'נולד השנה', 'birthday', 1, 9, 5786),
];
const ALL = 'yahrzeit,birthday,wedding,other';

let app, browser;
before(async () => {
  await portFree();
  app = await startApp({ time: `${TODAY} 10:00:00`, settings: { accepted: true, people: PEOPLE, days: [7, 1, 0], hour: 9 } });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

const printPath = (y, kinds, extra = '') => `/print?k=${app.token}&y=${y}&kinds=${kinds}${extra}`;

// The table body as it reads: "# month" for a month row, the name for an event row, "- text" for
// a row of another kind.
function outline(frame) {
  return frame.$$eval('#rows > tr', (trs) => trs.map((tr) => {
    const td = tr.cells[0];
    if (td.classList.contains('month')) return '# ' + td.textContent;
    if (tr.cells.length === 5) return tr.cells[3].querySelector('.name').textContent;
    return '- ' + td.textContent;
  }));
}

// A page of the program's origin that holds the print page in a frame of the given width.
async function framed(width, query) {
  const page = await openPage(browser, null, { width: 1000, height: 700 });
  await page.route(`${BASE}/frame-host`, (route) => route.fulfill({
    contentType: 'text/html; charset=utf-8',
    body: `<!DOCTYPE html><body style="margin:0"><iframe id="f" src="${query}" style="width:${width}px;height:600px;border:0"></iframe></body>`,
  }));
  await page.goto(`${BASE}/frame-host`);
  const handle = await page.waitForSelector('#f');
  const frame = await handle.contentFrame();
  await frame.waitForFunction(() => document.getElementById('title').textContent !== '');
  return { page, frame };
}
const zoomOf = (frame) => frame.evaluate(() => document.body.style.zoom);
// The browser keeps a zoom to six significant digits.
const sameZoom = (got, want) => (want === '' ? got === '' : Math.abs(Number(got) - want) < 1e-5);

test('month rows stand before the first event of each month, events in calendar order', async () => {
  const page = await openPage(browser, printPath(5786, ALL));
  assert.deepEqual(await outline(page), [
    '# חשוון תשפ"ו', 'דנה ויוסי',
    '# טבת תשפ"ו', 'סבתא רחל', TRICKY,
    '# אדר תשפ"ו', 'אביגיל', 'אורי',
    '# אלול תשפ"ו', 'סבא משה',
  ]);
  assert.equal(await page.textContent('#title'), 'לוח התאריכים לשנת תשפ"ו');
  assert.equal(await page.title(), 'לוח התאריכים לשנת תשפ"ו');
  assert.equal(await page.textContent('#sub'), 'יארצייטים · ימי הולדת · ימי נישואין ותאריכים נוספים · מתשרי ועד אלול');
  assert.equal(await page.$$eval('#rows td.month', (tds) => tds.every((td) => td.colSpan === 5)), true);

  // One row in full, cell by cell.
  const row = await page.$$eval('#rows > tr', (trs) => {
    const tr = trs.find((t) => t.cells.length === 5 && t.cells[3].textContent.startsWith('סבתא רחל'));
    return [...tr.cells].map((c) => ({
      text: c.textContent,
      parts: [...c.children].map((s) => s.className + ':' + s.textContent),
      bold: getComputedStyle(c).fontWeight,
      wrap: getComputedStyle(c).whiteSpace,
    }));
  });
  assert.deepEqual(row.map((c) => c.text), ["י' בטבת", 'שלישי', '30.12.2025', 'סבתא רחלנר נשמה', 'יארצייט · 16 שנים']);
  assert.deepEqual(row[3].parts, ['name:סבתא רחל', 'sm:נר נשמה']);
  assert.deepEqual(row[4].parts, ['dot exact k-yahrzeit:']);
  assert.equal(row[0].bold, '700');
  assert.deepEqual(row.slice(0, 3).map((c) => c.wrap), ['nowrap', 'nowrap', 'nowrap']);
  // A name without a note has no note line.
  assert.deepEqual(await page.$$eval('#rows > tr', (trs) => [...trs.find((t) => t.textContent.includes('אורי')).cells[3].children].map((s) => s.className)), ['name']);

  // The dots' colours, by kind.
  const dots = await page.$$eval('#rows .dot', (ds) => [...new Set(ds.map((d) => d.className.split(' ').pop() + ' ' + getComputedStyle(d).backgroundColor))].sort());
  assert.deepEqual(dots, ['k-birthday rgb(217, 166, 52)', 'k-wedding rgb(192, 86, 122)', 'k-yahrzeit rgb(11, 29, 73)']);

  // Right to left: the first header cell stands at the right.
  const heads = await page.$$eval('thead th', (ths) => ths.map((th) => ({ text: th.textContent, right: th.getBoundingClientRect().right })));
  assert.deepEqual(heads.map((h) => h.text), ['תאריך עברי', 'יום', 'לועזי', 'שם', 'מה']);
  for (let i = 1; i < heads.length; i++) assert.ok(heads[i].right < heads[i - 1].right, heads[i].text);
  assert.match(await page.textContent('#credit'), /^הלוח נוצר בחינם בתוכנה של "Ormelin" · \S+$/);
  // The credit reads right to left: the quotes stay around the name, the address comes last.
  const lefts = await page.$eval('#credit', (c) => {
    const text = c.textContent;
    const nodes = [];
    const walker = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
    for (let n; (n = walker.nextNode());) nodes.push(n);
    const left = (from, length) => {
      let at = 0;
      for (const n of nodes) {
        if (from < at + n.data.length) {
          const r = document.createRange();
          r.setStart(n, from - at);
          r.setEnd(n, from - at + length);
          return r.getBoundingClientRect().left;
        }
        at += n.data.length;
      }
      return NaN;
    };
    const q = text.indexOf('"');
    return [left(text.indexOf('של'), 2), left(q, 1), left(q + 1, 7), left(q + 8, 1),
      left(text.indexOf('·'), 1), left(text.lastIndexOf(' ') + 1, 3)];
  });
  for (let i = 1; i < lefts.length; i++) assert.ok(lefts[i] < lefts[i - 1], `credit part ${i} at ${lefts}`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the chosen kinds decide the rows; two months give two month rows', async () => {
  const page = await openPage(browser, printPath(5786, 'birthday,wedding'));
  assert.deepEqual(await outline(page), [
    '# חשוון תשפ"ו', 'דנה ויוסי', '# טבת תשפ"ו', TRICKY, '# אדר תשפ"ו', 'אביגיל', 'אורי',
  ]);
  await page.goto(BASE + printPath(5787, 'birthday'));
  // The one stored in 5786 comes in from 5787 on; Adar falls in Adar II of a leap year.
  assert.deepEqual(await outline(page), ['# כסלו תשפ"ז', 'נולד השנה', "# אדר ב' תשפ\"ז", 'אביגיל', 'אורי']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('with nothing to show the table holds its header, the empty row and its footer', async () => {
  const page = await openPage(browser, printPath(5786, 'other'));
  assert.deepEqual(await outline(page), ['- עוד אין תאריכים בלוח. מוסיפים אותם בחלון התוכנה.']);
  assert.equal(await page.$eval('#rows td', (td) => td.colSpan), 5);
  assert.equal(await page.$$eval('thead tr', (r) => r.length), 1);
  assert.equal(await page.$$eval('tfoot tr', (r) => r.length), 1);
  assert.equal(await page.$$eval('table tr', (r) => r.length), 3);
  assert.equal(await page.textContent('#sub'), 'תאריכים נוספים · מתשרי ועד אלול');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a name and a note holding a closing script tag and an ampersand are shown as typed', async () => {
  const page = await openPage(browser, printPath(5786, 'wedding'));
  const cell = await page.$$eval('#rows > tr', (trs) => {
    const tr = trs.find((t) => t.cells.length === 5 && t.cells[2].textContent === '9.1.2026');
    return { name: tr.querySelector('.name').textContent, note: tr.querySelector('.sm').textContent,
      elements: tr.cells[3].querySelectorAll('*').length };
  });
  assert.deepEqual(cell, { name: TRICKY, note: TRICKY_NOTE, elements: 2 });
  // Nothing of the data became markup or ran as script.
  assert.equal(await page.$$eval('#rows b, #rows i', (e) => e.length), 0);
  assert.equal(await page.$$eval('script', (s) => s.length), 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('inside a narrow frame the sheet is zoomed to fit; at 810 px and wider it is not', async () => {
  const { page, frame } = await framed(500, printPath(5786, ALL));
  assert.equal(await frame.evaluate(() => window.innerWidth), 500);
  assert.ok(sameZoom(await zoomOf(frame), (500 - 16) / 794), await zoomOf(frame));
  // The zoomed sheet fits: nothing to scroll sideways.
  assert.ok(await frame.evaluate(() => document.documentElement.scrollWidth <= 500));

  // Every resize of the frame fits again.
  const widths = [[810, ''], [809, (809 - 16) / 794], [1200, ''], [600, (600 - 16) / 794]];
  for (const [w, want] of widths) {
    await page.$eval('#f', (f, px) => { f.style.width = px + 'px'; }, w);
    await frame.waitForFunction((px) => window.innerWidth === px, w);
    // The resize handler runs once the frame has its new width.
    await frame.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => r(true))));
    const got = await zoomOf(frame);
    assert.ok(sameZoom(got, want), `width ${w}: zoom "${got}"`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('as a top-level window the page is never zoomed, however narrow', async () => {
  for (const width of [500, 1200]) {
    const page = await openPage(browser, printPath(5786, ALL), { width, height: 700 });
    assert.equal(await zoomOf(page), '', `width ${width}`);
    await page.setViewportSize({ width: 400, height: 700 });
    await page.waitForFunction(() => window.innerWidth === 400);
    assert.equal(await zoomOf(page), '');
    await page.context().close();
  }
});

test('"auto=1" opens the print dialogue after 300 ms and closes the window after printing', async () => {
  const cases = [
    ['&auto=1', true], ['&auto=10', true], ['&auto=1&x=2', true],
    ['&auto=0', false], ['&xauto=1', false], ['&auto=', false], ['', false],
  ];
  for (const [extra, prints] of cases) {
    const context = await browser.newContext({ viewport: { width: 900, height: 700 } });
    // Timers run only when the test moves the clock on.
    const start = Date.parse(`${TODAY}T10:00:00Z`);
    await context.clock.install({ time: start });
    await context.clock.pauseAt(start + 1000);
    await context.addInitScript(() => {
      window.printed = 0;
      window.print = () => { window.printed++; };
    });
    // Opened by a script, as the main window opens it, so that it may close itself.
    const opener = await context.newPage();
    await opener.route(`${BASE}/frame-host`, (route) => route.fulfill({ contentType: 'text/html', body: '<!DOCTYPE html><p>host</p>' }));
    await opener.goto(`${BASE}/frame-host`);
    const [popup] = await Promise.all([
      context.waitForEvent('page'),
      opener.evaluate((u) => { window.open(u); }, printPath(5786, ALL, extra)),
    ]);
    await popup.waitForFunction(() => document.getElementById('title').textContent !== '');
    await popup.clock.runFor(299);
    assert.equal(await popup.evaluate(() => window.printed), 0, extra);
    await popup.clock.runFor(1);
    assert.equal(await popup.evaluate(() => window.printed), prints ? 1 : 0, extra);
    await popup.clock.runFor(5000);
    assert.equal(await popup.evaluate(() => window.printed), prints ? 1 : 0, `${extra}: once only`);

    const closed = popup.waitForEvent('close', { timeout: 5000 }).then(() => true, () => false);
    await popup.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    if (prints) {
      assert.equal(await closed, true, `${extra}: closes after printing`);
    } else {
      // A window that did not ask to print stays open after a print the user started.
      await popup.clock.runFor(1000);
      assert.equal(popup.isClosed(), false, extra);
    }
    await context.close();
  }
});

test('Yizkor is a kind of the print tab: unticked at first, then in the preview and on the page', async () => {
  const { mainPage } = require('./lib/pages');
  const main = await mainPage(browser);
  await main.click('#t-print');
  const box = 'input[name=pk][value=yizkor]';
  assert.equal(await main.textContent(`label:has(${box})`), 'יזכור');
  assert.equal(await main.isChecked(box), false);
  await main.check(box);
  assert.match(await main.getAttribute('#frame', 'src'), /&kinds=yahrzeit,birthday,wedding,other,yizkor$/);
  await main.close();

  // The family's two yahrzeits are remembered on the four Yizkor days of 5786 (no place: abroad).
  const page = await openPage(browser, printPath(5786, 'yizkor'));
  assert.deepEqual(await outline(page), [
    '# תשרי תשפ"ו', 'יזכור', 'יזכור',
    '# ניסן תשפ"ו', 'יזכור',
    '# סיוון תשפ"ו', 'יזכור',
  ]);
  assert.equal(await page.textContent('#sub'), 'יזכור · מתשרי ועד אלול');
  const whats = await page.$$eval('#rows td.kind', (tds) => tds.map((td) => td.textContent));
  assert.ok(whats.every((w) => w.includes('סבתא רחל, סבא משה')), whats.join(' | '));
  await page.close();
});
