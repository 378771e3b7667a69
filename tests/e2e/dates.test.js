'use strict';
// Adding, editing and deleting dates through the edit and confirm dialogs.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, callsTo, toast, hideToast, visible, texts, openAdd, previewText, converted } = require('./lib/pages');

const ACCEPTED = { accepted: true, people: [], days: [7, 1, 0], hour: 9 };
let app, browser, page;
before(async () => {
  // 10 March 2025 is 10 Adar 5785, a common year.
  app = await startApp({ time: '2025-03-10 10:00:00', settings: ACCEPTED });
  browser = await launch();
  page = await mainPage(browser);
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

async function chooseHeb(day, month, year) {
  await page.selectOption('#hDay', String(day));
  await page.selectOption('#hMonth', String(month));
  await page.selectOption('#hYear', String(year));
}

test('the year list counts back 131 years from this Hebrew year, with the civil years', async () => {
  await openAdd(page);
  const opts = await texts(page, '#hYear option');
  assert.equal(opts.length, 132);
  assert.equal(opts[0], 'שנה...');
  assert.equal(opts[1], 'תשפ"ה (2024-25)');
  assert.equal(opts[6], 'תש"פ (2019-20)');
  assert.equal(opts[86], 'ת"ש (1939-40)');
  assert.equal(await page.$eval('#hYear', (s) => s.options[s.options.length - 1].value), String(5785 - 130));
  assert.equal(await page.$eval('#hYear', (s) => s.value), '');
  assert.equal(await previewText(page, 'בחרו שנה'), 'בחרו שנה');
  const days = await texts(page, '#hDay option');
  assert.deepEqual([days[0], days[14], days[15], days[29]], ["א'", 'ט"ו', 'ט"ז', "ל'"]);
  await page.click('#cancelBtn');
});

test('a yahrzeit entered as a civil date shows the Hebrew date the service computed, with and without sunset', async () => {
  await openAdd(page);
  await page.fill('#name', '  סבא יעקב בן אברהם  ');
  await page.check('input[name=mode][value=greg]');
  assert.ok(await visible(page, '#gregBox'));
  assert.equal(await visible(page, '#hebBox'), false);
  assert.equal(await page.textContent('#sunsetLbl'), 'הפטירה הייתה אחרי השקיעה (בערב או בלילה)');
  assert.equal(await page.textContent('#dateLbl'), 'תאריך הפטירה');

  await page.fill('#gDate', '2025-03-13');
  // Three days ahead of today: allowed, with a word about it.
  const ahead = 'שימו לב: התאריך הזה עוד לא הגיע. אם השנה נכונה, אפשר לשמור. התזכורות יתחילו מיום השנה הראשון שלו.';
  assert.equal(await previewText(page, 'י"ג'), 'י"ג באדר תשפ"הזה התאריך העברי שיישמר' + ahead);
  await page.check('#sunset');
  // After sunset the preview names the civil day it was entered as, with the mark.
  assert.equal(await previewText(page, 'י"ד'), 'י"ד באדר תשפ"ה13.3.2025 אחרי השקיעה · זה התאריך העברי שיישמר' + ahead);

  // Adar of a common year: the yahrzeit asks which Adar to keep in leap years; other kinds do not.
  assert.ok(await visible(page, '#adarBox'));
  assert.ok(await page.isChecked('input[name=adar][value=adar1]'));
  await page.check('input[name=kind][value=birthday]');
  assert.equal(await visible(page, '#adarBox'), false);
  assert.equal(await page.textContent('#sunsetLbl'), 'זה היה אחרי השקיעה (בערב או בלילה)');
  await page.check('input[name=kind][value=yahrzeit]');
  assert.ok(await visible(page, '#adarBox'));
  await page.check('input[name=adar][value=adar2]');

  await page.click('#saveBtn');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  const msg = await page.textContent('#toastText');
  assert.match(msg, /^נוסף! הפעם הבאה: י"ד באדר תשפ"ו, \d{1,2}\.\d{1,2}\.2026\.$/);

  const sent = callsTo(page, '/api/person').pop().body;
  assert.deepEqual(sent, { id: '', name: '  סבא יעקב בן אברהם  ', kind: 'yahrzeit', day: 14, month: 12, year: 5785,
    greg: '2025-03-13', sunset: true, adar: 'adar2', note: '', girl: false });
  const stored = app.readSettings().people;
  assert.equal(stored.length, 1);
  assert.equal(stored[0].name, 'סבא יעקב בן אברהם');
  assert.equal(stored[0].adar, 'adar2');
  assert.match(stored[0].id, /^[0-9a-f]{16}$/);
});

test('the girl check box is shown for birthdays only, and a girl is marked at 12', async () => {
  await hideToast(page);
  await openAdd(page);
  for (const k of ['yahrzeit', 'wedding', 'other']) {
    await page.check(`input[name=kind][value=${k}]`);
    assert.equal(await visible(page, '#girlBox'), false, k);
  }
  await page.check('input[name=kind][value=birthday]');
  assert.ok(await visible(page, '#girlBox'));
  assert.equal(await page.isChecked('#girl'), false);
  await page.fill('#name', 'מיכל');
  // 12 years before this Hebrew year: her bat mitzvah is this year.
  await chooseHeb(20, 1, 5773);
  await previewText(page, 'כ\'');
  await page.check('#girl');
  await page.click('#saveBtn');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  const sent = callsTo(page, '/api/person').pop().body;
  assert.equal(sent.girl, true);
  const stored = app.readSettings().people.find((p) => p.name === 'מיכל');
  assert.equal(stored.girl, true);
  const state = await app.api('/api/state');
  const next = state.people.find((p) => p.name === 'מיכל').next;
  assert.match(next.what, /^יום הולדת עברי · גיל 12 · בת מצווה · שבת בת המצווה: /);
  // Taken away again, so that the later tests count as before.
  await app.api('/api/delete', { id: stored.id });
});

test('a birthday entered as a Hebrew date shows its civil date in the preview', async () => {
  await hideToast(page);
  await openAdd(page);
  await page.check('input[name=kind][value=birthday]');
  assert.equal(await page.getAttribute('#name', 'placeholder'), 'למשל: נועה');
  assert.equal(await page.textContent('#dateLbl'), 'תאריך הלידה');
  await page.fill('#name', 'נועה');
  await page.fill('#note', 'עוגה בגן');
  await chooseHeb(26, 9, 5780);
  const pv = await previewText(page, 'כ"ו');
  assert.equal(pv, 'כ"ו בכסלו תש"פבלועזי: 24.12.2019 (אם זה היה אחרי השקיעה, בלועזי זה היום שלפני)');
  assert.equal(await visible(page, '#adarBox'), false);
  await page.press('#note', 'Enter');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  assert.match(await page.textContent('#toastText'), /^נוסף! הפעם הבאה: כ"ו בכסלו תשפ"ו, /);
  const sent = callsTo(page, '/api/person').pop().body;
  assert.deepEqual(sent, { id: '', name: 'נועה', kind: 'birthday', day: 26, month: 9, year: 5780,
    greg: '', sunset: false, adar: 'adar1', note: 'עוגה בגן', girl: false });
  assert.equal(await page.textContent('#countAll'), '2');
});

test('the Adar choice shows only for a yahrzeit in Adar of a common year', async () => {
  const cases = [
    { kind: 'yahrzeit', day: 14, month: 12, year: 5785, shown: true },   // Adar, common year
    { kind: 'yahrzeit', day: 14, month: 12, year: 5784, shown: false },  // Adar I, leap year
    { kind: 'yahrzeit', day: 14, month: 13, year: 5784, shown: false },  // Adar II, leap year
    { kind: 'yahrzeit', day: 14, month: 11, year: 5785, shown: false },  // Shevat
    { kind: 'other', day: 14, month: 12, year: 5785, shown: false },
  ];
  await hideToast(page);
  await openAdd(page);
  for (const c of cases) {
    await page.check(`input[name=kind][value=${c.kind}]`);
    await page.selectOption('#hYear', '');
    await previewText(page, 'בחרו שנה');
    await chooseHeb(c.day, c.month, c.year);
    await converted(page);
    assert.equal(await visible(page, '#adarBox'), c.shown, JSON.stringify(c));
  }
  await page.keyboard.press('Escape');
  assert.equal(await visible(page, '#editDlg'), false);
});

test('a blank name, a missing year and a date the calendar lacks are refused in the page', async () => {
  await hideToast(page);
  const before = callsTo(page, '/api/person').length;

  await openAdd(page);
  await page.fill('#name', '   ');
  await chooseHeb(1, 7, 5780);
  await converted(page);
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'כתבו שם'), true);
  await page.waitForFunction(() => document.activeElement.id === 'name');

  // Saved at once, before any year is chosen: the preview's own words come back as the failure.
  await page.click('#cancelBtn');
  await openAdd(page);
  await page.fill('#name', 'דוד');
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'בחרו שנה'), true);
  assert.ok(await visible(page, '#editDlg'));

  await page.check('input[name=mode][value=greg]');
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'בחרו תאריך'), true);

  // Adar II in a common year: the service's message shows in the preview and as the failure.
  await page.check('input[name=mode][value=heb]');
  await chooseHeb(1, 13, 5785);
  const err = 'בשנת תשפ"ה לא היה אדר ב\' (היא לא שנה מעוברת). בחרו "אדר".';
  assert.equal(await previewText(page, 'בשנת'), err);
  assert.ok(await page.$eval('#preview', (p) => p.classList.contains('bad')));
  await page.click('#saveBtn');
  assert.equal(await toast(page, err), true);

  assert.equal(callsTo(page, '/api/person').length, before, 'nothing was sent');
  await page.click('#cancelBtn');
});

