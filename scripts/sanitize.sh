#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer (clang 16, into
# build-asan/) and runs them, each executable in one process. Any report (memory error, leak,
# undefined behaviour such as a signed overflow) makes the script fail. Of the tests on the real
# port, those of start-up and of the PDF export run too (in a private network namespace when we
# may make one); those of the web layer's server are left to the plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/asan-config.sh

targets=()
for s in core calendar store events web print platform_linux; do targets+=("korvalen_${s}_tests"); done
targets+=(korvalen_app_port_tests korvalen_print_port_tests)
isolate=()
if unshare -n true 2>/dev/null; then isolate=(unshare -n sh -c 'ip link set lo up && exec "$@"' sh); fi
if ! log=$(ninja -C "$asan_build" -j2 "${targets[@]}" 2>&1); then
  printf '%s\n' "$log" | tail -n 40
  exit 1
fi
failed=0
for t in "${targets[@]}"; do
  # The real program under libfaketime (a preloaded library that AddressSanitizer's own start-up
  # does not admit) runs in the plain build only.
  filter=()
  [ "$t" = korvalen_app_port_tests ] && filter=(--gtest_filter=-RealProgram.*)
  if ! out=$(cd "$asan_build/tests" && timeout --kill-after=5 600 "${isolate[@]}" "./$t" "${filter[@]}" 2>&1); then
    printf '%s\n' "$out" | grep -vE '^\[ +(RUN|OK) ' | tail -n 60
    echo "$t: failed under the sanitizers"
    failed=1
  else
    printf '%s: %s\n' "$t" "$(printf '%s\n' "$out" | grep -E '^\[  PASSED' | tail -n 1)"
  fi
done
exit $failed
