#!/usr/bin/env bash
# Sets up what running needs, builds the program alone (no tests, no benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
bash scripts/build.sh
config=${XDG_CONFIG_HOME:-}; [ -n "$config" ] || { [ -n "${HOME:-}" ] && config=$HOME/.config || config=.; }
echo "Korvalen serves http://127.0.0.1:47822/ (or the next free port up to 47830 when another account holds it)"
echo "Its settings: $config/Korvalen/settings.json"
if [ "$(id -u)" -eq 0 ]; then
  echo "Running as root: Chromium then runs without its sandbox (--no-sandbox)."
fi
exec ./build/korvalen "$@"
