#!/usr/bin/env bash
# Builds Korvalen.exe and its Windows tests (MinGW-w64), then runs both under Wine in a scratch
# HOME and WINEPREFIX, with Xvfb as the display, inside a private network namespace (so that the
# real port 127.0.0.1:47822 of this machine is never touched): the unit tests through CTest, and
# a smoke test of the real Korvalen.exe from a Linux client (tests/windows/smoke.py).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${KORVALEN_WINDOWS_BUILD:-$root/build-win}
export KORVALEN_WINDOWS_BUILD=$out

if [ "${KORVALEN_IN_NAMESPACE:-}" != 1 ]; then
  bash scripts/windows-build.sh
  exec unshare -n env KORVALEN_IN_NAMESPACE=1 bash "$0" "$@"
fi

ip link set lo up
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvalen-wine.XXXXXX")
# Wine links the prefix's Documents to $HOME: HOME must be the scratch one before the prefix.
export HOME=$scratch/home WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export KORVALEN_SCRATCH_PREFIX=1
mkdir -p "$HOME"
xvfb=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 1 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")

# The prefix, with Hebrew-capable faces for the message box and menus.
wineboot -i >/dev/null 2>&1
for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "$face" /t REG_SZ /d "DejaVu Sans" /f >/dev/null 2>&1
done
# One server for everything that follows, so that CTest never waits on a server's open pipe.
wineserver -w
wineserver -p
wine cmd.exe /c exit 0 >/dev/null 2>&1

failed=0
cmake -G Ninja -S tests/windows -B "$out/tests" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DKORVALEN_WINDOWS_DEPS="$out/deps" -DKORVALEN_PROGRAM_BUILD="$out/program" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$out/tests" -j "${KORVALEN_JOBS:-1}"
(cd "$out/tests" && ctest --output-on-failure --timeout 300) || failed=1

python3 tests/windows/smoke.py "$out/Korvalen.exe" "$out/tests/korvalen_relay.exe" \
  "$out/tests/korvalen_old.exe" || failed=1
exit $failed
