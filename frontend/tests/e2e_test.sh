#!/usr/bin/env bash
# e2e_test.sh DIALOG_DRIVER_EXE ANSWER_BOX_EXE BUILD_INSTALLER PRODUCT_DIR WORK_DIR [FRONTEND_EXE]
#
# End to end under Wine with a virtual display (inside the environment of
# scripts/wine-env.sh): builds PRODUCT_DIR's installer with BUILD_INSTALLER
# into WORK_DIR/package (or uses $ZET_FRONTEND_PACKAGE when set) and drives
# its frontend.exe through the real dialog:
#   0. without install.properties, the error message comes and no dialog;
#   1. without installer.exe beside it, Install shows the launch-failure text
#      and the Choosing page comes back; nothing is installed;
#   2. with the product's main program running from the location, Install
#      shows "Already Running" and nothing is installed;
#   3. a full install, with screenshots of the three pages in WORK_DIR/shots;
#      then the registered uninstaller (answered Yes) removes it again, so
#      the prefix is left as it was found.
# FRONTEND_EXE, when given, replaces the package's frontend.exe, so that the
# dialog under test is the one this build tree made (the packaging script
# links from the main win32 tree).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
driver=$1
answer_box=$2
build_installer=$3
product=$4
work=$5
frontend_exe=${6:-}

. "$(dirname "$0")/../../tests/support/e2e.sh"
# The package's settings as the programs read them, through the release
# tool that the packaging script builds and uses.
product_check="$(cd "$(dirname "$build_installer")/.." && pwd)/build/native/bin/product-check"
setting() { "$product_check" --get "$1" "$package/install.properties"; }

rm -rf "$work"
mkdir -p "$work"
package=${ZET_FRONTEND_PACKAGE:-$work/package}
if [ -z "${ZET_FRONTEND_PACKAGE:-}" ]; then
  ZET_QUIET=1 "$build_installer" "$product" "$package" || { echo "FAIL: building the package"; exit 1; }
fi
[ -z "$frontend_exe" ] || cp "$frontend_exe" "$package/frontend.exe"
display=$(setting productDisplayName) || { echo "FAIL: no productDisplayName in the package"; exit 1; }
main_exe=$(setting mainExe) || { echo "FAIL: no mainExe in the package"; exit 1; }

drive() {  # drive OUTPUT_FILE FRONTEND_DIR OPTIONS...
  local out=$1 dir=$2
  shift 2
  # Into a file, not a pipe: a Wine program started meanwhile (the stand-in
  # for the running product) can keep a pipe's write end open.
  timeout 180 wine "$driver" "$(winepath -w "$dir" 2>/dev/null | tr -d '\r')" "$@" </dev/null \
    >"$out.raw" 2>&1
  local status=$?
  tr -d '\r' < "$out.raw" > "$out"
  sed 's/^/    /' "$out"
  return "$status"
}

echo "== 0. install.properties missing (at ${SECONDS}s)"
cp -r "$package" "$work/no-settings"
rm "$work/no-settings/install.properties"
drive "$work/settings.log" "$work/no-settings" --expect message --timeout 60 ||
  fail "the driver did not see a message"
[ "$(line message "$work/settings.log")" = "Installation Error: An error has occurred during installation." ] ||
  fail "settings failure text: $(line message "$work/settings.log")"
grep -q '^window' "$work/settings.log" && fail "a dialog was shown without settings"

echo "== 1. installer.exe missing (at ${SECONDS}s)"
cp -r "$package" "$work/no-installer"
rm "$work/no-installer/installer.exe"
drive "$work/missing.log" "$work/no-installer" --expect message --timeout 60 ||
  fail "the driver did not see a message"
expected='Installation Failed: Installation Error.\n\nPlease make sure you have permission to write to the install location.'
[ "$(line message "$work/missing.log")" = "$expected" ] || fail "launch failure text: $(line message "$work/missing.log")"
[ "$(line page "$work/missing.log" | tail -n 1)" = choosing ] || true
grep -qx 'page choosing' <(sed -n '/^message/,$p' "$work/missing.log") || fail "the Choosing page did not come back"
location=$(line location "$work/missing.log")
[ -n "$location" ] || { echo "FAIL: no location shown"; exit 1; }
install_dir=$(unixpath "$location")
[ ! -e "$install_dir" ] || fail "something was installed at $location"

echo "== 2. the product is running from the location (at ${SECONDS}s)"
mkdir -p "$install_dir"
cp "$driver" "$install_dir/$main_exe"
wine "$location\\$main_exe" --sleep 30 </dev/null >/dev/null 2>&1 &
sleeper=$!
sleep 2
drive "$work/running.log" "$package" --expect message --timeout 60 || fail "the driver did not see a message"
expected="Already Running: $display is currently running.\\n\\nPlease exit the application and then run the installer again."
[ "$(line message "$work/running.log")" = "$expected" ] || fail "running text: $(line message "$work/running.log")"
grep -q '^page installing' "$work/running.log" && fail "the Installing page was shown"
# The 64-bit check program, called as frontend.exe calls it: the exact
# path runs, the same path in other letter case does not.
helper_win=$(winepath -w "$package/64bitrunning.exe" 2>/dev/null | tr -d '\r')
ask_helper() {
  timeout 60 wine "$driver" --ask-helper "$helper_win" "$1" </dev/null >"$work/helper.out" 2>/dev/null
  tr -d '\r' < "$work/helper.out"
}
[ "$(ask_helper "$location\\$main_exe")" = "helper 1" ] || fail "64bitrunning.exe did not find $location\\$main_exe"
[ "$(ask_helper "${location^^}\\$main_exe")" = "helper 0" ] || fail "64bitrunning.exe ignored letter case"
left=$(cd "$install_dir" && ls -A)
[ "$left" = "$main_exe" ] || fail "the location holds more than the running program: $left"
kill "$sleeper" 2>/dev/null
wait "$sleeper" 2>/dev/null
rm -rf "$install_dir"

echo "== 3. install through the dialog, with screenshots (at ${SECONDS}s)"
shots="$work/shots"
bash "$here/drive_dialog.sh" "$driver" "$package" "$shots" --desktop off --finish close \
  --timeout 120 > "$work/install.log" 2>&1 || fail "the install through the dialog failed"
sed 's/^/    /' "$work/install.log"
[ -f "$install_dir/$main_exe" ] || fail "$main_exe was not installed into $location"
[ -f "$install_dir/uninstall.info" ] || fail "no uninstall.info in $location"
for page in choosing installing finished; do
  [ -s "$shots/$page.png" ] || fail "no screenshot of the $page page"
done

echo "== clean-up: the registered uninstaller (at ${SECONDS}s)"
if [ -f "$install_dir/uninstall.exe" ]; then
  timeout 120 wine "$answer_box" Uninstall yes 60 --run "$location\\uninstall.exe" </dev/null 2>&1 |
    tr -d '\r' | sed 's/^/    asked: /'
  for _ in $(seq 150); do [ -e "$install_dir" ] || break; sleep 0.2; done
fi
if [ -e "$install_dir" ]; then
  fail "the uninstaller left $location"
  rm -rf "$install_dir"
fi

[ $failures -eq 0 ] && echo "frontend e2e: all passed" || echo "frontend e2e: $failures failure(s)"
[ $failures -eq 0 ]
