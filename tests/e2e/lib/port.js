'use strict';
// The program's port is shared with other test runs on this machine: wait for it to be free.
const { execFileSync } = require('node:child_process');
const { PORT, sleep } = require('./app');

function listening() {
  try {
    return execFileSync('ss', ['-ltnH', `sport = :${PORT}`], { encoding: 'utf8' }).trim() !== '';
  } catch {
    return false;  // without ss, the harness's own check at start still refuses a taken port
  }
}

// Resolves once nothing listens on the port; rejects after `ms`.
async function portFree(ms = 10 * 60 * 1000) {
  const deadline = Date.now() + ms;
  while (listening()) {
    if (Date.now() > deadline) throw new Error(`port ${PORT} stayed taken`);
    await sleep(250);
  }
}

module.exports = { portFree };
