#!/usr/bin/env bash
# Runs Korvalen's calendar and event benchmarks and, in the same run, the same calendar operations
# of @hebcal/hdate, so that both sets of figures come from one machine at one time.
# Usage: bench.sh KORVALEN_BENCH_PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$1" --benchmark_filter='^(Calendar|Events)'
bash "$here/run.sh" --install-only
node "$here/bench.mjs"
