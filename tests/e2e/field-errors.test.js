'use strict';
// Errors stand at the field they are about: a red outline, aria-invalid, the message beside the
// field and tied to it; an import names the records it left out, each with its reason.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startApp } = require('./lib/app');
const { launch } = require('./lib/browser');
const { mainPage, openAdd, toast, hideToast, previewText } = require('./lib/pages');
const { shot } = require('./lib/shots');
const { violations } = require('./lib/axe');

let app, browser, page;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: { accepted: true, people: [], days: [7, 1, 0], hour: 9 } });
  browser = await launch();
  page = await mainPage(browser, { width: 800, height: 600 });
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

const invalid = (sel) => page.$eval(sel, (e) => e.getAttribute('aria-invalid') === 'true');
const describedBy = (sel) => page.$eval(sel, (e) => (e.getAttribute('aria-describedby') || '').split(' ').filter(Boolean)
  .map((id) => document.getElementById(id).textContent));

test('an empty name is marked at the name field, and the mark goes as the name is typed', async () => {
  await openAdd(page);
  await page.selectOption('#hYear', '5780');
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'כתבו שם'), true);
  assert.ok(await invalid('#name'));
  assert.deepEqual(await describedBy('#name'), ['כתבו שם']);
  assert.equal(await page.$eval('#nameErr', (e) => e.getAttribute('role')), 'alert');
  const outline = await page.$eval('#name', (e) => getComputedStyle(e).borderColor);
  assert.equal(outline, 'rgb(255, 179, 168)');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'name');
  await shot(page, 'field-error-name-800x600', 'the add dialog saved without a name: the name field outlined in red with "כתבו שם" beside it');
  assert.deepEqual(await violations(page), []);
  await page.fill('#name', 'אבא');
  assert.equal(await invalid('#name'), false);
  assert.equal(await page.$('#nameErr'), null);
});

test('a date that cannot be saved marks its fields, with the preview beside them as the message', async () => {
  await hideToast(page);
  await page.selectOption('#hYear', '');
  await previewText(page, 'בחרו שנה');
  await page.click('#saveBtn');
  assert.equal(await toast(page, 'בחרו שנה'), true);
  for (const f of ['#hDay', '#hMonth', '#hYear']) {
    assert.ok(await invalid(f), f);
    assert.deepEqual(await describedBy(f), ['בחרו שנה']);
  }
  assert.ok(await page.$eval('#preview', (p) => p.classList.contains('bad')));
  // A civil date that does not exist marks the civil field.
  await page.check('input[name=mode][value=greg]');
  await page.fill('#gDate', '30.2.2020');
  await previewText(page, 'התאריך לא תקין');
  assert.ok(await invalid('#gDate'));
  assert.equal(await invalid('#hYear'), false);
  await page.fill('#gDate', '28.2.2020');
  await page.waitForSelector('#preview svg.ico');
  assert.equal(await invalid('#gDate'), false);
  await page.click('#cancelBtn');
});

test('an import names the records it left out, at most ten, each with its reason', async () => {
  await hideToast(page);
  const people = [{ name: 'טוב', kind: 'birthday', year: 5770, month: 7, day: 1 },
    { name: 'אדר ב', kind: 'other', year: 5785, month: 13, day: 1 },
    { name: '  ', kind: 'other', year: 5785, month: 7, day: 1 }];
  for (let i = 1; i <= 10; i++) people.push({ name: 'רע ' + i, kind: 'cousin', year: 5785, month: 7, day: 1 });
  await page.click('#t-settings');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#importBtn')]);
  await chooser.setFiles({ name: 'b.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ people })) });
  await page.waitForSelector('#toastText .skips');
  const skips = await page.textContent('#toastText .skips');
  assert.equal(skips, '"אדר ב" (בשנת תשפ"ה לא היה אדר ב\' (היא לא שנה מעוברת). בחרו "אדר".); ' +
    '"בלי שם" (כתבו שם); ' + [1, 2, 3, 4, 5, 6, 7, 8].map((i) => `"רע ${i}" (הנתונים לא תקינים)`).join('; ') + '; ועוד 2.');
  assert.ok((await page.textContent('#toastText')).startsWith('נוסף תאריך אחד. 12 תאריכים לא נטענו:'));
  assert.deepEqual(await violations(page), []);
  await shot(page, 'import-skipped-800x600', 'an import that left records out: the strip names each one with its reason, ten at most');
  await hideToast(page);
});
