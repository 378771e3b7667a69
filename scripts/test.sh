#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the unit and integration tests
# (CTest) and the browser tests against the real program.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
bash scripts/build.sh || exit 1

failed=0
(cd build && ctest --output-on-failure --timeout 900) || failed=1
# The concurrency stress test again, under ThreadSanitizer, in a build of its own.
bash scripts/tsan.sh || failed=1
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang, build-asan/), then
# the fuzz targets' seed corpus in the same build.
bash scripts/sanitize.sh || failed=1
bash scripts/fuzz-replay.sh || failed=1
# Korvalen.exe and its tests, cross-built with MinGW-w64 and run under Wine.
KORVALEN_JOBS=2 bash scripts/windows-test.sh || failed=1
if [ -x tests/e2e/run.sh ]; then
  KORVALEN_BIN="$PWD/build/korvalen" tests/e2e/run.sh || failed=1
fi
if [ $failed -ne 0 ]; then
  echo "Some tests failed."
  exit 1
fi
echo "All tests passed."
