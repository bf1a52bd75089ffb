#!/usr/bin/env bash
# Upgrades and failures of a product made by scripts/build-installer, under
# Wine, each installed through the setup pipe by install_driver.exe:
#   upgrade_e2e.sh INSTALL_DRIVER ANSWER_BOX BUILD_INSTALLER PRODUCT_DIR
# Version 1 is the product as it is; version 2 drops a file and adds files
# and a folder. v1 -> v2 leaves exactly v2, and one uninstall afterwards
# leaves nothing. A version 2 whose second pack is damaged fails with its
# exit code: installed fresh it leaves nothing, over v1 it leaves v1
# installed (its manifest and registration as they were) and removable.
set -uo pipefail
driver=$1
answer_box=$2
build_installer=$3
product=$4
root=$(cd "$(dirname "$build_installer")/.." && pwd)
product_check="$root/build/native/bin/product-check"
for need in "$root/build/native/bin/zetpack" "$product_check" \
            "$root/build/win32/zet-exports.cmake" "$root/build/win32/bin/uninstall.exe" \
            "$root/build/win64/bin/64bitrunning.exe" "$product/install.properties"; do
  [ -e "$need" ] || { echo "FAIL: $need is not built (scripts/build-all makes it)"; exit 1; }
done

. "$(dirname "$0")/../../../tests/support/e2e.sh"
setting() { "$product_check" --get "$1" "$product/install.properties"; }
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

guid=$(setting productGUID) || exit 1
name=$(setting productName) || exit 1
display=$(setting productDisplayName) || exit 1
key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid"
parent_win='C:\zt upgrade e2e'
install_win="$parent_win\\Zet Demo"
parent_dir=$(unixpath "$parent_win")
install_dir=$(unixpath "$install_win")
data_dirs=("$(unixpath "$(winvar ALLUSERSPROFILE)")/$name" "$(unixpath "$(winvar LOCALAPPDATA)")/$name"
           "$(unixpath "$(winvar USERPROFILE)")/Documents/$name")
shortcut=$(unixpath "$(winvar USERPROFILE)")/Desktop/$display.lnk
temp_dir=$(unixpath "$(winvar TEMP)")

work=$(mktemp -d)
clean_machine() {
  wine reg delete "$key" /f >/dev/null 2>&1
  rm -rf "$parent_dir" "${data_dirs[@]}" "$shortcut" "$temp_dir/$name"
}
trap 'clean_machine; rm -rf "$work"' EXIT
clean_machine