test('a date changed just before saving is saved as changed', async () => {
  await hideToast(page);
  await openAdd(page);
  await page.check('input[name=kind][value=other]');
  await page.fill('#name', 'יום עלייה');
  await chooseHeb(5, 1, 5750);
  await converted(page);
  // Change the day and save in the same moment, as a fast Enter would.
  await page.evaluate(() => {
    const day = document.getElementById('hDay');
    day.value = '6';
    day.dispatchEvent(new Event('change'));
    document.getElementById('saveBtn').click();
  });
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  const sent = callsTo(page, '/api/person').pop().body;
  assert.equal(sent.day, 6);
  assert.equal(sent.month, 1);
  assert.equal(sent.year, 5750);
});

test('editing opens a civil date in civil mode and saves in place', async () => {
  await hideToast(page);
  await page.click('#t-all');
  await page.click('[aria-label="עריכת סבא יעקב בן אברהם"]');
  await page.waitForSelector('#editDlg', { state: 'visible' });
  assert.equal(await page.textContent('#editTitle'), 'עריכת תאריך');
  assert.ok(await page.isChecked('input[name=mode][value=greg]'));
  assert.equal(await page.inputValue('#gDate'), '13.3.2025');
  assert.ok(await page.isChecked('#sunset'));
  assert.ok(await page.isChecked('input[name=adar][value=adar2]'));
  await previewText(page, 'י"ד');
  await page.fill('#name', 'סבא יעקב בן אברהם ז"ל');
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'נשמר.'), false);
  const people = app.readSettings().people;
  assert.equal(people.length, 3);
  assert.equal(people[0].name, 'סבא יעקב בן אברהם ז"ל', 'edited in its place');
  assert.equal(callsTo(page, '/api/person').pop().body.id, people[0].id);
});

