#!/usr/bin/env bash
# Runs the browser tests against the real program: headless Debian chromium driven by playwright-core.
# Installs the npm packages first when node_modules is missing or older than the lock file.
# KORVALEN_BIN names the program (default: build/korvalen of this checkout). Extra arguments name test files.
set -euo pipefail
cd "$(dirname "$0")"
export KORVALEN_BIN="${KORVALEN_BIN:-$(cd ../.. && pwd)/build/korvalen}"

stamp=node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ] || [ package.json -nt "$stamp" ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

if [ $# -eq 0 ]; then
  set -- ./*.test.js
fi
# One file at a time: every test starts the program on its one fixed port, in a private network
# namespace where one can be made.
exec ../support/netns.sh node --test --test-concurrency=1 "$@"
