#!/usr/bin/env bash
# Builds the web tests with ThreadSanitizer into build-tsan/ and runs the concurrency stress test
# under it. Any data race reported makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-tsan
flags="-fsanitize=thread -g -O1"
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALEN_TESTS=ON -DKORVALEN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
# The stress test lives in the web tests' executable; only that one is built.
ninja -C "$build" -j2 korvalen_web_tests

run() {
  TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    timeout --kill-after=5 100 "$@" "$build/tests/korvalen_web_tests" --gtest_filter='Stress*.*'
}
# ThreadSanitizer of GCC 12 cannot map its shadow memory under the wide address randomisation of
# newer kernels; the run then goes without randomisation.
if ! out=$(run 2>&1); then
  if grep -q "unexpected memory mapping" <<<"$out" && command -v setarch >/dev/null; then
    out=$(run setarch "$(uname -m)" -R 2>&1) || { printf '%s\n' "$out"; exit 1; }
  else
    printf '%s\n' "$out"
    exit 1
  fi
fi
printf '%s\n' "$out" | tail -n 3
