'use strict';
// The settings tab (reminder days, hour, autostart, test notice, removal) and the print tab.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, callsTo, toast, hideToast, visible, texts } = require('./lib/pages');
const { until } = require('./lib/wait');

let app, browser, page;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  await app.api('/api/person', { id: '', name: 'סבתא', kind: 'yahrzeit', day: 10, month: 10, year: 5770 });
  browser = await launch();
  page = await mainPage(browser);
  await page.click('#t-settings');
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

const autostartFile = () => path.join(app.home, '.config', 'autostart', 'korvalen.desktop');
async function ticked() {
  return page.$$eval('input[name=days]', (cs) => cs.filter((c) => c.checked).map((c) => Number(c.value)));
}

test('the settings tab shows the stored days, hour and autostart', async () => {
  assert.deepEqual(await ticked(), [7, 1, 0]);
  assert.deepEqual(await texts(page, 'label:has(input[name=days])'),
    ['חודש לפני', 'שבועיים לפני', 'שבוע לפני', '3 ימים לפני', 'יומיים לפני', 'יום לפני', 'ביום עצמו']);
  assert.equal(await page.$eval('#hour', (s) => s.options[s.selectedIndex].textContent), '09:00');
  assert.equal(await page.$$eval('#hour option', (o) => o.length), 24);
  assert.equal(await page.isChecked('#autostart'), false);
});

test('the autostart and removal texts name the system the program runs on', async () => {
  assert.equal(await page.textContent('label:has(#autostart)'), 'להפעיל את התוכנה עם Linux (צריך בשביל התזכורות)');
  assert.match(await page.textContent('#p-settings .danger .note-s'), /^מפסיק את ההפעלה עם Linux ומוחק/);
  assert.equal((await page.content()).includes('Windows'), false);
});

test('ticking and unticking days sends them in the order of the boxes', async () => {
  const steps = [
    { click: '0', days: [7, 1], msg: 'ההגדרות נשמרו.', bad: false },
    { click: '30', days: [30, 7, 1], msg: 'ההגדרות נשמרו.', bad: false },
    { click: '2', days: [30, 7, 2, 1], msg: 'ההגדרות נשמרו.', bad: false },
    { click: '0', days: [30, 7, 2, 1, 0], msg: 'ההגדרות נשמרו.', bad: false },
  ];
  for (const s of steps) {
    await hideToast(page);
    await page.click(`input[name=days][value="${s.click}"]`);
    assert.equal(await toast(page, s.msg), s.bad);
    assert.deepEqual(callsTo(page, '/api/settings').pop().body, { days: s.days, hour: 9, autostart: false, place: '', candles: true, keepShabbat: false });
    assert.deepEqual(app.readSettings().days, s.days);
  }
  for (const v of [30, 7, 2, 1]) {
    await hideToast(page);
    await page.click(`input[name=days][value="${v}"]`);
    await toast(page, 'ההגדרות נשמרו.');
  }
  await hideToast(page);
  await page.click('input[name=days][value="0"]');
  assert.equal(await toast(page, 'נשמר. שימו לב: בלי לבחור מתי, לא יהיו תזכורות.'), true);
  assert.deepEqual(callsTo(page, '/api/settings').pop().body.days, []);
  await until(() => app.readSettings().days.length === 0, 'days saved empty');
});

test('the hour and autostart are saved at once', async () => {
  await hideToast(page);
  await page.selectOption('#hour', '20');
  assert.equal(await toast(page, 'נשמר. שימו לב: בלי לבחור מתי, לא יהיו תזכורות.'), true);
  assert.equal(app.readSettings().hour, 20);

  await hideToast(page);
  await page.click('input[name=days][value="7"]');
  await toast(page, 'ההגדרות נשמרו.');
  await hideToast(page);
  await page.check('#autostart');
  await toast(page, 'ההגדרות נשמרו.');
  assert.deepEqual(callsTo(page, '/api/settings').pop().body, { days: [7], hour: 20, autostart: true, place: '', candles: true, keepShabbat: false });
  assert.ok(fs.existsSync(autostartFile()));
  assert.ok(await page.isChecked('#autostart'));
  await hideToast(page);
  await page.uncheck('#autostart');
  await toast(page, 'ההגדרות נשמרו.');
  assert.equal(fs.existsSync(autostartFile()), false);
});

