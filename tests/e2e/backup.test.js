'use strict';
// The backup box: export to a file, import it again, and the files an import refuses.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, callsTo, toast, hideToast, texts } = require('./lib/pages');
const { until } = require('./lib/wait');

let app, browser, page, folder, exported;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  await app.api('/api/person', { id: '', name: 'סבא משה', kind: 'yahrzeit', day: 3, month: 11, year: 5760, note: 'קדיש' });
  await app.api('/api/person', { id: '', name: 'רות', kind: 'birthday', day: 20, month: 2, year: 5775 });
  folder = (await app.api('/api/state')).folder;
  browser = await launch();
  page = await mainPage(browser);
  await page.click('#t-settings');
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

function writeFile(name, content) {
  const f = path.join(app.home, name);
  fs.writeFileSync(f, typeof content === 'string' ? content : JSON.stringify(content));
  return f;
}
const opened = () => app.calls().filter((c) => c.startsWith('xdg-open '));

test('export writes the backup file and offers to open it or its folder', async () => {
  await page.click('#export');
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  const text = await page.textContent('#toastText');
  assert.equal(text, 'הגיבוי נשמר: גיבוי תאריכים 2025-12-16.json');
  assert.equal(await page.$eval('#toast', (b) => b.classList.contains('bad')), false);
  assert.deepEqual(await texts(page, '#toastBtns button'), ['פתיחה', 'התיקייה']);

  exported = path.join(folder, 'גיבוי תאריכים 2025-12-16.json');
  const backup = JSON.parse(fs.readFileSync(exported, 'utf8'));
  assert.deepEqual(Object.keys(backup), ['people', 'program', 'version']);
  assert.equal(backup.program, 'Korvalen');
  assert.equal(backup.version, '1.0.0');
  assert.deepEqual(backup.people.map((p) => p.name), ['סבא משה', 'רות']);

  await page.click('#toastBtns button:has-text("פתיחה")');
  await until(() => opened().length === 1, 'the file to be opened');
  assert.equal(opened()[0], 'xdg-open ' + exported);
  await page.click('#toastBtns button:has-text("התיקייה")');
  await until(() => opened().length === 2, 'the folder to be opened');
  assert.equal(opened()[1], 'xdg-open ' + folder);
  await page.click('#p-settings .folder');
  await until(() => opened().length === 3, 'the folder link');
  assert.equal(opened()[2], 'xdg-open ' + folder);
});

test('a second export on the same day gets a name of its own', async () => {
  await hideToast(page);
  await page.click('#export');
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  const name = (await page.textContent('#toastText')).replace('הגיבוי נשמר: ', '');
  assert.notEqual(name, 'גיבוי תאריכים 2025-12-16.json');
  assert.ok(name.startsWith('גיבוי תאריכים 2025-12-16'), name);
  assert.ok(fs.existsSync(path.join(folder, name)));
});

test('importing the exported file adds nothing and says that both dates were already there', async () => {
  await hideToast(page);
  await page.setInputFiles('#importFile', exported);
  assert.equal(await toast(page, 'לא נוספו תאריכים חדשים. 2 תאריכים כבר היו ברשימה.'), false);
  assert.equal(callsTo(page, '/api/import').length, 1);
  assert.equal(await page.textContent('#countAll'), '2');
});

test('an import adds the new records once and counts the duplicates and the broken ones', async () => {
  await hideToast(page);
  const file = writeFile('mixed.json', {
    program: 'Korvalen',
    people: [
      { id: '0123456789abcdef', name: 'יעל', kind: 'birthday', day: 1, month: 1, year: 5770 },
      { id: 'x', name: ' סבא משה ', kind: 'yahrzeit', day: 3, month: 11, year: 5760, note: 'הערה אחרת' },
      { name: 'יעל', kind: 'birthday', day: 1, month: 1, year: 5770 },
      { name: 'מסיבה', kind: 'party', day: 1, month: 1, year: 5770 },
      { name: 'אדר ב׳', kind: 'other', day: 1, month: 13, year: 5785 },
      { name: '   ', kind: 'other', day: 1, month: 1, year: 5770 },
      { name: 'ההורים', kind: 'wedding', day: 15, month: 5, year: 5750 },
    ],
  });
  await page.setInputFiles('#importFile', file);
  // Two added; a stored one and a repeat of an added one already there; three fail the check.
  assert.equal(await toast(page, 'נוספו 2 תאריכים. 2 תאריכים כבר היו ברשימה. 3 תאריכים לא נטענו:' +
    '"מסיבה" (הנתונים לא תקינים); "אדר ב׳" (בשנת תשפ"ה לא היה אדר ב\' (היא לא שנה מעוברת). בחרו "אדר".); "בלי שם" (כתבו שם).'), false);
  assert.equal(await page.textContent('#countAll'), '4');
  const people = app.readSettings().people;
  assert.deepEqual(people.map((p) => p.name), ['סבא משה', 'רות', 'יעל', 'ההורים']);
  assert.notEqual(people[2].id, '0123456789abcdef', 'imported records get identifiers of their own');
});

test('one of each is counted in the singular', async () => {
  await hideToast(page);
  await page.setInputFiles('#importFile', writeFile('one-each.json', { people: [
    { name: 'אחד חדש', kind: 'other', day: 2, month: 2, year: 5770 },
    { name: 'רות', kind: 'birthday', day: 20, month: 2, year: 5775 },
    { name: 'שבור', kind: 'other', day: 31, month: 2, year: 5770 },
  ] }));
  assert.equal(await toast(page, 'נוסף תאריך אחד. תאריך אחד כבר היה ברשימה. תאריך אחד לא נטען:' +
    '"שבור" (התאריך לא תקין).'), false);
  assert.equal(await page.textContent('#countAll'), '5');
});

test('a file that is not JSON is refused in the page, also when chosen twice', async () => {
  const before = callsTo(page, '/api/import').length;
  const file = writeFile('notes.json', 'this is { not json');
  for (let i = 0; i < 2; i++) {
    await hideToast(page);
    await page.setInputFiles('#importFile', file);
    assert.equal(await toast(page, 'הקובץ הזה לא נראה כמו גיבוי של התוכנה'), true);
  }
  assert.equal(callsTo(page, '/api/import').length, before, 'nothing sent');

  // JSON without people goes to the service, which refuses it with the same words.
  await hideToast(page);
  await page.setInputFiles('#importFile', writeFile('empty.json', { program: 'Korvalen', version: '1.0.0', people: null }));
  assert.equal(await toast(page, 'הקובץ הזה לא נראה כמו גיבוי של התוכנה'), true);
  assert.deepEqual(callsTo(page, '/api/import').pop().body, { people: [] });
  assert.deepEqual(page.errors, []);
});
