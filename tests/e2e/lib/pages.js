'use strict';
// Helpers for reading and driving the pages the way a person sees them.
const { openPage } = require('./browser');

// The main page once its first state has been drawn. Every call it makes to /api/ is kept in page.calls.
// With `clock`, the page's timers run on a paused clock that only page.clock.runFor() moves on.
async function mainPage(browser, opts = {}) {
  const page = await openPage(browser, null, opts);
  if (opts.clock) await page.clock.install();
  // Counts the calls the page starts, synchronously, so that a call that did not happen can be told.
  await page.addInitScript(() => {
    window.started = [];
    const f = window.fetch;
    window.fetch = function (url, init) { window.started.push(String(url)); return f.call(this, url, init); };
  });
  page.calls = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (u.pathname.startsWith('/api/')) page.calls.push({ path: u.pathname, body: r.postData() ? JSON.parse(r.postData()) : null });
  });
  await page.goto(require('./app').BASE + '/');
  // Either the first state is drawn, or the page shows why it could not get it.
  await page.waitForFunction(() => document.getElementById('todayHeb').textContent !== '' ||
    !document.getElementById('toast').hidden);
  if ((await page.textContent('#todayHeb')) === '') {
    throw new Error('the main page could not load its state: ' + (await page.textContent('#toastText')));
  }
  if (opts.clock) await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  return page;
}

function callsTo(page, p) { return page.calls.filter((c) => c.path === p); }

// Waits for the message strip to show exactly this text; gives whether it has the failure style.
async function toast(page, text) {
  await page.waitForFunction((t) => {
    const box = document.getElementById('toast');
    return !box.hidden && document.getElementById('toastText').textContent === t;
  }, text);
  return page.$eval('#toast', (b) => b.classList.contains('bad'));
}

async function hideToast(page) {
  if (await page.isVisible('#toast')) await page.click('#toastX');
}

async function visible(page, sel) { return page.isVisible(sel); }

// Texts of the elements matching a selector, in page order.
function texts(page, sel) { return page.$$eval(sel, (els) => els.map((e) => e.textContent)); }

// Opens the add dialog and waits until its first conversion has settled.
async function openAdd(page) {
  await page.click('#addBtn');
  await page.waitForSelector('#editDlg', { state: 'visible' });
}

// Waits for the preview to read something other than `not` and gives its text.
async function previewText(page, startsWith) {
  await page.waitForFunction((s) => document.getElementById('preview').textContent.startsWith(s), startsWith);
  return page.textContent('#preview');
}

// Waits for the preview to show a converted date (drawn with its calendar icon) and gives its text.
async function converted(page) {
  await page.waitForSelector('#preview svg.ico');
  return page.textContent('#preview');
}

module.exports = { mainPage, callsTo, toast, hideToast, visible, texts, openAdd, previewText, converted };
