#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64 into build-win/: build-win/Korvalen.exe.
# The header-only libraries (Boost.Beast and Asio, nlohmann-json) are Debian's, shared with the
# Linux build.
# Set KORVALEN_WINDOWS_TESTS=1 to build the Windows tests as well (tests/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${KORVALEN_WINDOWS_BUILD:-$root/build-win}
deps=$out/deps
mkdir -p "$deps/include"
ln -sfn /usr/include/nlohmann "$deps/include/nlohmann"
ln -sfn /usr/include/boost "$deps/include/boost"

jobs=${KORVALEN_JOBS:-1}
cmake -G Ninja -S . -B "$out/program" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DKORVALEN_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release \
  -DKORVALEN_TESTS=OFF -DKORVALEN_BENCH=OFF >/dev/null
ninja -C "$out/program" -j "$jobs" korvalen
cp "$out/program/Korvalen.exe" "$out/Korvalen.exe"
echo "built $out/Korvalen.exe"
