#!/usr/bin/env bash
# drive_dialog.sh DIALOG_DRIVER_EXE FRONTEND_DIR SHOTS_DIR [DRIVER OPTIONS...]
#
# Runs the dialog driver (inside a Wine environment with a display, see
# scripts/wine-env.sh) on FRONTEND_DIR and takes a screenshot of the whole
# virtual display, cropped to the dialog, whenever the driver announces a
# page: SHOTS_DIR/<page>.png for choosing, installing and finished. Prints
# the driver's lines and exits with its exit code.
set -uo pipefail
driver=$1
frontend_dir=$2
shots=$3
shift 3
mkdir -p "$shots"
rm -f "$shots"/*.ready "$shots"/*.done

shoot() {
  while :; do
    for ready in "$shots"/*.ready; do
      [ -e "$ready" ] || continue
      page=$(basename "$ready" .ready)
      # No window manager: only the dialog is on the black root window.
      import -window root -trim +repage "$shots/$page.png" 2>/dev/null ||
        echo "drive_dialog: no screenshot of $page" >&2
      rm -f "$ready"
      touch "$shots/$page.done"
    done
    sleep 0.1
  done
}

shoot &
shooter=$!
trap 'kill $shooter 2>/dev/null; wait $shooter 2>/dev/null' EXIT
win_dir=$(winepath -w "$frontend_dir" 2>/dev/null | tr -d '\r')
win_shots=$(winepath -w "$shots" 2>/dev/null | tr -d '\r')
timeout 180 wine "$driver" "$win_dir" --shots "$win_shots" "$@" </dev/null | tr -d '\r'
exit "${PIPESTATUS[0]}"
