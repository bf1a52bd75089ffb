#!/usr/bin/env bash
# faults_e2e.sh DIALOG_DRIVER_EXE INSTALL_DRIVER_EXE ANSWER_BOX_EXE BUILD_INSTALLER
#               PRODUCT_DIR WORK_DIR [FRONTEND_EXE]
#
# Faults end to end under Wine with a virtual display (inside the
# environment of scripts/wine-env.sh), each ending with nothing lost. The
# package is PRODUCT_DIR with a 4 MiB file of random bytes added to the
# install folder's pack, built once with BUILD_INSTALLER into WORK_DIR:
#   1. disk full: the location is on a 1 MiB tmpfs given to Wine as a drive;
#      the dialog shows the disk-write failure text, and the next attempt in
#      the same dialog, on drive C:, installs;
#   2. a read-only install folder (a read-only tmpfs as a drive): the same
#      failure text, nothing registered;
#   3. a damaged pack resource in installer.exe: the checksum failure text
#      ("Invalid resource found in installation file."), nothing registered;
#   4. the setup pipe's name taken by another program first: with every
#      instance taken the front end refuses without starting installer (the
#      squatter sees no client); with a second instance free (Wine does not
#      enforce the first-instance flag, Windows does) installer is started,
#      finds the squatter's end, and refuses it as not its parent;
#   5. installer.exe killed while it unpacks (driven through the pipe), a
#      second install over it, and the registered uninstaller: nothing of
#      the product is left;
#   6. a file held open by another program while uninstalling: the rest
#      goes, the file stays listed in uninstall.info with the uninstaller
#      and the registration, and a second uninstall once the file is free
#      leaves nothing.
# Mounting needs root; where mount is refused, 1 and 2 are reported as not
# run (and counted as failures when ZET_FAULTS_STRICT=1).
# "installer.exe missing" is step 1 of frontend/tests/e2e_test.sh.
set -uo pipefail
driver=$1
install_driver=$2
answer_box=$3
build_installer=$4
product=$5
work=$6
frontend_exe=${7:-}

. "$(dirname "$0")/../../tests/support/e2e.sh"
product_check="$(cd "$(dirname "$build_installer")/.." && pwd)/build/native/bin/product-check"
setting() { "$product_check" --get "$1" "$package/install.properties"; }

mounts=()
links=()
squatter=
holder=
cleanup() {
  [ -z "$squatter" ] || { kill "$squatter" 2>/dev/null; wait "$squatter" 2>/dev/null; }
  [ -z "$holder" ] || { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; }
  for l in "${links[@]}"; do rm -f "$l"; done
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
}
trap cleanup EXIT
trap 'exit 1' TERM INT

# Drives of an earlier run that was stopped before its clean-up.
for m in "$work"/drive-*; do [ -d "$m" ] && umount "$m" 2>/dev/null; done
rm -rf "$work"
mkdir -p "$work"
cp -r "$product" "$work/product"
head -c 4194304 /dev/urandom > "$work/product/3/bulk.bin"
package=$work/package
ZET_QUIET=1 "$build_installer" "$work/product" "$package" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; echo "FAIL: building the package"; exit 1; }
[ -z "$frontend_exe" ] || cp "$frontend_exe" "$package/frontend.exe"
guid=$(setting productGUID) || { echo "FAIL: no productGUID"; exit 1; }
name=$(setting productName) || { echo "FAIL: no productName"; exit 1; }
display=$(setting productDisplayName) || { echo "FAIL: no productDisplayName"; exit 1; }
reg_key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid"
registered() { wine reg query "$reg_key" >/dev/null 2>&1; }
desktop_dir=$(unixpath "$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')\\Desktop")
shell_dirs=()
for var in ALLUSERSPROFILE LOCALAPPDATA USERPROFILE TEMP; do
  base=$(unixpath "$(wine cmd /c echo "%$var%" 2>/dev/null | tr -d '\r')")
  [ "$var" = USERPROFILE ] && base="$base/Documents"
  shell_dirs+=("$base/$name")
