'use strict';
// Starts the real korvalen with a temporary HOME, optionally under libfaketime, and talks to it.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');

const BIN = process.env.KORVALEN_BIN || '/work/main/build/korvalen';
const HOST = '127.0.0.1';
const PORT = 47822;
const BASE = `http://${HOST}:${PORT}`;
const FAKETIME_LIB = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// One HTTP request to the service; resolves with {status, headers, body} or rejects on a connection error.
function request(method, urlPath, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: HOST, port: PORT, method, path: urlPath, headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('error', reject);
    req.setTimeout(10000, () => req.destroy(new Error('request timed out')));
    if (body !== undefined) req.write(body);
    req.end();
  });
}

async function portAnswers() {
  try { await request('GET', '/'); return true; } catch { return false; }
}

// Helpers that stand in for the desktop: the browser, the file opener and the message boxes.
// Each records its arguments, one call per line, and exits at once.
function makeFakeBin(dir) {
  const bin = path.join(dir, 'fakebin');
  fs.mkdirSync(bin, { recursive: true });
  const log = path.join(dir, 'calls.log');
  for (const name of ['browser', 'xdg-open', 'zenity', 'kdialog', 'xmessage']) {
    const file = path.join(bin, name);
    fs.writeFileSync(file, `#!/bin/sh\nprintf '%s' "${name}" >> "${log}"\nfor a in "$@"; do printf ' %s' "$a" >> "${log}"; done\necho >> "${log}"\nexit 0\n`);
    fs.chmodSync(file, 0o755);
  }
  return { bin, log };
}

class App {
  constructor(home, opts) {
    this.home = home;
    this.opts = opts;
    this.proc = null;
    this.token = null;
    this.fake = makeFakeBin(home);
  }

  get configDir() { return path.join(this.home, '.config', 'Korvalen'); }
  get settingsFile() { return path.join(this.configDir, 'settings.json'); }

  calls() {
    try { return fs.readFileSync(this.fake.log, 'utf8').split('\n').filter(Boolean); } catch { return []; }
  }

  readSettings() { return JSON.parse(fs.readFileSync(this.settingsFile, 'utf8')); }

  writeSettings(obj) {
    fs.mkdirSync(this.configDir, { recursive: true });
    fs.writeFileSync(this.settingsFile, JSON.stringify(obj, null, 2));
  }

  async start(opts = {}) {
    const o = Object.assign({}, this.opts, opts);
    if (await portAnswers()) throw new Error(`port ${PORT} is already taken: another korvalen runs on this machine`);
    if (!fs.existsSync(BIN)) throw new Error(`no korvalen at ${BIN} (set KORVALEN_BIN)`);
    const env = {
      PATH: `${this.fake.bin}:${process.env.PATH}`,
      HOME: this.home,
      LANG: 'C.UTF-8',
      TMPDIR: path.join(this.home, 'tmp'),
      KORVALEN_BROWSER: path.join(this.fake.bin, 'browser'),
    };
    fs.mkdirSync(env.TMPDIR, { recursive: true });
    if (o.time) {
      // The clock starts at this local time and runs on from there.
      env.LD_PRELOAD = FAKETIME_LIB;
      env.FAKETIME = '@' + o.time;
      env.FAKETIME_DONT_FAKE_MONOTONIC = '1';
      env.FAKETIME_DONT_RESET = '1';
      // File times as the file system has them, not moved with the clock.
      if (o.realFileTimes) env.NO_FAKE_STAT = '1';
    }
    if (o.tz) env.TZ = o.tz;
    this.exited = false;
    this.proc = spawn(BIN, ['--background'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    this.stderr = '';
    this.proc.stderr.on('data', (d) => { this.stderr += d; });
    this.exitPromise = new Promise((r) => this.proc.on('exit', (code) => { this.exited = true; r(code); }));
    const deadline = Date.now() + 30000;
    for (;;) {
      if (this.exited) throw new Error(`korvalen ended at start: ${this.stderr}`);
      if (await portAnswers()) break;
      if (Date.now() > deadline) throw new Error('korvalen did not answer on its port within 30 s');
      await sleep(100);
    }
    const page = await request('GET', '/');
    const m = /var TOKEN = "([0-9a-f]+)"/.exec(page.body);
    if (!m) throw new Error('the main page carries no token');
    this.token = m[1];
    return this;
  }

  // Ends the program the way a second copy would, and waits for it to go.
  async stop() {
    if (!this.proc || this.exited) return;
    try { await this.api('/api/quit'); } catch { /* already going */ }
    const gone = await Promise.race([this.exitPromise.then(() => true), sleep(10000).then(() => false)]);
    if (!gone) { this.proc.kill('SIGKILL'); await this.exitPromise; }
    // The port is free once nothing answers on it any more.
    for (let i = 0; i < 100 && (await portAnswers()); i++) await sleep(100);
  }

  async restart(opts) { await this.stop(); return this.start(opts); }

  // A call of the programming interface, as the pages make it.
  async api(p, body = {}) {
    const r = await request('POST', p, {
      headers: { 'X-Token': this.token, 'Content-Type': 'application/json', Host: `${HOST}:${PORT}` },
      body: JSON.stringify(body),
    });
    if (r.status !== 200) throw new Error(`${p}: ${r.status} ${r.body.trim()}`);
    return JSON.parse(r.body);
  }

  // Stores a date through the service. `greg` is a civil date whose Hebrew day and month are kept;
  // the Hebrew year is moved back by `yearsAgo`, so the next occurrence falls on that civil day.
  async addOn(greg, { name, kind = 'birthday', yearsAgo = 10, note = '' }) {
    const c = await this.api('/api/convert', { greg, sunset: false });
    if (c.error) throw new Error(`convert ${greg}: ${c.error}`);
    return this.api('/api/person', { id: '', name, kind, day: c.day, month: c.month, year: c.year - yearsAgo, note });
  }

  async cleanup() {
    await this.stop();
    fs.rmSync(this.home, { recursive: true, force: true });
  }
}

async function startApp(opts = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'korvalen-e2e-'));
  const app = new App(home, opts);
  if (opts.settings) app.writeSettings(opts.settings);
  try {
    await app.start();
  } catch (e) {
    await app.cleanup();
    throw e;
  }
  return app;
}

// Civil date `days` after `iso` (YYYY-MM-DD), in the same form.
function addDays(iso, days) {
  const d = new Date(iso + 'T12:00:00Z');
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

module.exports = { startApp, request, addDays, sleep, BASE, PORT };