test('a Hebrew date older than the year list opens with no year and cannot be saved until one is chosen', async () => {
  await app.api('/api/person', { id: '', name: 'הסבא רבא', kind: 'yahrzeit', day: 3, month: 5, year: 5600 });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('countAll').textContent === '4');
  await page.click('#t-all');
  await page.click('[aria-label="עריכת הסבא רבא"]');
  assert.equal(await page.$eval('#hYear', (s) => s.value), '');
  assert.equal(await page.$eval('#hDay', (s) => s.value), '3');
  assert.equal(await page.$eval('#hMonth', (s) => s.value), '5');
  assert.equal(await previewText(page, 'בחרו שנה'), 'בחרו שנה');
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'בחרו שנה'), true);
  await page.click('#editX');
});

test('deleting asks first, and Cancel or Escape keep the date', async () => {
  await hideToast(page);
  const ask = async () => {
    await page.click('[aria-label="מחיקת נועה"]');
    await page.waitForSelector('#confirmDlg', { state: 'visible' });
  };
  await ask();
  assert.equal(await page.textContent('#confirmTitle'), 'מחיקה');
  assert.equal(await page.textContent('#confirmText'), 'למחוק את "נועה" (יום הולדת עברי, כ"ו בכסלו תש"פ, עוגה בגן)?');
  assert.equal(await page.textContent('#confirmYes'), 'מחיקה');
  await page.waitForFunction(() => document.activeElement.id === 'confirmNo');
  await page.click('#confirmNo');
  assert.equal(await visible(page, '#confirmDlg'), false);
  await ask();
  await page.keyboard.press('Escape');
  assert.equal(await visible(page, '#confirmDlg'), false);
  assert.equal(callsTo(page, '/api/delete').length, 0);

  await ask();
  await page.click('#confirmYes');
  assert.equal(await toast(page, 'נמחק.'), false);
  const id = callsTo(page, '/api/delete')[0].body.id;
  assert.match(id, /^[0-9a-f]{16}$/);
  assert.equal(await page.$('[aria-label="מחיקת נועה"]'), null);
  assert.equal(app.readSettings().people.some((p) => p.name === 'נועה'), false);
  assert.deepEqual(page.errors, []);
});

