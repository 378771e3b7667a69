#!/usr/bin/env bash
# Cross-checks the calendar against @hebcal/hdate. Installs the locked npm packages (checked
# against the lock's integrity hashes by npm ci) beside this script when the installed version is
# missing or differs from the lock, then compares.
# Usage: run.sh DUMP_PROGRAM   (or run.sh --install-only)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "the calendar cross-check needs $tool" >&2; exit 1; }
done
cd "$here"
if ! node -e '
  const fs = require("fs");
  const locked = JSON.parse(fs.readFileSync("package-lock.json")).packages;
  for (const [path, entry] of Object.entries(locked)) {
    if (!path) continue;
    const file = path + "/package.json";
    if (!fs.existsSync(file) || JSON.parse(fs.readFileSync(file)).version !== entry.version) process.exit(1);
  }' 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
fi
[[ "$1" == --install-only ]] && exit 0
exec node compare.mjs "$1"
