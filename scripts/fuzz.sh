#!/usr/bin/env bash
# Runs one fuzz target for a set time, by hand: bash scripts/fuzz.sh settings|handler|import SECONDS
# It starts from the committed seeds and keeps what it finds new in build-asan/fuzz-corpus/TARGET
# (copy the few interesting ones to fuzz/corpus/TARGET); a finding is written to
# build-asan/fuzz-findings/ and replays with: build-asan/fuzz/fuzz_TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?"target: settings, handler or import"}
seconds=${2:-60}
source scripts/asan-config.sh
ninja -C "$asan_build" -j2 "fuzz_$target" >/dev/null
work="$asan_build/fuzz-corpus/$target"
mkdir -p "$work" "$asan_build/fuzz-findings"
exec "$asan_build/fuzz/fuzz_$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$asan_build/fuzz-findings/$target-"
