'use strict';
// The calendar file for phone and computer calendars: saved from the print tab, read back by an
// independent iCalendar parser (ical.js) and held against the print list of every year it covers.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const ICAL = require('ical.js');
const { startApp, request } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, callsTo, hideToast, texts } = require('./lib/pages');
const { portFree } = require('./lib/port');
const { until } = require('./lib/wait');

// 26 Kislev 5786: the year list offers 5786 and 5787.
const TODAY = '2025-12-16';
const TRICKY = 'כהן, לוי; ו\\שות\' "ביחד"';
const LONG = 'אברהם יצחק יעקב שרה רבקה רחל לאה יוסף בנימין ראובן שמעון לוי יהודה יששכר זבולון';
const person = (id, name, kind, day, month, year, note = '') => ({ id, name, kind, day, month, year, note });
const PEOPLE = [
  // 30 Cheshvan: some years have no such day.
  person('00000000000000c1', 'סבא יוסף', 'yahrzeit', 30, 8, 5760, 'נר נשמה, קדיש'),
  // Adar II of a leap year.
  person('00000000000000c2', 'סבתא מרים', 'yahrzeit', 7, 13, 5779),
  // 30 Adar I of a leap year.
  person('00000000000000c3', LONG, 'birthday', 30, 12, 5784, 'שורה ראשונה\nשורה שנייה; עם פסיק, ונקודה-פסיק'),
  person('00000000000000c4', TRICKY, 'wedding', 20, 10, 5775, 'a\\b'),
  person('00000000000000c5', 'נולדה השנה', 'birthday', 1, 9, 5787),
  // Left out by the kinds chosen below.
  person('00000000000000c6', 'אחר', 'other', 5, 9, 5780),
];
const DAYS = [30, 7, 1, 0];
const HOUR = 21;
const KINDS = ['yahrzeit', 'birthday', 'wedding'];
const YEAR = 5787;

