#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the unit and integration tests
# (CTest) and the browser tests against the real program.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test || exit 1
bash scripts/build.sh -DKORVALEN_TESTS=ON -DKORVALEN_BENCH=ON || exit 1

# Each step's output goes to the terminal and to a log; a failed step's log is summed up at the
# very end, where a reader of only the last lines of a long run still sees what failed.
logs=$PWD/build/test-logs
rm -rf "$logs" && mkdir -p "$logs"
failed_steps=()
step() {
  local name=$1; shift
  "$@" 2>&1 | tee "$logs/$name.log"
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || failed_steps+=("$name (exit $rc)")
}

step ctest bash -c 'cd build && ctest --output-on-failure --timeout 900'
# The concurrency stress test again, under ThreadSanitizer, in a build of its own.
step tsan bash scripts/tsan.sh
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang, build-asan/), then
# the fuzz targets' seed corpus in the same build.
step sanitize bash scripts/sanitize.sh
step fuzz-replay bash scripts/fuzz-replay.sh
# Korvalen.exe and its tests, cross-built with MinGW-w64 and run under Wine.
step windows env KORVALEN_JOBS=2 bash scripts/windows-test.sh
if [ -x tests/e2e/run.sh ]; then
  step e2e env KORVALEN_BIN="$PWD/build/korvalen" tests/e2e/run.sh
fi

if [ ${#failed_steps[@]} -ne 0 ]; then
  for s in "${failed_steps[@]}"; do
    name=${s%% *}
    echo
    echo "=== failed: $s; what it reported ==="
    grep -a -E "^FAIL|FAILED|Failed|not ok|failed|ERROR|error:|Assertion|Sanitizer|Timeout|Exception" \
      "$logs/$name.log" | tail -n 40
    echo "--- its last lines ---"
    tail -n 25 "$logs/$name.log"
  done
  echo
  echo "Some tests failed: ${failed_steps[*]}"
  exit 1
fi
echo "All tests passed."
