#!/usr/bin/env bash
# frontend/tests/screenshots.sh
#
# Regenerates docs/screenshots/{choosing,installing,finished}.png, the
# setup dialog's three pages shown in the README, and the same pages at
# 144 and 192 DPI (150 % and 200 %) as <page>-144dpi.png and
# <page>-192dpi.png: builds the demo product's package from the built trees
# (run scripts/build-all first), installs it through the real dialog in a
# throw-away Wine prefix per scale (Wine's LogPixels set to the DPI) on a
# virtual display and keeps small palette PNGs of the pages. Works as a
# fresh clone's first command: scripts/build-all installs the packages and
# brings the native and win32 trees up to date first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. scripts/trees.sh
work=$(zet_tree screenshots)
rm -rf "$work"
mkdir -p "$work"

scripts/build-all native win32 >"$work/build-all.log" 2>&1 ||
  { tail -n 30 "$work/build-all.log" >&2; echo "screenshots: scripts/build-all failed (the log: $work/build-all.log)" >&2; exit 1; }
driver="$(zet_tree win32)/bin/dialog_driver.exe"
product="$(zet_tree win32)/demo-product"
[ -f "$driver" ] && [ -d "$product" ] || { echo "screenshots: the win32 build made no $driver or $product" >&2; exit 1; }
ZET_QUIET=1 scripts/build-installer "$product" "$work/package"

. scripts/wine-env.sh
trap 'wine_env_stop; rm -rf "$work/wine"' EXIT
mkdir -p docs/screenshots
for dpi in 96 144 192; do
  wine_env_start "$work/wine"
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  bash frontend/tests/drive_dialog.sh "$driver" "$work/package" "$work/shots-$dpi" --desktop on --finish close
  wine_env_stop
  suffix=$([ "$dpi" = 96 ] || echo "-${dpi}dpi")
  for page in choosing installing finished; do
    convert "$work/shots-$dpi/$page.png" -strip +dither -colors 64 "PNG8:docs/screenshots/$page$suffix.png"
  done
done
ls -l docs/screenshots
