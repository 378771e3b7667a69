#!/bin/sh
# Makes the raster images that the program carries from their SVG drawings.
# Needs rsvg-convert (librsvg2-bin) and cwebp (webp). Run from anywhere.
set -eu
cd "$(dirname "$0")/../assets"
for tool in rsvg-convert cwebp; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool (apt-get install librsvg2-bin webp)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert -w 192 -h 192 -o emblem.png emblem.svg
rsvg-convert -w 800 -h 762 -o "$tmp/logo.png" logo.svg
# -m 6 packs hardest; the quality keeps the file in the tens of kilobytes.
cwebp -quiet -q 86 -alpha_q 90 -m 6 "$tmp/logo.png" -o logo.webp
ls -l emblem.png logo.webp
