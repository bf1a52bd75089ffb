#!/usr/bin/env bash
# Upgrades and failures of a product made by scripts/build-installer, under
# Wine, each installed as a deployment tool installs it, through setup.exe:
#   upgrade_e2e.sh UNATTENDED BUILD_INSTALLER PRODUCT_DIR
# Every run is `setup.exe /S /D=<folder>` started through the unattended
# tool, which reports the exit code and every window that appeared; every
# removal is the registered QuietUninstallString started as the system
# starts it. Version 1 is the product as it is; version 2 drops a file and
# adds files and a folder. v1 -> v2 leaves exactly v2's files and v2's
# registration, and v2's QuietUninstallString then leaves nothing (install
# folder, registration, the uninstaller's copy in %TEMP%). A version 2
# whose second pack is damaged fails with the installer's exit code:
# installed fresh it leaves no install folder and no registration; over v1
# it leaves v1 installed exactly (files, manifest, registration), and v1's
# QuietUninstallString then leaves nothing. A version 2 that fails after
# its registration (its manifest cannot be written) leaves v1's
# registration exactly as it was. v1 registered under HKCU (as an install
# without administrator rights is), upgraded to v2 registered under HKLM,
# leaves one registration: v2's.
set -uo pipefail
unattended=$1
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
. "$root/scripts/trees.sh"
setting() { "$product_check" --get "$1" "$product/install.properties"; }
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

guid=$(setting productGUID) || exit 1
name=$(setting productName) || exit 1
display=$(setting productDisplayName) || exit 1
uninstall_exe=$(setting uninstallExe) || exit 1
key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid"
user_key="HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid"
parent_win='C:\zt upgrade e2e'
install_win="$parent_win\\Zet Demo"
parent_dir=$(unixpath "$parent_win")
install_dir=$(unixpath "$install_win")
data_dirs=("$(unixpath "$(winvar ALLUSERSPROFILE)")/$name" "$(unixpath "$(winvar LOCALAPPDATA)")/$name"
           "$(unixpath "$(winvar USERPROFILE)")/Documents/$name")
shortcut=$(unixpath "$(winvar USERPROFILE)")/Desktop/$display.lnk
temp_win=$(winvar TEMP)
temp_dir=$(unixpath "$temp_win")

work=$(mktemp -d)
clean_machine() {
  wine reg delete "$key" /f >/dev/null 2>&1
  wine reg delete "$user_key" /f >/dev/null 2>&1
  rm -rf "$parent_dir" "${data_dirs[@]}" "$shortcut" "$temp_dir/$name"
}
trap 'clean_machine; rm -rf "$work"' EXIT
clean_machine