done

# Leaves the prefix without any trace of the product.
forget_product() {
  wine reg delete "$reg_key" /f >/dev/null 2>&1
  for d in "${shell_dirs[@]}"; do rm -rf "$d"; done
  rm -f "$desktop_dir/$display.lnk" "$desktop_dir/$display.desktop"
}
nothing_left() {  # nothing_left WHAT INSTALL_DIR
  [ ! -e "$2" ] || fail "$1: $2 is still there: $(cd "$2" && find . | head -n 5 | tr '\n' ' ')"
  for d in "${shell_dirs[@]}"; do [ ! -e "$d" ] || fail "$1: $d is still there"; done
  registered && fail "$1: the product is still registered"
  [ ! -e "$desktop_dir/$display.lnk" ] || fail "$1: the desktop shortcut is still there"
}

drive() {  # drive OUTPUT_FILE OPTIONS...
  local out=$1
  shift
  timeout 180 wine "$driver" "$(winpath "$package")" --desktop off "$@" </dev/null >"$out.raw" 2>&1
  local status=$?
  tr -d '\r' < "$out.raw" > "$out"
  sed 's/^/    /' "$out"
  return "$status"
}

# A tmpfs of SIZE as drive LETTER; false when it cannot be mounted here.
mount_drive() {  # mount_drive LETTER OPTIONS
  local letter=$1 options=$2 point="$work/drive-$1"
  mkdir -p "$point"
  mount -t tmpfs -o "$options" tmpfs "$point" 2>"$work/mount.log" || return 1
  mounts+=("$point")
  rm -f "$WINEPREFIX/dosdevices/$letter:"
  ln -s "$point" "$WINEPREFIX/dosdevices/$letter:"
  links+=("$WINEPREFIX/dosdevices/$letter:")
}
not_run() {
  echo "NOT RUN: $* (mount: $(cat "$work/mount.log"))"
  [ "${ZET_FAULTS_STRICT:-0}" = 1 ] && fail "$* could not run"
}

write_text='Installation Failed: An error occurred while writing to disk.'
forget_product

echo "== 1. disk full, then a good drive (at ${SECONDS}s)"
good_win="C:\\zt faults\\$display"
good_dir=$(unixpath "$good_win")
if mount_drive q size=1m; then
  drive "$work/full.log" --location "Q:\\$display" --retry-location "$good_win" --timeout 150 ||
    fail "the retry on a good drive did not finish"
  [ "$(line message "$work/full.log")" = "$write_text" ] || fail "disk-full text: $(line message "$work/full.log")"
  grep -qx 'page finished' "$work/full.log" || fail "the second attempt did not reach the Finished page"
  [ -f "$good_dir/uninstall.info" ] || fail "nothing installed on the good drive"
  cmp -s "$good_dir/bulk.bin" "$work/product/3/bulk.bin" || fail "the large file is not whole on the good drive"
  registered || fail "the install on the good drive is not registered"
  # The registered uninstaller, answered Yes, takes it all away again.
  timeout 120 wine "$answer_box" Uninstall yes 60 --run "$good_win\\uninstall.exe" </dev/null >/dev/null 2>&1 ||
    fail "the uninstaller did not ask"
  for _ in $(seq 150); do [ -e "$good_dir" ] || break; sleep 0.2; done
  nothing_left "after the disk-full run" "$good_dir"
else
  not_run "disk full"
fi
forget_product
rm -rf "$(dirname "$good_dir")"

echo "== 2. a read-only install folder (at ${SECONDS}s)"
if mount_drive r ro,size=1m; then
  drive "$work/readonly.log" --location "R:\\$display" --expect message --timeout 60 ||
    fail "the driver did not see a message"
  [ "$(line message "$work/readonly.log")" = "$write_text" ] ||
    fail "read-only text: $(line message "$work/readonly.log")"
  registered && fail "a failed install was registered"
