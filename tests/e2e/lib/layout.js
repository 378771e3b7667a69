'use strict';
// Where things stand on the screen: boxes, overlaps, and whether a person can see and reach a control.

// The bounding box of the first element matching `sel`, in viewport pixels, or null when hidden.
function box(page, sel) {
  return page.$eval(sel, (e) => {
    const r = e.getBoundingClientRect();
    return r.width && r.height ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : null;
  });
}

// Whether two boxes share any area (touching edges do not count).
function overlap(a, b) {
  return !!a && !!b && a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
}

// Gives why the element cannot be seen and clicked whole, or '' when it can: it must lie inside
// the window, and at its centre and near its four corners the topmost element must be itself.
function reachable(page, sel) {
  return page.$eval(sel, (e) => {
    const r = e.getBoundingClientRect();
    if (!r.width || !r.height) return 'hidden';
    if (r.top < 0 || r.left < 0 || r.bottom > window.innerHeight || r.right > window.innerWidth) {
      return `outside the window: ${JSON.stringify(r)} in ${window.innerWidth}x${window.innerHeight}`;
    }
    const points = [[0.5, 0.5], [0.15, 0.15], [0.85, 0.15], [0.15, 0.85], [0.85, 0.85]];
    for (const [fx, fy] of points) {
      const top = document.elementFromPoint(r.left + r.width * fx, r.top + r.height * fy);
      if (!top || !(top === e || e.contains(top))) {
        return `covered at ${fx},${fy} by ${top ? top.id || top.className || top.tagName : 'nothing'}`;
      }
    }
    return '';
  });
}

module.exports = { box, overlap, reachable };
