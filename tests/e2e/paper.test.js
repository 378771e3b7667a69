'use strict';
// The calendar on paper: where the printed pages break, and the Word document's footer line.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startApp } = require('./lib/app');
const { launch, openPage } = require('./lib/browser');

// A year with many dates, in months of different lengths, so that month headings fall at every
// height of a page, the foot included.
const MONTHS = [7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6];
const COUNTS = [5, 3, 8, 2, 6, 4, 7, 3, 5, 6, 2, 4];
const PEOPLE = [];
MONTHS.forEach((month, i) => {
  for (let k = 0; k < COUNTS[i]; k++) {
    const n = PEOPLE.length + 1;
    PEOPLE.push({ id: n.toString(16).padStart(16, '0'), name: `P${String(n).padStart(3, '0')}`, kind: 'birthday', day: 1 + k, month, year: 5700 });
  }
});
const ALL = 'yahrzeit,birthday,wedding,other';

let app, browser;
before(async () => {
  app = await startApp({ time: '2025-12-16 10:00:00', settings: { accepted: true, people: PEOPLE, days: [7, 1, 0], hour: 9 } });
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (app) await app.cleanup();
});

// The lines of each page of a PDF, as poppler reads them, without direction marks.
function pdfPages(file) {
  const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  const out = [];
  for (let p = 1; p <= pages; p++) {
    const text = execFileSync('pdftotext', ['-enc', 'UTF-8', '-layout', '-f', String(p), '-l', String(p), file, '-'], { encoding: 'utf8' });
    out.push(text.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '').split('\n').map((l) => l.trim()).filter(Boolean));
  }
  return out;
}

test('in print, each month heading stands on the page of its first date', async () => {
  const page = await openPage(browser, `/print?k=${app.token}&y=5786&kinds=${ALL}`, { width: 900, height: 1000 });
  const headings = await page.$$eval('#rows td.month', (tds) => tds.map((t) => t.textContent));
  assert.equal(headings.length, 12);
  // Printed as the PDF export prints it: Chromium's print of the page, its own page size and margins.
  await page.emulateMedia({ media: 'print' });
  const file = path.join(app.home, 'calendar.pdf');
  fs.writeFileSync(file, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
  await page.context().close();

  const pages = pdfPages(file);
  assert.ok(pages.length >= 3, `${pages.length} pages`);
  const seen = [];
  const names = [];
  pages.forEach((lines, i) => {
    lines.forEach((line, at) => {
      const n = line.match(/P\d{3}/g);
      if (n) names.push(...n);
      if (!headings.includes(line)) return;
      seen.push(line);
      // The line after the heading on the same page is a date of that month.
      const next = lines[at + 1] || '';
      assert.match(next, /P\d{3}/, `page ${i + 1}: "${line}" is followed by "${next}"`);
    });
  });
  assert.deepEqual(seen, headings, 'every heading printed once, in order');
  assert.deepEqual(names, PEOPLE.map((p) => p.name), 'every date printed once, in order');
});

// The runs of the footer's paragraph: their texts and whether each is right to left.
function footerRuns(docx) {
  const xml = execFileSync('unzip', ['-p', docx, 'word/footer1.xml'], { encoding: 'utf8' });
  const decode = (s) => s.replace(/&#(\d+);/g, (_, d) => String.fromCodePoint(Number(d)))
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  return [...xml.matchAll(/<w:r>(.*?)<\/w:r>/g)].map((m) => ({
    text: [...m[1].matchAll(/<w:t[^>]*>(.*?)<\/w:t>/g)].map((t) => decode(t[1])).join(''),
    rtl: m[1].includes('<w:rtl/>'),
  })).filter((r) => r.text !== '');
}

test('the Word footer reads right to left: the quotes around the maker\'s name, the address last', async () => {
  const saved = await app.api('/api/docx', { year: 5786, kinds: ALL.split(',') });
  const runs = footerRuns(saved.path);
  const text = runs.map((r) => r.text).join('').replace(/[\u2066-\u2069]/g, '');
  assert.match(text, /^ {2}הלוח נוצר בחינם בתוכנה של "Ormelin" · \S+$/);
  // The Latin words sit in left-to-right runs of their own; Hebrew, quotes and dot right to left.
  for (const r of runs) if (r.text.trim()) assert.equal(r.rtl, !/[A-Za-z]/.test(r.text), JSON.stringify(r));

  // Laid out by the Unicode bidirectional algorithm in a right-to-left paragraph, as Word does.
  const page = await openPage(browser, null, { width: 900, height: 300 });
  await page.setContent('<!DOCTYPE html><p id="p" dir="rtl" style="font:16px Arial;white-space:pre"></p>');
  const lefts = await page.evaluate((parts) => {
    const p = document.getElementById('p');
    for (const part of parts) p.appendChild(document.createElement('span')).textContent = part;
    const all = p.textContent;
    const left = (i, n) => {
      let at = 0;
      for (const span of p.children) {
        const t = span.firstChild;
        if (t && i < at + t.data.length) {
          const r = document.createRange();
          r.setStart(t, i - at);
          r.setEnd(t, i - at + n);
          return r.getBoundingClientRect().left;
        }
        at += t ? t.data.length : 0;
      }
      return NaN;
    };
    const q = all.indexOf('"');
    const name = all.indexOf('Ormelin');
    const close = all.indexOf('"', name);
    const dot = all.indexOf('·');
    const address = all.search(/[a-z]+\.[a-z]+/);
    return [left(all.indexOf('של'), 2), left(q, 1), left(name, 7), left(close, 1), left(dot, 1), left(address, 3)];
  }, runs.map((r) => r.text));
  for (let i = 1; i < lefts.length; i++) assert.ok(lefts[i] < lefts[i - 1], `footer part ${i} at ${lefts}`);
  await page.context().close();
});