test('a date in the future is allowed, and the preview and the lists say why it has no next time yet', async () => {
  await hideToast(page);
  await openAdd(page);
  await page.check('input[name=kind][value=other]');
  const future = 'שימו לב: התאריך הזה עוד לא הגיע. אם השנה נכונה, אפשר לשמור. התזכורות יתחילו מיום השנה הראשון שלו.';
  const note = () => page.$$eval('#preview small.future', (s) => s.map((e) => e.textContent));
  // Today is 10 Adar 5785 (10.3.2025).
  const cases = [
    { heb: [1, 6, 5785], future: true },     // 1 Elul, later this year
    { heb: [11, 12, 5785], future: true },   // tomorrow
    { heb: [10, 12, 5785], future: false },  // today
    { heb: [1, 7, 5785], future: false },    // 1 Tishrei, earlier this year
    { greg: '2031-03-01', future: true },    // a slip of the year
    { greg: '2025-03-10', future: false },   // today
    { greg: '2025-03-11', future: true },
  ];
  for (const c of cases) {
    if (c.heb) {
      await page.check('input[name=mode][value=heb]');
      await page.selectOption('#hYear', '');
      await previewText(page, 'בחרו שנה');
      await chooseHeb(...c.heb);
    } else {
      await page.check('input[name=mode][value=greg]');
      await page.fill('#gDate', '');
      await previewText(page, 'בחרו תאריך');
      await page.fill('#gDate', c.greg);
    }
    await converted(page);
    assert.deepEqual(await note(), c.future ? [future] : [], JSON.stringify(c));
    assert.equal(await page.$eval('#preview', (p) => p.classList.contains('bad')), false);
  }
  // It saves as any date; no next time is given yet, and the message says why.
  await page.fill('#gDate', '');
  await previewText(page, 'בחרו תאריך');
  await page.fill('#gDate', '2031-03-01');
  await converted(page);
  await page.fill('#name', 'Future');
  await page.click('#saveBtn');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  const why = 'התאריך עוד לא הגיע, ולכן אין עדיין פעם הבאה. היא תופיע כשיתקרב יום השנה הראשון שלו.';
  assert.equal(await page.textContent('#toastText'), 'נוסף! ' + why);
  await page.click('#t-all');
  const next = await page.$$eval('#allList .row', (rows) => rows.find((r) => r.querySelector('.who').textContent === 'Future')
    .querySelector('.c-next').textContent);
  assert.equal(next, 'הפעם הבאה— ' + why);
  const id = app.readSettings().people.find((p) => p.name === 'Future').id;
  await app.api('/api/delete', { id });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('todayHeb').textContent !== '');
});

