#!/usr/bin/env bash
# End to end under Wine, inside the environment of scripts/wine-env.sh: the
# silent uninstall as a deployment tool runs it.
#   silent_e2e.sh UNINSTALL_EXE UNATTENDED_EXE ANSWER_BOX_EXE
#                 [INSTALL_DRIVER_EXE BUILD_INSTALLER PRODUCT_DIR]
# Lays out an install by hand (as uninstall_e2e.sh does, in a folder whose
# name holds blanks and a letter beyond ASCII) with its registration, and
# starts the registered QuietUninstallString as the system starts it, through
# the unattended tool: the exit code, that no window appeared, and that the
# install folder, the uninstaller's copy in %TEMP% and the registration are
# gone within 2 s of the exit. Then: /LOG's content; a file held open (exit
# code 1, the rest removed, the manifest and the uninstaller kept, and a
# second silent uninstall removes the rest); a missing manifest, a bad
# switch and a log that cannot be written (their codes, nothing removed).
# With an install driver, the packaging script and a product folder, the
# product's installer is built and run, and its registered
# QuietUninstallString must leave nothing.
set -uo pipefail
uninstall_exe=$1
unattended=$2
answer_box=$3
install_driver=${4:-}
build_installer=${5:-}
product_dir=${6:-}
. "$(dirname "$0")/../../tests/support/e2e.sh"

check_gone() { [ ! -e "$1" ] || fail "still there: $1"; }
check_there() { [ -e "$1" ] || fail "missing: $1"; }
# The value of a variable of the Windows environment.
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

temp_win=$(winvar TEMP)
desktop_win="$(winvar USERPROFILE)\\Desktop"
desktop_dir=$(unixpath "$desktop_win")
mkdir -p "$desktop_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

guid='{7E57-ZET-SILENT}'
uninstall_key="SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid"
reg_key="HKLM\\$uninstall_key"
key_exists() { wine reg query "$reg_key" >/dev/null 2>&1; }

install_win='C:\zt silent e2e\Démo Tool'
install_dir=$(unixpath "$install_win")
shortcut="$desktop_dir/Zt Silent Tool.lnk"
local_data=$(unixpath "$(winvar LOCALAPPDATA)")/ZtSilent

# Files, folders, the shortcut, the manifest, the uninstaller, and the
# registration with the values the installer writes for them.
make_install() {
  rm -rf "$(dirname "$install_dir")" "$local_data"
  mkdir -p "$install_dir/bin/sub" "$local_data/cache"
  echo tool > "$install_dir/bin/tool.exe"
  echo data > "$install_dir/bin/sub/data.txt"
  echo cache > "$local_data/cache/seed.txt"
  echo link > "$shortcut"
  cp "$uninstall_exe" "$install_dir/uninstall.exe"
  printf '%s\n' 'VERSION-1' "GUID $guid" 'PRODUCT ZtSilent' 'NAME Zt Silent Tool' 'PF ' \
    'PF bin' 'PF bin/sub' 'PF bin/tool.exe' 'PF bin/sub/data.txt' 'PF uninstall.exe' \
    'UL ' 'UL cache' 'UL cache/seed.txt' "RK HKLM $uninstall_key" \
    "AP ${desktop_win//\\//}/Zt Silent Tool.lnk" 'PF uninstall.info' > "$install_dir/uninstall.info"
  wine reg add "$reg_key" /v UninstallString /d "\"$install_win\\uninstall.exe\"" /f >/dev/null 2>&1
  wine reg add "$reg_key" /v QuietUninstallString /d "\"$install_win\\uninstall.exe\" /S" /f \
    >/dev/null 2>&1
  key_exists || fail "could not create the registry key"
}