test('the test notice answers at once and opens the reminder window in test mode', async () => {
  await hideToast(page);
  await page.click('#test');
  assert.equal(await toast(page, 'עוד רגע תקפוץ תזכורת לדוגמה.'), false);
  const call = await until(() => app.calls().find((c) => c.startsWith('browser ')), 'the reminder window');
  assert.ok(call.includes('http://127.0.0.1:47822/alert?t=1'), call);
});

test('the print tab previews the chosen year and kinds', async () => {
  await page.click('#t-print');
  // The year before, and this year to nine years ahead; this year chosen.
  assert.deepEqual((await texts(page, '#pYear option')).slice(0, 3), ['שנת תשפ"ה', 'שנת תשפ"ו', 'שנת תשפ"ז']);
  assert.deepEqual(await page.$$eval('#pYear option', (o) => o.map((x) => x.value)),
    ['5785', '5786', '5787', '5788', '5789', '5790', '5791', '5792', '5793', '5794', '5795']);
  assert.equal(await page.inputValue('#pYear'), '5786');
  const src = () => page.getAttribute('#frame', 'src');
  const base = `/print?k=${app.token}&y=`;
  assert.equal(await src(), base + '5786&kinds=yahrzeit,birthday,wedding,other');
  await page.uncheck('input[name=pk][value=birthday]');
  assert.equal(await src(), base + '5786&kinds=yahrzeit,wedding,other');
  await page.selectOption('#pYear', '5787');
  assert.equal(await src(), base + '5787&kinds=yahrzeit,wedding,other');
  for (const k of ['yahrzeit', 'wedding', 'other']) await page.uncheck(`input[name=pk][value=${k}]`);
  assert.equal(await src(), null);

  for (const b of ['#print', '#pdf', '#docx']) {
    await hideToast(page);
    await page.click(b);
    assert.equal(await toast(page, 'בחרו מה להכניס ללוח'), true, b);
  }
  assert.equal(callsTo(page, '/api/pdf').length + callsTo(page, '/api/docx').length, 0);
  assert.equal(page.context().pages().length, 1, 'no print window');
});

test('printing opens the print page in its own window, and Word is saved with a message to open it', async () => {
  await page.check('input[name=pk][value=yahrzeit]');
  const [req, popup] = await Promise.all([
    page.context().waitForEvent('request', (r) => r.url().includes('/print?') && r.url().includes('auto=1')),
    page.waitForEvent('popup'),
    page.click('#print'),
  ]);
  assert.equal(new URL(req.url()).search, `?k=${app.token}&y=5787&kinds=yahrzeit&auto=1`);
  if (!popup.isClosed()) await popup.close();

  await hideToast(page);
  await page.click('#docx');
  await page.waitForFunction(() => !document.getElementById('toast').hidden);
  const text = await page.textContent('#toastText');
  assert.match(text, /^קובץ ה-Word נשמר: .+\.docx$/);
  assert.deepEqual(await texts(page, '#toastBtns button'), ['פתיחה', 'התיקייה']);
  assert.equal(await visible(page, '#busy'), false);
  const saved = callsTo(page, '/api/docx').pop();
  assert.deepEqual(saved.body, { year: 5787, kinds: ['yahrzeit'] });
  const state = await app.api('/api/state');
  assert.ok(fs.existsSync(path.join(state.folder, text.replace('קובץ ה-Word נשמר: ', ''))));
});

test('removing the program asks first, then leaves one line and ends the program', async () => {
  await page.click('#t-settings');
  await page.click('#uninstall');
  assert.equal(await page.textContent('#confirmTitle'), 'הסרת התוכנה');
  assert.equal(await page.textContent('#confirmText'), 'להסיר את התוכנה מהמחשב? התזכורות יפסיקו. התאריכים עצמם נשארים שמורים.');
  assert.equal(await page.textContent('#confirmYes'), 'הסרה');
  await page.click('#confirmYes');
  await page.waitForFunction(() => document.body.textContent.trim() === 'התוכנה הוסרה. אפשר לסגור את החלון.');
  assert.equal(await page.$$eval('body > *', (e) => e.length), 1);
  await app.exitPromise;
  assert.ok(fs.existsSync(app.settingsFile), 'the dates stay');
  assert.deepEqual(page.errors, []);
});
