#!/usr/bin/env bash
# Draws the default program icon (a blue box with a downward arrow) and
# writes res/default.ico with 16, 32 and 48 pixel images. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 48x48 xc:none \
  -fill '#2f6fb5' -draw 'roundrectangle 3,3 44,44 7,7' \
  -fill white -draw 'rectangle 20,9 27,24' \
  -fill white -draw 'polygon 12,23 35,23 23.5,36' \
  -fill white -draw 'rectangle 12,38 35,40' \
  "$tmp/icon48.png"
convert "$tmp/icon48.png" -resize 32x32 "$tmp/icon32.png"
convert "$tmp/icon48.png" -resize 16x16 "$tmp/icon16.png"
convert "$tmp/icon16.png" "$tmp/icon32.png" "$tmp/icon48.png" default.ico
