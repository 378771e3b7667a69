#!/bin/sh
# Makes assets/korvalen.ico, the program's icon on Windows, from the emblem's drawing: six 32-bit
# images of 256, 64, 48, 32, 24 and 16 pixels. Needs rsvg-convert (librsvg2-bin) and icotool
# (icoutils). Run from anywhere; the made icon is kept in the repository.
set -eu
cd "$(dirname "$0")/../assets"
for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
set --
for size in 256 64 48 32 24 16; do
  rsvg-convert -w "$size" -h "$size" -o "$tmp/$size.png" emblem.svg
  set -- "$@" "$tmp/$size.png"
done
# The 256-pixel image is kept as PNG inside the icon (as Windows' own icons do); the others are
# 32-bit bitmaps with their alpha channel.
icotool -c -o korvalen.ico --raw="$tmp/256.png" "$tmp/64.png" "$tmp/48.png" "$tmp/32.png" \
  "$tmp/24.png" "$tmp/16.png"
icotool -l korvalen.ico
