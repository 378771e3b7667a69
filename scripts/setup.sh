#!/usr/bin/env bash
# Installs what Korvalen needs to build, run and test, on Debian 12. Idempotent: nothing is
# downloaded when every package is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config            # the build
  nlohmann-json3-dev libcpp-httplib-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  chromium                                    # app windows, PDF export, browser tests
  culmus fonts-liberation2                    # Hebrew faces for the pages and the PDF
  xdg-utils                                   # opening files and folders
  libayatana-appindicator3-1                  # the tray icon (loaded at run time)
  faketime poppler-utils unzip python3        # tests: fixed clock, PDF text, ZIP check
  nginx-light wrk                             # scripts/load.sh: the peer and the load
  librsvg2-bin webp                           # scripts/make-images.sh
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev   # Korvalen.exe (windows-build.sh)
  wine wine64 xvfb xauth xdotool fonts-dejavu-core         # its tests under Wine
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

# The header-only cpp-httplib of the Windows build comes from Debian's source package, of the same
# version as the Linux package: apt needs a deb-src entry for that.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  s=""
  [ "$(id -u)" -eq 0 ] || s="sudo"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    | $s tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $s apt-get update -qq
fi