# Version 1: the product. Version 2: the first file of pack 3 dropped, a file
# added to packs 1 and 3 and a folder to pack 3, another version text.
cp -a "$product" "$work/v1"
cp -a "$product" "$work/v2"
dropped=$(cd "$work/v2/3" && find . -type f | sort | head -n 1)
dropped=${dropped#./}
rm "$work/v2/3/$dropped"
echo "new in version 2" >"$work/v2/1/added-in-v2.txt"
mkdir -p "$work/v2/3/v2 folder"
echo "new in version 2" >"$work/v2/3/v2 folder/added.txt"
sed -i 's/^displayVersion.*/displayVersion = 2.0.0/' "$work/v2/install.properties"
for version in v1 v2; do
  if ! ZET_QUIET=1 bash "$build_installer" "$work/$version" "$work/out-$version" >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAIL: build-installer failed for $version"
    exit 1
  fi
done
# Version 2 with its second pack (3, after pack 1 of the 32-bit build) damaged.
cp -a "$work/out-v2" "$work/out-bad"
wine "$driver" --damage-pack "$(winpath "$work/out-bad/installer.exe")" 3 >/dev/null 2>&1 ||
  { echo "FAIL: could not damage the pack"; exit 1; }

# install OUT [LOG]: the exit code of installing OUT's installer.exe.
install() {
  local log_option=()
  [ -n "${2:-}" ] && log_option=(--log "$(winpath "$2")")
  wine "$driver" "$(winpath "$1")" "$install_win" --bits 32 --desktop 1 --attempts 1500 \
    "${log_option[@]}" </dev/null >"$work/progress.txt" 2>"$work/driver.log"
}
registered_version() { wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ {print $3}'; }
# Every path a manifest line names exists.
check_manifest_lines() {
  local line code value
  while IFS= read -r line; do
    code=${line%% *}
    value=${line#* }
    case "$code" in
      PF) [ -e "$install_dir/$value" ] || fail "listed but missing: $line" ;;
    esac
  done <"$install_dir/uninstall.info"
}
uninstall_all() {
  timeout 120 wine "$answer_box" Uninstall yes 60 --run "$install_win\\uninstall.exe" >"$work/box.txt" 2>&1 </dev/null ||
    fail "answer_box: $(cat "$work/box.txt")"
  for _ in $(seq 100); do [ -e "$install_dir" ] || break; sleep 0.2; done
  wineserver -w
}
check_nothing_left() {
  [ -e "$parent_dir/Zet Demo" ] && fail "$1: the install folder is left: $(find "$parent_dir" | head)"
  for d in "${data_dirs[@]}"; do [ -e "$d" ] && fail "$1: left $d"; done
  [ -e "$shortcut" ] && fail "$1: the shortcut is left"
  wine reg query "$key" >/dev/null 2>&1 && fail "$1: the registration is left"
  [ -e "$temp_dir/$name" ] && fail "$1: the temporary folder is left"
}

echo "== v1 -> v2"
install "$work/out-v1"
rc=$?; [ "$rc" -eq 0 ] || fail "v1 install exited $rc: $(cat "$work/driver.log")"
[ -f "$install_dir/$dropped" ] || fail "v1 lacks $dropped"
log="$work/upgrade.log"
install "$work/out-v2" "$log"
rc=$?; [ "$rc" -eq 0 ] || fail "v2 install exited $rc: $(cat "$work/driver.log")"
[ -e "$install_dir/$dropped" ] && fail "the file v2 dropped is still there: $dropped"
grep -qxF "PF $dropped" "$install_dir/uninstall.info" && fail "v2's manifest lists $dropped"
for added in added-in-v2.txt "v2 folder/added.txt"; do
  [ -f "$install_dir/$added" ] || fail "v2's $added is missing"
  grep -qxF "PF $added" "$install_dir/uninstall.info" || fail "v2's manifest lacks $added"
done
[ -e "$install_dir/uninstall.journal" ] && fail "the journal is left"
check_manifest_lines
[ "$(registered_version)" = 2.0.0 ] || fail "registered version: $(registered_version)"
grep -q "Upgrading the installation of $display" "$log" || fail "log: no upgrade line: $(cat "$log")"
grep -qF "Removing what the new version no longer has: " "$log" || fail "log: nothing removed"
grep -q "Installer finished with exit code 0: installed" "$log" || fail "log: no result line"
uninstall_all
check_nothing_left "uninstall after the upgrade"
rmdir "$parent_dir" 2>/dev/null

echo "== a failed fresh install"
install "$work/out-bad"
rc=$?; [ "$rc" -eq 8 ] || [ "$rc" -eq 9 ] || fail "the damaged install exited $rc"
[ -e "$parent_dir" ] && fail "the failed install left $(find "$parent_dir" | head)"
check_nothing_left "failed fresh install"

echo "== a failed upgrade"
install "$work/out-v1"
rc=$?; [ "$rc" -eq 0 ] || fail "v1 install exited $rc"
cp "$install_dir/uninstall.info" "$work/v1-manifest"
install "$work/out-bad"
rc=$?; [ "$rc" -eq 8 ] || [ "$rc" -eq 9 ] || fail "the damaged upgrade exited $rc"
cmp -s "$install_dir/uninstall.info" "$work/v1-manifest" || fail "v1's manifest changed"
[ -e "$install_dir/added-in-v2.txt" ] && fail "the failed upgrade left what it added"
[ -e "$install_dir/uninstall.journal" ] && fail "the journal is left"
[ -f "$install_dir/$dropped" ] || fail "v1's $dropped went"
check_manifest_lines
[ "$(registered_version)" = 1.0.0 ] || fail "registered version after the failed upgrade: $(registered_version)"
uninstall_all
check_nothing_left "uninstall after the failed upgrade"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "upgrade e2e: all checks passed"