test('adding the same name, kind and date again asks first, and the delete question tells the two apart', async () => {
  await hideToast(page);
  const sent = () => callsTo(page, '/api/person').length;
  const add = async (note) => {
    await openAdd(page);
    await page.check('input[name=kind][value=birthday]');
    await page.fill('#name', 'יוסי');
    await page.fill('#note', note);
    await chooseHeb(5, 1, 5770);
    await converted(page);
    await page.click('#saveBtn');
  };
  const before = sent();
  await add('');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  assert.equal(sent(), before + 1);

  // The same again, with another note (a note does not make it another date): asked, not sent.
  await hideToast(page);
  await add('שוב');
  await page.waitForSelector('#confirmDlg', { state: 'visible' });
  assert.equal(await page.textContent('#confirmTitle'), 'התאריך כבר ברשימה');
  assert.equal(await page.textContent('#confirmText'),
    'כבר יש ברשימה את "יוסי" (יום הולדת עברי, ה\' בניסן תש"ע). לשמור אותו שוב? כך יהיו שתי תזכורות.');
  assert.equal(await page.textContent('#confirmYes'), 'לשמור שוב');
  await page.click('#confirmNo');
  assert.ok(await visible(page, '#editDlg'), 'the dialog stays open');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'saveBtn');
  assert.equal(sent(), before + 1);

  // Another kind is another date.
  await page.check('input[name=kind][value=other]');
  await page.click('#saveBtn');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  assert.equal(sent(), before + 2);

  // Asked again, and saved on yes.
  await hideToast(page);
  await add('');
  await page.waitForSelector('#confirmDlg', { state: 'visible' });
  await page.click('#confirmYes');
  await page.waitForSelector('#editDlg', { state: 'hidden' });
  assert.equal(sent(), before + 3);
  assert.equal(app.readSettings().people.filter((p) => p.name === 'יוסי' && p.kind === 'birthday').length, 2);

  // An edit that keeps the date is not asked about again, though a copy of it exists.
  await page.click('#t-all');
  await page.click('[aria-label="עריכת יוסי"] >> nth=0');
  await converted(page);
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'נשמר.'), false);

  // Same name, other dates and kinds: the delete question names the date and the note.
  await hideToast(page);
  await app.api('/api/person', { id: '', name: 'יוסי', kind: 'birthday', day: 6, month: 1, year: 5770, note: 'בן הדוד' });
  await page.reload();
  await page.waitForFunction(() => document.getElementById('todayHeb').textContent !== '');
  await page.click('#t-all');
  const questions = [];
  for (const b of await page.$$('[aria-label="מחיקת יוסי"]')) {
    await b.click();
    await page.waitForSelector('#confirmDlg', { state: 'visible' });
    questions.push(await page.textContent('#confirmText'));
    await page.click('#confirmNo');
  }
  assert.deepEqual(questions.sort(), [
    'למחוק את "יוסי" (יום הולדת עברי, ה\' בניסן תש"ע)?',
    'למחוק את "יוסי" (יום הולדת עברי, ה\' בניסן תש"ע)?',
    'למחוק את "יוסי" (יום הולדת עברי, ו\' בניסן תש"ע, בן הדוד)?',
    'למחוק את "יוסי" (תאריך לזכור, ה\' בניסן תש"ע, שוב)?',
  ].sort());
  assert.deepEqual(page.errors, []);
});
