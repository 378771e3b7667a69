#!/usr/bin/env bash
# Configures build/ and builds the program alone. Given options (scripts/test.sh gives
# -DKORVALEN_TESTS=ON -DKORVALEN_BENCH=ON), it configures with them and builds everything asked.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ $# -eq 0 ]; then
  ninja -C build korvalen
else
  ninja -C build
fi
