'use strict';
// Debian's chromium, headless, driven by playwright-core.
const { chromium } = require('playwright-core');
const { BASE } = require('./app');

const EXECUTABLE = process.env.CHROMIUM || '/usr/bin/chromium';

// `lang` sets the browser's own language (the order of its date fields follows it).
async function launch({ lang } = {}) {
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'];
  // Chromium refuses to run as root with its sandbox on.
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  if (lang) args.push('--lang=' + lang);
  return chromium.launch({ executablePath: EXECUTABLE, headless: true, args, env: lang ? Object.assign({}, process.env, { LANG: lang.replace('-', '_') + '.UTF-8', LANGUAGE: lang }) : undefined });
}

// A fresh context (own local storage) with one page at the given size.
async function openPage(browser, urlPath = '/', { width = 1180, height = 860, locale = 'he-IL' } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, locale });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  if (urlPath !== null) await page.goto(BASE + urlPath);
  return page;
}

module.exports = { launch, openPage };
