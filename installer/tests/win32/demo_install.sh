#!/usr/bin/env bash
# A product made by scripts/build-installer, installed through the setup
# pipe by install_driver.exe under Wine, once as the 32-bit and once as the
# 64-bit build. Checks every destination, the manifest line by line, the
# registration, the shortcut and the progress, and removes it all again.
#   demo_install.sh INSTALL_DRIVER BUILD_INSTALLER PRODUCT_DIR
# Needs the preset trees that scripts/build-all makes (scripts/test builds
# them first); without them it fails, naming what is missing, rather than
# start a full build from inside a test.
set -uo pipefail
driver=$1
build_installer=$2
product=$3
root=$(cd "$(dirname "$build_installer")/.." && pwd)
product_check="$root/build/native/bin/product-check"
for need in "$root/build/native/bin/zetpack" "$product_check" \
            "$root/build/win32/zet-exports.cmake" "$root/build/win32/bin/uninstall.exe" \
            "$root/build/win64/bin/64bitrunning.exe" "$product/install.properties"; do
  [ -e "$need" ] || { echo "FAIL: $need is not built (scripts/build-all makes it)"; exit 1; }
done

. "$(dirname "$0")/../../../tests/support/e2e.sh"
# The product's settings as the programs read them.
setting() {
  "$product_check" --get "$1" "$product/install.properties" || { echo "FAIL: no $1 in the product"; exit 1; }
}
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

guid=$(setting productGUID) || exit 1
name=$(setting productName) || exit 1
display=$(setting productDisplayName) || exit 1
uninstall_exe=$(setting uninstallExe) || exit 1
key_path="SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid"
key="HKLM\\$key_path"
install_win='C:\zt installer demo\Zet Demo'
install_dir=$(unixpath "$install_win")
declare -A base=(
  [PF]=$install_dir
  [PD]=$(unixpath "$(winvar ALLUSERSPROFILE)")/$name
  [UL]=$(unixpath "$(winvar LOCALAPPDATA)")/$name
  [UD]=$(unixpath "$(winvar USERPROFILE)")/Documents/$name
)
temp_dir=$(unixpath "$(winvar TEMP)")/$name
shortcut=$(unixpath "$(winvar USERPROFILE)")/Desktop/$display.lnk

work=$(mktemp -d)
clean_machine() {
  wine reg delete "$key" /f >/dev/null 2>&1
  rm -rf "$(dirname "$install_dir")" "${base[PD]}" "${base[UL]}" "${base[UD]}" "$temp_dir" "$shortcut"
}
trap 'clean_machine; rm -rf "$work"' EXIT

if ! ZET_QUIET=1 bash "$build_installer" "$product" "$work/out" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "FAIL: build-installer failed"
  exit 1
fi
out_win=$(winepath -w "$work/out" 2>/dev/null | tr -d '\r')

for bits in 32 64; do
  echo "== $bits-bit build"
  clean_machine
  wine "$driver" "$out_win" "$install_win" --bits "$bits" --desktop 1 --attempts 1500 </dev/null >"$work/progress.txt" 2>"$work/driver.log"
  rc=$?
  [ "$rc" -eq 0 ] || { cat "$work/driver.log"; fail "install exited $rc"; continue; }
  progress=$(tr -d '\r' <"$work/progress.txt")
  [ "$(printf '%s\n' "$progress" | tail -n 1)" = 100 ] || fail "progress does not end with 100: $progress"
  [ "$(printf '%s\n' "$progress" | grep -c '^100$')" -eq 1 ] || fail "100 sent more than once"

  # The build's own pack and the common one in the install folder.
  own=$([ "$bits" = 64 ] && echo 2 || echo 1)
  for pack in "$own" 3; do
    while IFS= read -r -d '' file; do
      rel=${file#"$product/$pack/"}
      cmp -s "$file" "$install_dir/$rel" || fail "pack $pack: $rel not installed as packed"
    done < <(find "$product/$pack" -type f -print0)
  done
  for pack_key in 4:PD 5:UL 7:UD; do
    pack=${pack_key%%:*}
    [ -d "$product/$pack" ] || continue
    while IFS= read -r -d '' file; do
      rel=${file#"$product/$pack/"}
      cmp -s "$file" "${base[${pack_key#*:}]}/$rel" || fail "pack $pack: $rel missing"
    done < <(find "$product/$pack" -type f -print0)
  done
  [ -e "$temp_dir" ] && fail "temporary folder left behind: $temp_dir"
  [ -f "$install_dir/$uninstall_exe" ] || fail "no uninstaller in the install folder"
  [ -f "$shortcut" ] || fail "no shortcut $shortcut"

  # The manifest: header, then every recorded path exists under its base.
  manifest="$install_dir/uninstall.info"
  [ "$(head -c 10 "$manifest")" = "VERSION-1" ] || fail "manifest header"
  grep -q $'\r' "$manifest" && fail "carriage return in the manifest"
  [ "$(sed -n 2p "$manifest")" = "GUID $guid" ] || fail "line 2: $(sed -n 2p "$manifest")"
  [ "$(sed -n 3p "$manifest")" = "PRODUCT $name" ] || fail "line 3"
  [ "$(sed -n 4p "$manifest")" = "NAME $display" ] || fail "line 4"
  [ "$(tail -n 1 "$manifest")" = "PF uninstall.info" ] || fail "last line: $(tail -n 1 "$manifest")"
  while IFS= read -r line; do
    code=${line%% *}
    value=${line#* }
    case "$code" in
      PF|PD|UL|UD) [ -e "${base[$code]}/$value" ] || fail "manifest names what is not there: $line" ;;
      RK) [ "$value" = "HKLM $key_path" ] || fail "registry line: $line" ;;
      AP) [ -e "$(unixpath "$value")" ] || fail "shortcut line: $line" ;;
      VERSION-1|GUID|PRODUCT|NAME) ;;
      *) fail "unexpected line: $line" ;;
    esac
  done <"$manifest"
  grep -rq "install-plugin.dll" "$manifest" && fail "the temporary pack was recorded"

  values=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
  [ "$(printf '%s\n' "$values" | grep -c 'REG_')" -eq 13 ] || fail "registry values: $values"
  printf '%s\n' "$values" | grep -qF "UninstallString    REG_SZ    \"$install_win\\$uninstall_exe\"" ||
    fail "UninstallString not quoted: $values"
  printf '%s\n' "$values" | grep -qF "QuietUninstallString    REG_SZ    \"$install_win\\$uninstall_exe\" /S" ||
    fail "QuietUninstallString: $values"
  printf '%s\n' "$values" | grep -qE "InstallDate    REG_SZ    [0-9]{8}$" || fail "InstallDate: $values"
done

clean_machine
[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "demo install: all checks passed"
