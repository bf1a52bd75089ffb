#!/usr/bin/env bash
# frontend/tests/screenshots.sh
#
# Regenerates docs/screenshots/{choosing,installing,finished}.png, the
# setup dialog's three pages shown in the README: builds the demo
# product's package from the built trees (run scripts/build-all first),
# installs it through the real dialog in a throw-away Wine prefix on a
# virtual display and keeps small palette PNGs of the pages.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
driver="$root/build/win32/bin/dialog_driver.exe"
product="$root/build/win32/demo-product"
[ -f "$driver" ] && [ -d "$product" ] || { echo "screenshots: build the trees first (scripts/build-all)" >&2; exit 1; }

work="$root/build/screenshots"
rm -rf "$work"
mkdir -p "$work"
ZET_QUIET=1 scripts/build-installer "$product" "$work/package"

. scripts/wine-env.sh
trap 'wine_env_stop; rm -rf "$work/wine"' EXIT
wine_env_start "$work/wine"
bash frontend/tests/drive_dialog.sh "$driver" "$work/package" "$work/shots" --desktop on --finish close

mkdir -p docs/screenshots
for page in choosing installing finished; do
  convert "$work/shots/$page.png" -strip +dither -colors 64 "PNG8:docs/screenshots/$page.png"
done
ls -l docs/screenshots
