#!/usr/bin/env bash
# Replays the committed seed corpus of every fuzz target (fuzz/corpus/TARGET) once, under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Any finding (crash, leak,
# undefined behaviour, an input taking over 25 s) makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/asan-config.sh

targets=(settings handler import)
if ! log=$(ninja -C "$asan_build" -j2 "${targets[@]/#/fuzz_}" 2>&1); then
  printf '%s\n' "$log" | tail -n 40
  exit 1
fi
failed=0
for t in "${targets[@]}"; do
  # The fuzz targets write into the temporary folder; each run gets one of its own.
  if ! out=$(timeout --kill-after=5 600 "$asan_build/fuzz/fuzz_$t" -runs=0 -timeout=25 \
      -rss_limit_mb=2048 -artifact_prefix="$asan_build/fuzz-findings-$t-" "fuzz/corpus/$t" 2>&1); then
    printf '%s\n' "$out" | tail -n 60
    echo "fuzz_$t: a seed input fails"
    failed=1
  else
    printf 'fuzz_%s: %s seed inputs replayed, no finding\n' "$t" "$(ls "fuzz/corpus/$t" | wc -l)"
  fi
done
exit $failed
