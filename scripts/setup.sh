#!/usr/bin/env bash
# Installs what Korvalen needs, on Debian 12, in two groups:
#   bash scripts/setup.sh run    what building and running the program need
#   bash scripts/setup.sh test   that, and what the tests, benchmarks and the Windows build need
# Idempotent: nothing is downloaded when every package is already there.
set -euo pipefail

run_packages=(
  g++ cmake ninja-build pkg-config            # the build
  nlohmann-json3-dev libboost-dev zlib1g-dev
  chromium                                    # app windows, PDF export
  culmus fonts-liberation2                    # Hebrew faces for the pages and the PDF
  xdg-utils                                   # opening files and folders
  libayatana-appindicator3-1                  # the tray icon (loaded at run time)
)
test_packages=(
  iproute2 util-linux                         # tests: private network namespaces, limits
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  faketime poppler-utils unzip python3        # tests: fixed clock, PDF text, ZIP check
  nginx-light wrk                             # scripts/load.sh: the peer and the load
  librsvg2-bin webp                           # scripts/make-images.sh
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev           # Korvalen.exe (windows-build.sh)
  wine wine64 xvfb xauth xdotool fonts-dejavu-core         # its tests under Wine
  clang-16 libclang-rt-16-dev llvm                          # sanitizer build, libFuzzer targets
)

group=${1:-test}
case $group in
  run) packages=("${run_packages[@]}") ;;
  test)
    packages=("${run_packages[@]}" "${test_packages[@]}")
    # The calendar cross-check and the browser tests run on node.
    command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
    ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
