#!/usr/bin/env bash
# setup_e2e.sh DIALOG_DRIVER_EXE ANSWER_BOX_EXE BUILD_INSTALLER PRODUCT_DIR WORK_DIR
#
# setup.exe end to end under Wine with a virtual display (inside the
# environment of scripts/wine-env.sh). BUILD_INSTALLER makes PRODUCT_DIR's
# package; its setup.exe is copied alone into an empty folder and:
#   1. with a temporary folder that does not exist, it says so in a message
#      box and unpacks nothing;
#   2. started twice, the second copy while the first shows its dialog, each
#      unpacks into a folder of its own; closing the second leaves the
#      first's files as they were;
#   3. the first copy installs the product through the dialog, ends with
#      frontend.exe's exit code and leaves no folder in the temporary
#      folder; the registered uninstaller then removes the product again.
set -uo pipefail
driver=$1
answer_box=$2
build_installer=$3
product=$4
work=$5

. "$(dirname "$0")/../../tests/support/e2e.sh"

rm -rf "$work"
mkdir -p "$work/alone" "$work/shots"
ZET_QUIET=1 "$build_installer" "$product" "$work/package" || { echo "FAIL: building the package"; exit 1; }
cp "$work/package/setup.exe" "$work/alone/"
setup_win="$(winpath "$work/alone")\\setup.exe"
temp=$(unixpath "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")
[ -d "$temp" ] || { echo "FAIL: no temporary folder"; exit 1; }
extraction_folders() { find "$temp" -maxdepth 1 -name 'setup-*' | sort; }
[ -z "$(extraction_folders)" ] || { echo "FAIL: extraction folders before the test: $(extraction_folders)"; exit 1; }

echo "== 1. the temporary folder is missing (at ${SECONDS}s)"
text=$(cd "$work/alone" && timeout 90 wine "$answer_box" Setup yes 60 --run 'C:\windows\system32\cmd.exe' \
  '/c set TMP=C:\missing-temp&& set TEMP=C:\missing-temp&& setup.exe' </dev/null 2>/dev/null | tr -d '\r')
echo "    $text" | head -n 1
[ "$(printf '%s' "$text" | head -n 1)" = "Setup could not create a folder for its files in the temporary folder." ] ||
  fail "message: $text"
[ -z "$(extraction_folders)" ] || fail "something was unpacked: $(extraction_folders)"

echo "== 2. two copies at once (at ${SECONDS}s)"
# The first waits on its Choosing page until choosing.done appears.
timeout 240 wine "$driver" --setup "$setup_win" --desktop off --finish close --timeout 180 \
  --shots "$(winpath "$work/shots")" </dev/null >"$work/first.raw" 2>&1 &
first=$!
for _ in $(seq 600); do [ -e "$work/shots/choosing.ready" ] && break; sleep 0.1; done
[ -e "$work/shots/choosing.ready" ] || fail "the first copy showed no dialog"
first_folder=$(unixpath "$(line extracted <(tr -d '\r' < "$work/first.raw"))")
timeout 120 wine "$driver" --setup "$setup_win" --expect choosing --timeout 60 </dev/null 2>&1 |
  tr -d '\r' > "$work/second.log"
sed 's/^/    second: /' "$work/second.log"
grep -qx 'result ok' "$work/second.log" || fail "the second copy did not run and end cleanly"
second_folder=$(unixpath "$(line extracted "$work/second.log")")
[ -n "$first_folder" ] && [ -n "$second_folder" ] && [ "$first_folder" != "$second_folder" ] ||
  fail "the copies did not unpack into folders of their own: '$first_folder' '$second_folder'"
[ ! -e "$second_folder" ] || fail "the second copy left $second_folder"
for name in frontend.exe installer.exe uninstall.exe 64bitrunning.exe install.properties; do
  cmp -s "$first_folder/$name" "$work/package/$name" || fail "the first copy's $name was disturbed"
done

echo "== 3. the first copy installs (at ${SECONDS}s)"
touch "$work/shots/choosing.done"
while kill -0 "$first" 2>/dev/null; do
  for ready in "$work/shots"/*.ready; do [ -e "$ready" ] && touch "${ready%.ready}.done"; done
  sleep 0.1
done
wait "$first"
tr -d '\r' < "$work/first.raw" > "$work/first.log"
sed 's/^/    first: /' "$work/first.log" | grep -v '^    first: progress'
grep -qx 'result ok' "$work/first.log" || fail "the install through setup.exe failed"
grep -qx 'setup exit 0' "$work/first.log" || fail "setup.exe did not end with frontend.exe's exit code 0"
grep -qx 'folder removed' "$work/first.log" || fail "setup.exe left its folder"
[ -z "$(extraction_folders)" ] || fail "left in the temporary folder: $(extraction_folders)"
location=$(line location "$work/first.log")
install_dir=$(unixpath "$location")
[ -n "$location" ] && [ -f "$install_dir/uninstall.info" ] || fail "nothing was installed at '$location'"

echo "== clean-up: the registered uninstaller (at ${SECONDS}s)"
if [ -n "$location" ] && [ -f "$install_dir/uninstall.exe" ]; then
  timeout 120 wine "$answer_box" Uninstall yes 60 --run "$location\\uninstall.exe" </dev/null 2>&1 |
    tr -d '\r' | sed 's/^/    asked: /'
  for _ in $(seq 150); do [ -e "$install_dir" ] || break; sleep 0.2; done
  [ ! -e "$install_dir" ] || { fail "the uninstaller left $location"; rm -rf "$install_dir"; }
fi

[ $failures -eq 0 ] && echo "setup e2e: all passed" || echo "setup e2e: $failures failure(s)"
[ $failures -eq 0 ]