# Version 1: the product. Version 2: the first file of pack 3 dropped, a file
# added to packs 1 and 2 (either build has it) and a folder to pack 3,
# another version text.
cp -a "$product" "$work/v1"
cp -a "$product" "$work/v2"
dropped=$(cd "$work/v2/3" && find . -type f | sort | head -n 1)
dropped=${dropped#./}
rm "$work/v2/3/$dropped"
for pack in 1 2; do echo "new in version 2" >"$work/v2/$pack/added-in-v2.txt"; done
mkdir -p "$work/v2/3/v2 folder"
echo "new in version 2" >"$work/v2/3/v2 folder/added.txt"
sed -i 's/^displayVersion.*/displayVersion = 2.0.0/' "$work/v2/install.properties"
build() {  # build VERSION OUT
  ZET_QUIET=1 bash "$build_installer" "$work/$1" "$2" >"$work/build.log" 2>&1 && return
  cat "$work/build.log"
  echo "FAIL: build-installer failed for $1"
  exit 1
}
build v1 "$work/out-v1"

# Version 2 with its second pack (3, after pack 2 of the 64-bit build)
# damaged, as a damaged download of it would be. The damage goes into the
# pack before installer.exe takes it in, so that setup.exe is made from the
# damaged installer.exe by the build's own steps, whatever form setup.exe
# gives the files it carries (a setup.exe damaged itself would be refused by
# setup.exe, before the installer runs). The packs are made afresh on every
# build, so build-installer cannot be asked to keep a damaged one: after it
# has built version 2, the steps of its build tree that lead from the pack
# to setup.exe run again, as Ninja has them, under the lock that
# build-installer takes, and the tree's next build makes the pack afresh.
tree=$(zet_tree relink)/product
pack=packs/pack3.bin
ninja_tool() { ninja -C "$tree" -t "$@" 2>/dev/null; }
rebuilt=" "
# rebuild TARGET: makes TARGET again from its inputs, first those that
# were made from the pack (not the pack itself).
rebuild() {
  local input command
  case "$rebuilt" in *" $1 "*) return 0 ;; esac
  while IFS= read -r input; do
    [ "$input" = "$pack" ] && continue
    ninja_tool inputs "$input" | grep -qxF "$pack" || continue
    rebuild "$input" || return 1
  done < <(ninja_tool query "$1" | sed -n '/^  input:/,/^  outputs:/{/^    || /d;s/^    \(| \)\{0,1\}//p}')
  command=$(ninja_tool commands -s "$1") && [ -n "$command" ] || return 1
  sh -c "$command" >>"$work/damage.log" 2>&1 || return 1
  rebuilt+="$1 "
}
flip_middle_byte() {
  local size middle byte
  size=$(stat -c %s "$1") && middle=$((size / 2)) &&
    byte=$(od -An -tu1 -j "$middle" -N 1 "$1" | tr -d ' ') &&
    printf "\\$(printf '%03o' $((255 - byte)))" | dd of="$1" bs=1 seek="$middle" conv=notrunc status=none
}
made=
for attempt in 1 2 3; do
  build v2 "$work/out-v2"
  exec 8>"$tree.lock"
  flock 8
  # Another build-installer may have used the tree in between.
  if cmp -s "$tree/ship/setup.exe" "$work/out-v2/setup.exe"; then
    cp -a "$work/out-v2" "$work/out-bad"
    flip_middle_byte "$tree/$pack" && rebuild ship/setup.exe &&
      cp "$tree/ship/setup.exe" "$tree/ship/installer.exe" "$work/out-bad/" && made=1
    flock -u 8
    break
  fi
  flock -u 8
done
[ -n "$made" ] || { cat "$work/damage.log" 2>/dev/null; echo "FAIL: could not make the damaged version 2"; exit 1; }
cmp -s "$work/out-bad/installer.exe" "$work/out-v2/installer.exe" &&
  { echo "FAIL: the damaged installer.exe is version 2's"; exit 1; }
[ "$(stat -c %s "$work/out-bad/installer.exe")" = "$(stat -c %s "$work/out-v2/installer.exe")" ] ||
  { echo "FAIL: the damaged installer.exe differs in more than a byte"; exit 1; }

# run NAME [UNATTENDED OPTIONS] (-- COMMAND_LINE | --run-value KEY NAME):
# runs the unattended tool; its lines are in $work/NAME.out.
run() {
  local out=$work/$1.out
  shift
  timeout 330 wine "$unattended" --limit 300 "$@" </dev/null 2>"$out.err" | tr -d '\r' >"$out"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "the unattended tool failed: $(cat "$out.err")"
  sed 's/^/    /' "$out"
}
# install NAME OUT [LOG]: setup.exe /S of OUT into the install folder. The
# folder after /D= runs to the end of the command line unquoted; Wine
# quotes a word that holds a blank, so the folder goes as its words.
install() {
  local log_option=() folder_words
  [ -n "${3:-}" ] && log_option=("/LOG=$(winpath "$3")")
  read -ra folder_words <<<"/D=$install_win"
  run "$1" -- "$(winpath "$2/setup.exe")" /S "${log_option[@]}" "${folder_words[@]}"
}
# expect NAME CODE...: the exit code is one of CODES, and no window appeared.
expect() {
  local name=$1 code
  shift
  code=$(line exit "$work/$name.out")
  [[ " $* " == *" $code "* ]] || fail "$name: exit code '$code', expected $*"
  [ "$(line windows "$work/$name.out")" = 0 ] ||
    fail "$name: windows appeared: $(grep '^window ' "$work/$name.out" | tr '\n' ' ')"
}
# gone NAME WHAT: the unattended tool saw WHAT gone within 2 s of the exit.
gone() { grep -qxF "gone $2 after" <(sed 's/ after [0-9]* ms$/ after/' "$work/$1.out") ||
  fail "$1: not gone within 2 s of the exit: $2"; }
