#!/usr/bin/env bash
# Draws the default program icon (a blue box with a downward arrow over a
# bar) and writes res/default.ico. Needs ImageMagick.
#
# The icon holds the sizes Windows asks for at the common display scales:
# 16, 20, 24, 32, 40, 48 and 64 pixels (a window's small icon is 16 at
# 100 %, 20 at 125 %, 24 at 150 % and 32 at 200 %; its large icon 32, 40, 48
# and 64), and 256 for the shell's large views of setup.exe. Each size is
# drawn on its own pixel grid from the table below rather than scaled from
# one picture: the shaft and the bar have whole-pixel edges and the arrow
# sits centred at every size.
#
# Every image is stored PNG-compressed (Windows reads PNG icon images of any
# size since Vista): 4.7 KB in all, where uncompressed bitmaps of the seven
# smaller sizes alone would take 43 KB; this matters because setup.exe
# carries the icon uncompressed in its own resources. The PNGs carry no
# time stamps or other metadata, so the same bytes come out of every run.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# size, box margin, corner radius | shaft left, right, top | head top, left,
# right, tip | bar top, bottom (the bar spans the head's width). Coordinates
# are pixel centres.
sizes='
16   1  2    7   8   3    7   4  11  11.5  13  13
20   1  3    8  11   3    9   4  15  14.5  16  16
24   2  4   10  13   4   11   5  18  17.5  19  20
32   2  5   13  18   6   15   7  24  24    25  26
40   2  6   17  22   7   19   9  30  30    32  34
48   3  7   20  27   9   23  12  35  36    38  40
64   4  9   27  36  12   31  16  47  48.5  51  54
256 16 36  108 147  48  124  64 191 196   204 219
'

images=()
while read -r size margin radius sl sr st ht hl hr tip bt bb; do
  [ -n "$size" ] || continue
  last=$((size - 1 - margin))
  middle=$(awk -v l="$hl" -v r="$hr" 'BEGIN { print (l + r) / 2 }')
  convert -size "${size}x${size}" xc:none \
    -fill '#2f6fb5' -draw "roundrectangle $margin,$margin $last,$last $radius,$radius" \
    -fill white -draw "rectangle $sl,$st $sr,$ht" \
    -fill white -draw "polygon $hl,$ht $hr,$ht $middle,$tip" \
    -fill white -draw "rectangle $hl,$bt $hr,$bb" \
    -strip -define png:exclude-chunks=all -define png:compression-level=9 \
    -define png:compression-filter=1 -define png:compression-strategy=0 \
    "PNG32:$tmp/$size.png"
  images+=("$size")
done <<<"$sizes"

# The icon file: a 6-byte header, one 16-byte entry per image (width and
# height, 0 meaning 256; no palette; 1 plane, 32 bits; byte count; offset),
# then the images. Numbers are little-endian.
byte() { printf "\\$(printf %03o "$1")"; }
word() { byte $(($1 & 255)); byte $((($1 >> 8) & 255)); }
dword() { word $(($1 & 65535)); word $((($1 >> 16) & 65535)); }
{
  word 0; word 1; word ${#images[@]}
  offset=$((6 + 16 * ${#images[@]}))
  for size in "${images[@]}"; do
    length=$(stat -c %s "$tmp/$size.png")
    byte $((size & 255)); byte $((size & 255)); byte 0; byte 0
    word 1; word 32; dword "$length"; dword "$offset"
    offset=$((offset + length))
  done
  for size in "${images[@]}"; do cat "$tmp/$size.png"; done
} >"$tmp/default.ico"
mv "$tmp/default.ico" default.ico
