#!/bin/sh
# Renders the program's icon (data/icons/net.pintaro.Pintaro.svg) into the
# PNG sizes the hicolor theme has. Run after changing the drawing; the PNGs
# are kept in the tree so a build needs no SVG renderer.
set -eu
cd "$(dirname "$0")/../data/icons"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$size"
  rsvg-convert -w "$size" -h "$size" net.pintaro.Pintaro.svg -o "$size/net.pintaro.Pintaro.png"
done