else
  not_run "read-only folder"
fi
forget_product

echo "== 3. a damaged pack resource (at ${SECONDS}s)"
cp "$package/installer.exe" "$work/installer.good"
timeout 60 wine "$install_driver" --damage-pack "$(winpath "$package/installer.exe")" 3 </dev/null ||
  fail "could not damage pack 3"
damaged_win="C:\\zt damaged\\$display"
drive "$work/damaged.log" --location "$damaged_win" --expect message --timeout 60 ||
  fail "the driver did not see a message"
[ "$(line message "$work/damaged.log")" = "Installation Failed: Invalid resource found in installation file." ] ||
  fail "damaged-pack text: $(line message "$work/damaged.log")"
registered && fail "a damaged install was registered"
[ ! -e "$(unixpath "$damaged_win")/uninstall.info" ] || fail "a damaged install wrote uninstall.info"
cp "$work/installer.good" "$package/installer.exe"
rm -rf "$(dirname "$(unixpath "$damaged_win")")"
forget_product

echo "== 4. the setup pipe's name taken first (at ${SECONDS}s)"
squat_win="C:\\zt squatted\\$display"
squat_dir=$(unixpath "$squat_win")
for instances in 1 2; do
  echo "  -- the squatter allows $instances instance(s)"
  wine "$driver" --hold-pipe "$guid" "$instances" 120 </dev/null >"$work/squatter.raw" 2>&1 &
  squatter=$!
  for _ in $(seq 300); do grep -q 'pipe held' "$work/squatter.raw" 2>/dev/null && break; sleep 0.1; done
  grep -q 'pipe held' "$work/squatter.raw" || fail "the squatter did not take the pipe"
  drive "$work/squat$instances.log" --location "$squat_win" --expect message --timeout 60 ||
    fail "the driver did not see a message"
  kill "$squatter" 2>/dev/null
  wait "$squatter" 2>/dev/null
  squatter=
  clients=$(tr -d '\r' < "$work/squatter.raw" | grep -c '^client')
  if [ "$instances" = 1 ]; then
    [ "$(line message "$work/squat1.log")" = "Installation Failed: An unexpected error occurred during installation." ] ||
      fail "taken pipe text: $(line message "$work/squat1.log")"
    [ "$clients" = 0 ] || fail "installer was started and connected to the squatter"
  else
    [ "$(line message "$work/squat2.log")" = "Installation Failed: Unsupported protocol version." ] ||
      fail "refused server text: $(line message "$work/squat2.log")"
    echo "    the squatter saw $clients client(s)"
  fi
  [ ! -e "$squat_dir" ] || fail "something was installed while the pipe was taken"
  registered && fail "the product was registered while the pipe was taken"
done
forget_product

echo "== 5. installer killed while unpacking, a second install, the uninstall (at ${SECONDS}s)"
killed_win="C:\\zt killed\\$display"
killed_dir=$(unixpath "$killed_win")
timeout 120 wine "$install_driver" "$(winpath "$package")" "$killed_win" --attempts 1500 </dev/null \
  >"$work/killed.log" 2>&1 &
first=$!
# The installer's own process: a Wine process of this prefix running the
# package's installer.exe, ended by its id as soon as it has begun to write.
installer_pid=
for _ in $(seq 600); do
  if [ -z "$installer_pid" ]; then
    for p in $(pgrep -x installer.exe 2>/dev/null); do
      tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && installer_pid=$p
    done
  fi
  [ -n "$installer_pid" ] && [ -e "$killed_dir" ] && break
  sleep 0.02
done
if [ -n "$installer_pid" ]; then
  kill -9 "$installer_pid" 2>/dev/null
  if [ -e "$killed_dir/uninstall.info" ]; then stage="after the unpacking"; else stage="while unpacking"; fi
  echo "    killed $stage: $(cd "$killed_dir" 2>/dev/null && find . -type f | wc -l) file(s) in the folder"
else
  fail "the installer was not seen running"