let app, browser, page, first, firstText;
before(async () => {
  await portFree();
  app = await startApp({ time: `${TODAY} 10:00:00`, settings: { accepted: true, people: PEOPLE, days: DAYS, hour: HOUR } });
  browser = await launch();
  page = await mainPage(browser);
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// Day number of a civil date (day 1 is 1 January of year 1).
const dayNumber = (t) => Date.UTC(t.year, t.month - 1, t.day) / 86400000 + 719163;
const parse = (text) => new ICAL.Component(ICAL.parse(text));

// The print list of year y as the print page of the running program carries it.
async function printList(y) {
  const r = await request('GET', `/print?k=${app.token}&y=${y}&kinds=${KINDS.join(',')}`);
  assert.equal(r.status, 200, `print list of ${y}: ${r.body}`);
  return JSON.parse(/\bvar l = (.*);\n/.exec(r.body)[1]);
}

test('the third button saves the calendar file and offers to open it or its folder', async () => {
  await page.click('#t-print');
  assert.deepEqual(await texts(page, '#pdf, #docx, #ics'), ['שמירה כ-PDF', 'שמירה כ-Word', 'שמירה ליומן (ics)']);
  assert.match(await page.textContent('#about'), /קובץ ליומן \(ics\) עם התאריכים של עשר שנים והתזכורות שלהם/);
  await page.selectOption('#pYear', String(YEAR));
  await page.uncheck('input[name=pk][value=other]');
  await hideToast(page);
  await page.click('#ics');
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  const text = await page.textContent('#toastText');
  assert.equal(text, 'קובץ היומן נשמר: לוח תאריכים תשפז-תשצו.ics');
  assert.deepEqual(await texts(page, '#toastBtns button'), ['פתיחה', 'התיקייה']);
  assert.deepEqual(callsTo(page, '/api/ics').pop().body, { year: YEAR, kinds: KINDS });

  const state = await app.api('/api/state');
  first = path.join(state.folder, 'לוח תאריכים תשפז-תשצו.ics');
  firstText = fs.readFileSync(first, 'utf8');

  await page.click('#toastBtns button:has-text("פתיחה")');
  await until(() => callsTo(page, '/api/open').length === 1, 'the open call');
  assert.deepEqual(callsTo(page, '/api/open')[0].body, { path: first });
  await until(() => app.calls().some((c) => c === `xdg-open ${first}`), 'the file handed to the opener');
  assert.deepEqual(page.errors, []);

  // With no kind ticked the button asks for one and calls nothing.
  for (const k of KINDS) await page.uncheck(`input[name=pk][value=${k}]`);
  await hideToast(page);
  await page.click('#ics');
  await page.waitForFunction(() => document.getElementById('toastText').textContent === 'בחרו מה להכניס ללוח');
  assert.equal(callsTo(page, '/api/ics').length, 1);
});

test('the file keeps the format to the letter', () => {
  const raw = fs.readFileSync(first);
  const lines = raw.toString('latin1').split('\r\n');
  assert.equal(lines.pop(), '', 'the file ends with CRLF');
  for (const l of lines) {
    assert.ok(!/[\r\n]/.test(l), 'a bare line end');
    assert.ok(Buffer.byteLength(l, 'latin1') <= 75, `a line of ${l.length} octets`);
    // A folded line never starts inside a UTF-8 character.
    if (l.startsWith(' ')) assert.ok((l.charCodeAt(1) & 0xc0) !== 0x80, 'a character cut by folding');
  }
  assert.ok(lines.some((l) => l.startsWith(' ')), 'long lines are folded');
  const cal = parse(firstText);
  assert.equal(cal.getFirstPropertyValue('version'), '2.0');
  assert.equal(cal.getFirstPropertyValue('prodid'), '-//Ormelin//Korvalen//HE');
  assert.equal(cal.getFirstPropertyValue('calscale'), 'GREGORIAN');
  assert.equal(cal.getFirstPropertyValue('x-wr-calname'), 'תאריכים עבריים של המשפחה');
  for (const ev of cal.getAllSubcomponents('vevent')) {
    const start = ev.getFirstPropertyValue('dtstart');
    const end = ev.getFirstPropertyValue('dtend');
    assert.ok(start.isDate && end.isDate, 'all-day dates');
    assert.equal(dayNumber(end), dayNumber(start) + 1);
    // The program's clock, faked to 10:00 local time, in UTC.
    assert.match(ev.getFirstPropertyValue('dtstamp').toString(), /^2025-12-16T\d\d:\d\d:\d\dZ$/);
    assert.equal(ev.getFirstPropertyValue('transp'), 'TRANSPARENT');
  }
});

test('every event is the event of its year\'s print list, with its texts', async () => {
  const events = parse(firstText).getAllSubcomponents('vevent').map((ev) => ({
    id: ev.getFirstPropertyValue('uid').split('-')[0],
    rd: dayNumber(ev.getFirstPropertyValue('dtstart')),
    summary: ev.getFirstPropertyValue('summary'),
    description: ev.getFirstPropertyValue('description'),
    category: ev.getFirstPropertyValue('categories'),
  }));
  // The print list accepts the year before to three years ahead: the program is started in
  // three later years to reach every year of the file.
  const want = [];
  for (const [time, years] of [[`${TODAY} 10:00:00`, [5787, 5788, 5789]],
    ['2029-12-16 10:00:00', [5790, 5791, 5792, 5793]],
    ['2033-12-16 10:00:00', [5794, 5795, 5796]]]) {
    if (!time.startsWith(TODAY)) await app.restart({ time });
    for (const y of years) want.push(...(await printList(y)).events);
  }
  await app.restart({ time: `${TODAY} 10:00:00` });

  assert.deepEqual(events.map((e) => `${e.id} ${e.rd}`), want.map((e) => `${e.id} ${e.rd}`));
  const label = { yahrzeit: 'יארצייט', birthday: 'יום הולדת עברי', wedding: 'יום נישואין' };
  events.forEach((e, i) => {
    const w = want[i];
    assert.equal(e.summary, `${w.name} · ${w.what}`);
    assert.equal(e.description, [w.heb, ...(w.note ? [w.note] : []), `היום העברי מתחיל בשקיעה של הערב הקודם: ${w.eve}`].join('\n'));
    assert.equal(e.category, label[w.kind]);
  });
  // Ten years of each chosen person, less the first year of the one stored in 5787; none of "other".
  assert.equal(events.length, 10 * 4 + 9);
  assert.ok(!events.some((e) => e.id === '00000000000000c6'));
  assert.ok(events.some((e) => e.summary.startsWith(TRICKY + ' · ')));
});

test('every event has its alarms: one per threshold at the hour, and the candle for a yahrzeit', () => {
  const alarmsAt = DAYS.map((d) => -d * 86400 + HOUR * 3600);
  for (const ev of parse(firstText).getAllSubcomponents('vevent')) {
    const alarms = ev.getAllSubcomponents('valarm');
    for (const a of alarms) {
      assert.equal(a.getFirstPropertyValue('action'), 'DISPLAY');
      assert.ok(a.getFirstPropertyValue('description').length > 0);
    }
    const seconds = alarms.map((a) => a.getFirstPropertyValue('trigger').toSeconds());
    const want = ev.getFirstPropertyValue('categories') === 'יארצייט' ? [...alarmsAt, -6 * 3600] : alarmsAt;
    assert.deepEqual(seconds, want, ev.getFirstPropertyValue('uid'));
  }
});

test('the UIDs are unique and the same in a second export', async () => {
  const uids = (text) => parse(text).getAllSubcomponents('vevent').map((ev) => ev.getFirstPropertyValue('uid'));
  const once = uids(firstText);
  assert.equal(new Set(once).size, once.length);
  for (const u of once) assert.match(u, /^[0-9a-f]{16}-\d+@korvalen$/);

  // Later, from the other call path: the same events under the same UIDs, in a file of its own.
  const second = await app.api('/api/ics', { year: YEAR, kinds: KINDS });
  assert.equal(second.name, 'לוח תאריכים תשפז-תשצו (2).ics');
  const secondText = fs.readFileSync(second.path, 'utf8');
  assert.deepEqual(uids(secondText), once);
  const withoutStamps = (t) => t.replace(/^DTSTAMP:.*\r\n/gm, '');
  assert.equal(withoutStamps(secondText), withoutStamps(firstText));
  assert.ok(fs.existsSync(first), 'the first file stays');
});

test('refusals come back as the other calendar files give them', async () => {
  const cases = [
    [{ year: 5796, kinds: KINDS }, 'הנתונים לא תקינים'],
    [{ year: YEAR, kinds: [] }, 'בחרו מה להכניס ללוח'],
    [{ year: YEAR, kinds: ['x'.repeat(1100)] }, 'הנתונים לא תקינים'],
  ];
  for (const [body, text] of cases) {
    await assert.rejects(app.api('/api/ics', body), new RegExp(`^Error: /api/ics: 400 ${text}$`));
  }
});
