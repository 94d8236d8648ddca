#!/usr/bin/env bash
# Renders every program icon (<program>.svg beside this script) into the PNG
# sizes of the hicolor theme: png/<size>/<program>.png. The PNGs are kept in
# the repository; run this again after changing an SVG (needs rsvg-convert,
# package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || { echo "make-pngs: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 32 48 64 128 256; do
  mkdir -p "png/$size"
  for svg in permo*.svg; do
    rsvg-convert --width "$size" --height "$size" --format png --output "png/$size/${svg%.svg}.png" "$svg"
  done
done