fi
wait "$first" 2>/dev/null
timeout 120 wine "$install_driver" "$(winpath "$package")" "$killed_win" --attempts 1500 </dev/null \
  >"$work/second.log" 2>&1 || { cat "$work/second.log"; fail "the second install failed"; }
[ -f "$killed_dir/uninstall.info" ] || fail "the second install wrote no uninstall.info"
cmp -s "$killed_dir/bulk.bin" "$work/product/3/bulk.bin" || fail "the large file is not whole after the second install"
registered || fail "the second install is not registered"
timeout 120 wine "$answer_box" Uninstall yes 60 --run "$killed_win\\uninstall.exe" </dev/null >/dev/null 2>&1 ||
  fail "the uninstaller did not ask"
for _ in $(seq 150); do [ -e "$killed_dir" ] || break; sleep 0.2; done
nothing_left "after the killed install" "$killed_dir"
rmdir "$(dirname "$killed_dir")" 2>/dev/null || fail "files left under $(dirname "$killed_dir")"
forget_product
rm -rf "$(dirname "$killed_dir")"

echo "== 6. a file held open while uninstalling (at ${SECONDS}s)"
held_win="C:\\zt held\\$display"
held_dir=$(unixpath "$held_win")
timeout 120 wine "$install_driver" "$(winpath "$package")" "$held_win" --attempts 1500 </dev/null \
  >"$work/held-install.log" 2>&1 || { cat "$work/held-install.log"; fail "the install failed"; }
held_file=$(cd "$held_dir" && find . -maxdepth 1 -type f ! -name 'uninstall.*' ! -name 'bulk.bin' | sed 's|^\./||' | head -n 1)
wine "$driver" --hold-file "$held_win\\$held_file" 120 </dev/null >"$work/holder.raw" 2>&1 &
holder=$!
for _ in $(seq 300); do grep -q 'file held' "$work/holder.raw" 2>/dev/null && break; sleep 0.1; done
grep -q 'file held' "$work/holder.raw" || fail "the holder could not open $held_file"
timeout 120 wine "$answer_box" Uninstall yes 60 --run "$held_win\\uninstall.exe" </dev/null >/dev/null 2>&1 ||
  fail "the uninstaller did not ask"
# Done when the large file is gone and the manifest has been written anew.
for _ in $(seq 300); do
  [ ! -e "$held_dir/bulk.bin" ] && [ -f "$held_dir/uninstall.info" ] &&
    ! grep -q '^PF bulk.bin$' "$held_dir/uninstall.info" && [ -f "$held_dir/uninstall.exe" ] && break
  sleep 0.1
done
[ ! -e "$held_dir/bulk.bin" ] || fail "what could go did not go"
[ -f "$held_dir/$held_file" ] || fail "the held file went"
grep -qx "PF $held_file" "$held_dir/uninstall.info" 2>/dev/null || fail "the held file is not listed any more"
grep -q '^PF bulk.bin$' "$held_dir/uninstall.info" 2>/dev/null && fail "a removed file is still listed"
[ -f "$held_dir/uninstall.exe" ] || fail "no uninstaller is left for the second uninstall"
registered || fail "the registration went while a file stayed"
sed 's/^/    kept: /' "$held_dir/uninstall.info" 2>/dev/null
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
holder=
timeout 120 wine "$answer_box" Uninstall yes 60 --run "$held_win\\uninstall.exe" </dev/null >/dev/null 2>&1 ||
  fail "the second uninstall did not ask"
for _ in $(seq 150); do [ -e "$held_dir" ] || break; sleep 0.2; done
nothing_left "after the second uninstall" "$held_dir"
rmdir "$(dirname "$held_dir")" 2>/dev/null || fail "files left under $(dirname "$held_dir")"
forget_product
rm -rf "$(dirname "$held_dir")"

[ $failures -eq 0 ] && echo "faults e2e: all passed" || echo "faults e2e: $failures failure(s)"
[ $failures -eq 0 ]