# run NAME [UNATTENDED OPTIONS] (-- COMMAND_LINE | --run-value KEY NAME):
# runs the unattended tool; its lines are in $work/NAME.out.
run() {
  local name=$1
  shift
  timeout 150 wine "$unattended" --limit 120 "$@" </dev/null 2>"$work/$name.err" |
    tr -d '\r' > "$work/$name.out"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$name: the unattended tool failed: $(cat "$work/$name.err")"
  sed 's/^/    /' "$work/$name.out"
}
# expect NAME CODE: the exit code, and that no window appeared.
expect() {
  local code
  code=$(line exit "$work/$2.out")
  [ "$code" = "$1" ] || fail "$2: exit code $code, expected $1"
  [ "$(line windows "$work/$2.out")" = 0 ] ||
    fail "$2: windows appeared: $(grep '^window ' "$work/$2.out" | tr '\n' ' ')"
}
# gone NAME WHAT: the unattended tool saw WHAT gone within 2 s.
gone() { grep -qxF "gone $2 after" <(sed 's/ after [0-9]* ms$/ after/' "$work/$1.out") ||
  fail "$1: not gone within 2 s of the exit: $2"; }
nothing_removed() {
  for f in bin/tool.exe bin/sub/data.txt uninstall.exe uninstall.info; do check_there "$install_dir/$f"; done
  check_there "$local_data/cache/seed.txt"
  check_there "$shortcut"
  key_exists || fail "the registration went"
}
copies_gone_checks=(--gone-new "$temp_win\\uni*.tmp")

echo "== QuietUninstallString, as the system starts it"
make_install
run quiet --gone "$install_win" --gone-key "$reg_key" "${copies_gone_checks[@]}" \
  --run-value "$reg_key" QuietUninstallString
expect 0 quiet
gone quiet "$install_win"
gone quiet "$reg_key"
gone quiet "$temp_win\\uni*.tmp"
check_gone "$local_data"
check_gone "$shortcut"
rmdir "$(dirname "$install_dir")" 2>/dev/null || fail "the parent folder was not left empty"

echo "== /LOG"
make_install
log_win='C:\zt silent e2e log\un install.log'
log_file=$(unixpath "$log_win")
mkdir -p "$(dirname "$log_file")"
printf 'earlier line\n' > "$log_file"
run log --gone "$install_win" -- "$install_win\\uninstall.exe" /s "/LOG=$log_win"
expect 0 log
gone log "$install_win"
sed 's/^/    log: /' "$log_file"
iconv -f UTF-8 -t UTF-8 "$log_file" >/dev/null 2>&1 || fail "the log is not UTF-8"
[ "$(head -n 1 "$log_file")" = "earlier line" ] || fail "the log was not appended to"
for want in "Uninstalling silently from $install_win" "Read $install_win/uninstall.info: " \
            "Removed $install_win/bin/sub/data.txt" "About to delete: $install_win/bin/sub" \
            "About to delete registry key: HKLM $uninstall_key" "Result 0: everything that uninstall.info lists was removed" \
            "Exit code 0: everything that uninstall.info lists was removed"; do
  grep -qF "$want" "$log_file" || fail "the log lacks: $want"
done
rm -rf "$(dirname "$log_file")"

echo "== A file held open"
make_install
run held --hold "$install_win\\bin\\tool.exe" --gone "$install_win\\bin\\sub" \
  --gone "$desktop_win\\Zt Silent Tool.lnk" \
  "${copies_gone_checks[@]}" --run-value "$reg_key" QuietUninstallString
expect 1 held
gone held "$install_win\\bin\\sub"
gone held "$temp_win\\uni*.tmp"
check_there "$install_dir/bin/tool.exe"
check_gone "$local_data"
check_gone "$shortcut"
check_there "$install_dir/uninstall.exe"
cmp -s "$install_dir/uninstall.exe" "$uninstall_exe" || fail "the kept uninstaller is not whole"
key_exists || fail "the registration went while a file stayed"
grep -qx 'PF bin/tool.exe' "$install_dir/uninstall.info" 2>/dev/null || fail "the held file is not listed"
grep -qx 'PF uninstall.exe' "$install_dir/uninstall.info" 2>/dev/null || fail "the uninstaller is not listed"
grep -q 'data.txt' "$install_dir/uninstall.info" 2>/dev/null && fail "a removed file is still listed"
echo "   and again once it is free"
run again --gone "$install_win" --gone-key "$reg_key" "${copies_gone_checks[@]}" \
  --run-value "$reg_key" QuietUninstallString
