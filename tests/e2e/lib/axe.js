'use strict';
// Accessibility checks with axe-core, run inside the page and every frame of it.
const AXE = require.resolve('axe-core/axe.min.js');

// The serious and critical violations axe finds in the page as it is now (frames included), each
// as "rule: element: summary", for an assertion to print.
async function violations(page, { include } = {}) {
  // Animations are off, as for a person who asks for reduced motion, so colours are read settled.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  for (const frame of page.frames()) {
    if (!(await frame.evaluate(() => typeof window.axe === 'object'))) await frame.addScriptTag({ path: AXE });
  }
  return page.evaluate(async (sel) => {
    const r = await window.axe.run(sel ? { include: [sel] } : document, { resultTypes: ['violations'] });
    const out = [];
    for (const v of r.violations) {
      if (v.impact !== 'serious' && v.impact !== 'critical') continue;
      for (const n of v.nodes) out.push(`${v.id}: ${n.target.join(' ')}: ${n.failureSummary.replace(/\s+/g, ' ')}`);
    }
    return out;
  }, include || null);
}

module.exports = { violations };
