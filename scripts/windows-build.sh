#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 into build-win/: build-win/Korvalen.exe.
# The header-only cpp-httplib comes from Debian's source package of the same version as the
# Linux package (apt-get source needs a deb-src entry); nlohmann-json's headers are shared.
# Set KORVALEN_WINDOWS_TESTS=1 to build the Windows tests as well (tests/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${KORVALEN_WINDOWS_BUILD:-$root/build-win}
deps=$out/deps
mkdir -p "$deps/include" "$deps/src"

if [ ! -f "$deps/include/httplib.h" ]; then
  version=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)
  (cd "$deps/src" && rm -rf httplib && apt-get source -qq --download-only "cpp-httplib=$version" \
    && dpkg-source -q -x cpp-httplib_*.dsc httplib >/dev/null)
  cp "$deps/src/httplib/httplib.h" "$deps/include/httplib.h"
fi
ln -sfn /usr/include/nlohmann "$deps/include/nlohmann"

jobs=${KORVALEN_JOBS:-1}
cmake -G Ninja -S . -B "$out/program" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DKORVALEN_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release \
  -DKORVALEN_TESTS=OFF -DKORVALEN_BENCH=OFF >/dev/null
ninja -C "$out/program" -j "$jobs" korvalen
cp "$out/program/Korvalen.exe" "$out/Korvalen.exe"
echo "built $out/Korvalen.exe"