# uninstall NAME: the registered QuietUninstallString, as the system starts it.
uninstall() {
  run "$1" --gone "$install_win" --gone-key "$key" --gone-new "$temp_win\\uni*.tmp" \
    --run-value "$key" QuietUninstallString
  expect "$1" 0
  gone "$1" "$install_win"
  gone "$1" "$key"
  gone "$1" "$temp_win\\uni*.tmp"
}
reg_value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
registration() { wine reg query "$key" 2>/dev/null | tr -d '\r' | sort; }
# Every file of the install folder with its checksum.
installed_files() { (cd "$install_dir" && find . -type f -exec sha256sum {} + | sort -k 2); }
extraction_left() { find "$temp_dir" -maxdepth 1 -name 'setup-*' | head -n 3; }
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
check_nothing_left() {
  [ -e "$install_dir" ] && fail "$1: the install folder is left: $(find "$install_dir" | head)"
  for d in "${data_dirs[@]}"; do [ -e "$d" ] && fail "$1: left $d"; done
  [ -e "$shortcut" ] && fail "$1: the shortcut is left"
  wine reg query "$key" >/dev/null 2>&1 && fail "$1: the registration is left"
  [ -e "$temp_dir/$name" ] && fail "$1: the temporary folder is left"
  [ -z "$(extraction_left)" ] || fail "$1: setup.exe left $(extraction_left)"
}
# The files that the 64-bit build of version 2 installs into the install folder.
v2_files() {
  { (cd "$work/v2/2" && find . -type f); (cd "$work/v2/3" && find . -type f)
    echo "./$uninstall_exe"; echo ./uninstall.info; } | sort
}

echo "== v1 -> v2 (at ${SECONDS}s)"
install v1 "$work/out-v1"
expect v1 0
[ -f "$install_dir/$dropped" ] || fail "v1 lacks $dropped"
log="$work/upgrade.log"
day_before=$(date +%Y%m%d)
install v2 "$work/out-v2" "$log"
day_after=$(date +%Y%m%d)
expect v2 0
[ -e "$install_dir/$dropped" ] && fail "the file v2 dropped is still there: $dropped"
grep -qxF "PF $dropped" "$install_dir/uninstall.info" && fail "v2's manifest lists $dropped"
for added in added-in-v2.txt "v2 folder/added.txt"; do
  [ -f "$install_dir/$added" ] || fail "v2's $added is missing"
  grep -qxF "PF $added" "$install_dir/uninstall.info" || fail "v2's manifest lacks $added"
done
[ "$(cd "$install_dir" && find . -type f | sort)" = "$(v2_files)" ] ||
  fail "the install folder holds other files than v2's: $(diff <(v2_files) <(cd "$install_dir" && find . -type f | sort) | grep '^[<>]' | tr '\n' ' ')"
[ -e "$install_dir/uninstall.journal" ] && fail "the journal is left"
check_manifest_lines
[ "$(reg_value DisplayVersion)" = 2.0.0 ] || fail "registered version: '$(reg_value DisplayVersion)'"
[ "$(reg_value QuietUninstallString)" = "\"$install_win\\$uninstall_exe\" /S" ] ||
  fail "registered QuietUninstallString: '$(reg_value QuietUninstallString)'"
date_registered=$(reg_value InstallDate)
[ "$date_registered" = "$day_before" ] || [ "$date_registered" = "$day_after" ] ||
  fail "registered InstallDate: '$date_registered', expected $day_after"
[ -z "$(extraction_left)" ] || fail "setup.exe left $(extraction_left)"
if [ -f "$log" ]; then
  grep -q "Upgrading the installation of $display" "$log" || fail "log: no upgrade line: $(cat "$log")"
  grep -qF "Removing what the new version no longer has: " "$log" || fail "log: nothing removed"
  grep -q "Installer finished with exit code 0: installed" "$log" || fail "log: no result line"
else
  fail "setup.exe /LOG= wrote no log"
fi
uninstall uninstall-v2
check_nothing_left "the uninstall after the upgrade"
[ -e "$parent_dir" ] && ! rmdir "$parent_dir" && fail "the uninstall left $(find "$parent_dir" | head)"

echo "== a failed fresh install (at ${SECONDS}s)"
install bad-fresh "$work/out-bad"
expect bad-fresh 8 9
[ -e "$parent_dir" ] && fail "the failed install left $(find "$parent_dir" | head)"
check_nothing_left "the failed fresh install"

