'use strict';
const { sleep } = require('./app');

// Polls until fn() gives a truthy value, and gives it; fails with `what` after `ms`.
async function until(fn, what, ms = 30000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error('still waiting for ' + what);
    await sleep(100);
  }
}

module.exports = { until };
