#!/usr/bin/env bash
# dialog_scale_test.sh DIALOG_SCALE_TEST_EXE [GOOGLETEST OPTIONS...]
#
# Runs the dialog scale test at 96, 120, 144 and 192 DPI (100 %, 125 %,
# 150 %, 200 %) inside a Wine environment with a display (scripts/wine-env.sh).
# Wine takes the display's DPI from HKCU\Control Panel\Desktop "LogPixels"
# when a program starts, so each run sets it first; the prefix's own value
# is put back at the end. Exits non-zero when any run fails.
set -uo pipefail
test_exe=$1
shift
key='HKCU\Control Panel\Desktop'

# The prefix's value as a number, or nothing when it has none.
original=$(wine reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' |
           awk '$1 == "LogPixels" { print $3 }')
[ -z "$original" ] || original=$((original))
restore() {
  if [ -n "$original" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$original" /f >/dev/null 2>&1
  else
    wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1
  fi
}
trap restore EXIT

status=0
for dpi in 96 120 144 192; do
  echo "== $dpi DPI"
  if ! wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1; then
    echo "dialog_scale_test: could not set LogPixels to $dpi" >&2
    status=1
    continue
  fi
  ZET_EXPECT_DPI=$dpi timeout 60 wine "$test_exe" "$@" </dev/null | tr -d '\r'
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done
exit $status