expect 0 again
gone again "$install_win"
gone again "$reg_key"

echo "== A missing manifest, a bad switch, an unwritable log: nothing removed"
make_install
mv "$install_dir/uninstall.info" "$work/uninstall.info"
run missing "${copies_gone_checks[@]}" --run-value "$reg_key" QuietUninstallString
expect 3 missing
gone missing "$temp_win\\uni*.tmp"
mv "$work/uninstall.info" "$install_dir/uninstall.info"
nothing_removed
run bad -- "$install_win\\uninstall.exe" /S /Q
expect 5 bad
run unwritable -- "$install_win\\uninstall.exe" /S '/LOG=C:\zt no such folder\u.log'
expect 6 unwritable
nothing_removed
# Without /S the same mistake is said in a box: the window watch sees it
# (so that its "windows 0" above means something), and the box says this.
timeout 60 wine "$unattended" --limit 5 -- "$install_win\\uninstall.exe" /X </dev/null 2>/dev/null |
  tr -d '\r' > "$work/control.out"
grep -qx 'window Uninstall (#32770)' "$work/control.out" || fail "the window watch missed the box: $(cat "$work/control.out")"
wineserver -w 2>/dev/null
box=$(timeout 120 wine "$answer_box" Uninstall yes 60 --run "$install_win\\uninstall.exe" /X \
  </dev/null 2>&1 | tr -d '\r')
[ "$box" = "The command line is not understood:

/X

Use /S to uninstall without questions and /LOG=<file> for a log." ] || fail "the bad-switch box said: $box"
nothing_removed

# build-installer links with the preset trees that scripts/build-all makes
# (scripts/test builds them first); without them the real install fails,
# naming what is missing.
missing=
if [ -n "$install_driver" ]; then
  root=$(cd "$(dirname "$build_installer")/.." && pwd)
  product_check="$root/build/native/bin/product-check"
  setting() { "$product_check" --get "$1" "$product_dir/install.properties"; }
  for need in "$root/build/native/bin/zetpack" "$product_check" "$root/build/win32/zet-exports.cmake" \
              "$root/build/win64/bin/64bitrunning.exe" "$product_dir/install.properties"; do
    [ -e "$need" ] || missing="$need is not built (scripts/build-all makes it)"
  done
fi
if [ -n "$install_driver" ] && [ -n "$missing" ]; then
  fail "the real install cannot run: $missing"
elif [ -n "$install_driver" ]; then
  echo "== After a real install of $product_dir"
  real_win='C:\zt silent real\Zet Demo'
  real_dir=$(unixpath "$real_win")
  real_key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(setting productGUID)"
  if ! ZET_QUIET=1 bash "$build_installer" "$product_dir" "$work/out" >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    fail "build-installer failed"
  elif ! timeout 90 wine "$install_driver" "$(winpath "$work/out")" "$real_win" --desktop 1 \
      --attempts 1500 </dev/null >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "install_driver failed"
  else
    check_there "$real_dir/uninstall.info"
    quiet=$(wine reg query "$real_key" /v QuietUninstallString 2>/dev/null | tr -d '\r' |
      sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
    [ "$quiet" = "\"$real_win\\$(setting uninstallExe)\" /S" ] ||
      fail "the installation registered QuietUninstallString '$quiet'"
    run real --gone "$real_win" --gone-key "$real_key" "${copies_gone_checks[@]}" \
      --run-value "$real_key" QuietUninstallString
    expect 0 real
    gone real "$real_win"
    gone real "$real_key"
    gone real "$temp_win\\uni*.tmp"
    product=$(setting productName)
    for var in ALLUSERSPROFILE LOCALAPPDATA; do
      check_gone "$(unixpath "$(winvar "$var")")/$product"
    done
    check_gone "$desktop_dir/$(setting productDisplayName).lnk"
  fi
  wine reg delete "$real_key" /f >/dev/null 2>&1
  rm -rf "$(dirname "$real_dir")"
fi

rm -rf "$(dirname "$install_dir")" "$local_data"
rm -f "$shortcut"
wine reg delete "$reg_key" /f >/dev/null 2>&1
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
