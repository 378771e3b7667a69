#!/usr/bin/env bash
# Installs what Korvalen needs to build, run and test, on Debian 12. Idempotent: nothing is
# downloaded when every package is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config            # the build
  nlohmann-json3-dev libboost-dev zlib1g-dev
  iproute2 util-linux                         # tests: private network namespaces, limits
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  chromium                                    # app windows, PDF export, browser tests
  culmus fonts-liberation2                    # Hebrew faces for the pages and the PDF
  xdg-utils                                   # opening files and folders
  libayatana-appindicator3-1                  # the tray icon (loaded at run time)
  faketime poppler-utils unzip python3        # tests: fixed clock, PDF text, ZIP check
  nginx-light wrk                             # scripts/load.sh: the peer and the load
  librsvg2-bin webp                           # scripts/make-images.sh
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev           # Korvalen.exe (windows-build.sh)
  wine wine64 xvfb xauth xdotool fonts-dejavu-core         # its tests under Wine
  clang-16 libclang-rt-16-dev llvm                          # sanitizer build, libFuzzer targets
)
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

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
