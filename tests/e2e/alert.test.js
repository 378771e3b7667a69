'use strict';
// The reminder window's page: what it shows for the latest notice, its chime, and its buttons.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp, addDays, request } = require('./lib/app');
const { launch, openPage } = require('./lib/browser');
const { texts } = require('./lib/pages');
const { until } = require('./lib/wait');

const TODAY = '2025-12-16';
let app, browser;
before(async () => {
  app = await startApp({ time: `${TODAY} 10:00:00`, settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// The alert page at the reminder window's size, with every tone it starts recorded in window.tones.
async function alertPage(query = '', height = 480) {
  const page = await openPage(browser, null, { width: 520, height });
  await page.addInitScript(() => {
    window.tones = [];
    const AC = window.AudioContext;
    if (!AC) return;
    const create = AC.prototype.createOscillator;
    AC.prototype.createOscillator = function () {
      const osc = create.call(this);
      const start = osc.start;
      osc.start = function (...a) { window.tones.push(osc.frequency.value); return start.apply(this, a); };
      return osc;
    };
  });
  const done = page.waitForResponse((r) => r.url().endsWith('/api/alert'));
  await page.goto(`http://127.0.0.1:47822/alert${query}`);
  await done;
  await page.waitForFunction(() => document.getElementById('lead').textContent !== '');
  return page;
}
async function rows(page) {
  return page.$$eval('#list .row', (rs) => rs.map((r) => ({
    lines: [...r.querySelectorAll('.mid > div')].map((d) => d.textContent),
    chip: r.querySelector('.chip').textContent,
    flames: r.querySelectorAll('svg .flick').length,
    leaf: r.querySelector('svg circle[fill="#071331"]') !== null,
  })));
}

test('before any notice the page shows an empty reminder and still chimes', async () => {
  const page = await alertPage();
  assert.equal(await page.textContent('#name'), 'תזכורת');
  assert.equal(await page.textContent('#lead'), 'תאריך חשוב מתקרב:');
  assert.equal((await rows(page)).length, 0);
  assert.deepEqual(await page.evaluate(() => window.tones), [659, 880]);
  assert.match(await page.title(), /: תזכורת$/);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ok');
  await page.context().close();
});

test('one event today', async () => {
  await app.addOn(TODAY, { name: 'סבא אהרן', kind: 'yahrzeit', yearsAgo: 3 });
  await app.api('/api/test');
  const page = await alertPage();
  assert.equal(await page.textContent('#name'), 'תזכורת');
  assert.equal(await page.textContent('#lead'), 'תאריך חשוב מתקרב:');
  const r = await rows(page);
  assert.equal(r.length, 1);
  assert.equal(r[0].chip, 'היום');
  assert.equal(r[0].lines[0], 'סבא אהרן');
  assert.equal(r[0].lines[1], 'יארצייט · 3 שנים');
  assert.match(r[0].lines[2], /^.+ · יום שלישי 16\.12\.2025$/);
  assert.equal(r[0].lines[3], 'התחיל אתמול בערב');
  assert.equal(r[0].flames, 2, 'a candle with two flickering flames');
  await page.context().close();
});

test('three events, in the order of the reply, with the plural title and markup shown as text', async () => {
  await app.addOn(addDays(TODAY, 2), { name: '<b>אמא</b> & "אבא"', kind: 'wedding' });
  await app.addOn(addDays(TODAY, 5), { name: 'דני', kind: 'birthday' });
  await app.api('/api/test');
  const reply = await app.api('/api/alert');
  const page = await alertPage('', 780);
  assert.equal(await page.textContent('#name'), 'תזכורות');
  assert.equal(await page.textContent('#lead'), 'יש כמה תאריכים בימים הקרובים:');
  const r = await rows(page);
  assert.deepEqual(r.map((x) => x.lines[0]), reply.events.map((e) => e.name));
  assert.deepEqual(r.map((x) => x.lines[0]), ['סבא אהרן', '<b>אמא</b> & "אבא"', 'דני']);
  assert.deepEqual(r.map((x) => x.chip), ['היום', 'מחרתיים', 'בעוד5 ימים']);
  assert.equal(await page.$('#list b'), null, 'no markup from a name');
  assert.equal(r[1].lines[3], 'מתחיל ב' + reply.events[1].eve);
  await page.context().close();
});

test('test mode names itself whatever the number of events', async () => {
  const page = await alertPage('?t=1', 780);
  assert.equal(await page.textContent('#name'), 'בדיקת תזכורת');
  assert.equal(await page.textContent('#lead'), 'כך תיראה תזכורת. זו בדיקה בלבד.');
  assert.equal((await rows(page)).length, 3);
  await page.context().close();
});

test('"הבנתי, תודה", "×" and Escape close the window', async () => {
  for (const how of ['ok', 'close', 'Escape']) {
    const opener = await openPage(browser, '/alert');
    const [popup] = await Promise.all([
      opener.waitForEvent('popup'),
      opener.evaluate(() => { window.open('/alert', 'alert', 'width=520,height=480'); }),
    ]);
    await popup.waitForFunction(() => document.getElementById('lead').textContent !== '');
    const closed = popup.waitForEvent('close');
    // The window goes on the key going down, so there is no key-up to wait for.
    // The window may close while the key or click call is still being answered (a loaded machine
    // saw "Target page ... has been closed" from the click); the close is the check.
    if (how === 'Escape') await popup.keyboard.down('Escape').catch(() => {});
    else await popup.click('#' + how).catch(() => {});
    await closed;
    await opener.context().close();
  }
});

test('"לכל התאריכים" turns the window into the main page', async () => {
  const page = await alertPage();
  await Promise.all([page.waitForURL('http://127.0.0.1:47822/'), page.click('#open')]);
  // At the reminder window's width the today box is hidden, so it is waited for as text only.
  await page.waitForSelector('#todayHeb:not(:empty)', { state: 'attached' });
  assert.match(await page.title(), / \| Ormelin$/);
  await page.context().close();
});

test('a page left open from an earlier run shows the failure line and stays silent', async () => {
  const old = (await request('GET', '/alert')).body;
  await app.restart();
  const page = await openPage(browser, null, { width: 520, height: 480 });
  // The window still holds the page of the earlier run; its call now reaches the new run.
  await page.route('http://127.0.0.1:47822/alert', (route) =>
    route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: old }));
  await page.addInitScript(() => { window.tones = []; const AC = window.AudioContext;
    const c = AC.prototype.createOscillator;
    AC.prototype.createOscillator = function () { window.tones.push('tone'); return c.call(this); }; });
  await page.goto('http://127.0.0.1:47822/alert');
  await page.waitForFunction(() => document.getElementById('lead').textContent !== '');
  assert.equal(await page.textContent('#lead'), 'לא הצלחנו לטעון את התזכורת. פתחו את התוכנה.');
  assert.equal(await page.textContent('#name'), 'תזכורת');
  assert.equal((await rows(page)).length, 0);
  assert.deepEqual(await page.evaluate(() => window.tones), []);
  await page.context().close();
});

test('a due date opens the reminder window by itself at the chosen hour', async () => {
  // Remind on the day itself only; the date falls tomorrow, so saving it marks nothing as seen.
  await app.api('/api/settings', { days: [0], hour: 9, autostart: false });
  await app.addOn(addDays(TODAY, 1), { name: 'מחר בבוקר', kind: 'other' });
  await app.stop();
  const before = app.calls().filter((c) => c.includes('/alert')).length;
  await app.start({ time: `${addDays(TODAY, 1)} 09:30:00` });
  // The first check runs 20 s after the start.
  const call = await until(() => app.calls().filter((c) => c.includes('/alert')).slice(before)[0], 'the reminder window', 90000);
  assert.ok(call.includes('http://127.0.0.1:47822/alert') && !call.includes('?t=1'), call);
  const events = (await app.api('/api/alert')).events;
  assert.deepEqual(events.map((e) => [e.name, e.daysLeft]), [['מחר בבוקר', 0]]);
  const page = await alertPage();
  assert.deepEqual((await rows(page)).map((r) => [r.chip, r.leaf]), [['היום', true]]);
});