echo "== a failed upgrade (at ${SECONDS}s)"
install v1-again "$work/out-v1"
expect v1-again 0
installed_files >"$work/v1-files"
registration >"$work/v1-registration"
[ -s "$work/v1-registration" ] || fail "v1 is not registered"
install bad-upgrade "$work/out-bad" "$work/bad-upgrade.log"
expect bad-upgrade 8 9
damaged=$(sed -n 's/^CRC mismatch for //p' "$work/bad-upgrade.log" 2>/dev/null | head -n 1)
[ -n "$damaged" ] || fail "the log names no damaged file: $(cat "$work/bad-upgrade.log" 2>/dev/null)"
installed_files >"$work/after-files"
# The damaged file is one v1 has too: it must stay v1's, never the
# damaged bytes.
diff -q "$work/v1-files" "$work/after-files" >/dev/null ||
  fail "v1's files changed: $(diff "$work/v1-files" "$work/after-files" | grep '^[<>]' | tr '\n' ' ')"
registration | cmp -s - "$work/v1-registration" ||
  fail "v1's registration changed: $(registration | diff "$work/v1-registration" - | grep '^[<>]' | tr '\n' ' ')"
[ -e "$install_dir/uninstall.journal" ] && fail "the journal is left"
check_manifest_lines
[ "$(reg_value DisplayVersion)" = 1.0.0 ] || fail "registered version after the failed upgrade: $(reg_value DisplayVersion)"
[ -z "$(extraction_left)" ] || fail "setup.exe left $(extraction_left)"
uninstall uninstall-v1
check_nothing_left "the uninstall after the failed upgrade"

echo "== an upgrade that fails after its registration (at ${SECONDS}s)"
install v1-late "$work/out-v1"
expect v1-late 0
registration >"$work/v1-late-registration"
# Where the manifest is written first: a folder there makes its writing fail.
mkdir "$install_dir/uninstall.info.new"
install late-failure "$work/out-v2" "$work/late-failure.log"
expect late-failure 7
rmdir "$install_dir/uninstall.info.new"
grep -q "Registered for removal" "$work/late-failure.log" 2>/dev/null ||
  fail "the failed upgrade did not get as far as its registration: $(cat "$work/late-failure.log" 2>/dev/null)"
registration | cmp -s - "$work/v1-late-registration" ||
  fail "v1's registration changed: $(registration | diff "$work/v1-late-registration" - | grep '^[<>]' | tr '\n' ' ')"
[ "$(reg_value DisplayVersion)" = 1.0.0 ] || fail "registered version after the failed upgrade: $(reg_value DisplayVersion)"
[ -e "$install_dir/uninstall.journal" ] && fail "the journal is left"
check_manifest_lines
uninstall uninstall-v1-late
check_nothing_left "the uninstall after the upgrade that failed late"

echo "== v1 registered under HKCU -> v2 under HKLM (at ${SECONDS}s)"
install v1-user "$work/out-v1"
expect v1-user 0
# Wine lets everybody write HKLM: v1's registration is moved to the user's
# part, with its manifest line, as an install without the rights makes it.
wine reg copy "$key" "$user_key" /s /f >/dev/null 2>&1 && wine reg delete "$key" /f >/dev/null 2>&1 ||
  fail "could not move v1's registration to HKCU"
sed -i 's/^RK HKLM /RK HKCU /' "$install_dir/uninstall.info"
install v2-machine "$work/out-v2" "$work/v2-machine.log"
expect v2-machine 0
[ "$(reg_value DisplayVersion)" = 2.0.0 ] || fail "registered version under HKLM: '$(reg_value DisplayVersion)'"
wine reg query "$user_key" >/dev/null 2>&1 &&
  fail "v1's registration under HKCU is left beside v2's: $(wine reg query "$user_key" | tr -d '\r' | tr '\n' ' ')"
grep -q "Removing the earlier registration of this folder under HKCU" "$work/v2-machine.log" 2>/dev/null ||
  fail "log: no line for the removed HKCU registration"
uninstall uninstall-v2-machine
check_nothing_left "the uninstall after the upgrade from HKCU"
wine reg query "$user_key" >/dev/null 2>&1 && fail "a registration under HKCU is left"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "upgrade e2e: all checks passed"
