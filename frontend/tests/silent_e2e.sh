#!/usr/bin/env bash
# silent_e2e.sh DIALOG_DRIVER_EXE ANSWER_BOX_EXE BUILD_INSTALLER PRODUCT_DIR WORK_DIR
#
# Deployments end to end under Wine with a virtual display (inside the
# environment of scripts/wine-env.sh): PRODUCT_DIR's setup.exe, built with
# BUILD_INSTALLER and copied alone into a folder, is started as deployment
# tools start it (the argument text after the quoted program, as written)
# and waited for. Each run checks the exit code, which windows appeared
# (the dialog driver lists every new visible top-level window, and
# xdotool every window mapped on the virtual display) and what is on disk
# and in the registry afterwards:
#   1. /S: installs into the proposed folder with the dialog's defaults
#      (desktop icon, the 64-bit build), no window; exit code 0;
#   2. /PASSIVE with /LOG= (a quoted path with spaces): the dialog appears,
#      asks nothing, closes itself; exit code 0; the log tells the folder,
#      the choices and the exit code, with installer.exe's part (its packs
#      and files) whole in between;
#   3. /S /NODESKTOP /32 /D=<a folder with spaces, unquoted>: there, without
#      shortcut, the 32-bit build;
#   2b. failures: /S and /PASSIVE into a drive that does not exist end with
#      the installer's code (no window; the dialog alone, for 5 s or more),
#      and a /LOG= file that cannot be opened stops the run with 26; an
#      installer.exe that ends with a code none of its results has (1, a
#      crash's) is a failure, 7, named in the log, not a run that never ends;
#   4. /S (and /PASSIVE) while the product's main program runs from the
#      proposed folder: exit code 20, nothing installed, no window (no
#      message);
#   5. bad command lines: /S with an unknown word or a relative folder (22),
#      /S /D= a drive's root (21): no window, nothing installed; without /S
#      the bad word is told in a message box, and the code is 22 as well;
#      /S where setup.exe cannot write its files: 24, and no message box.
# After each install the registered uninstaller (answered Yes) removes the
# product again, so that the next run starts from nothing.
set -uo pipefail
driver=$1
answer_box=$2
build_installer=$3
product=$4
work=$5

. "$(dirname "$0")/../../tests/support/e2e.sh"
product_check="$(cd "$(dirname "$build_installer")/.." && pwd)/build/native/bin/product-check"
setting() { "$product_check" --get "$1" "$work/package/install.properties"; }

rm -rf "$work"
mkdir -p "$work/alone"
ZET_QUIET=1 "$build_installer" "$product" "$work/package" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; echo "FAIL: building the package"; exit 1; }
cp "$work/package/setup.exe" "$work/alone/"
setup_win="$(winpath "$work/alone")\\setup.exe"
guid=$(setting productGUID) && name=$(setting productName) && display=$(setting productDisplayName) &&
  main_exe=$(setting mainExe) && uninstall_exe=$(setting uninstallExe) ||
  { echo "FAIL: the package's settings"; exit 1; }
reg_key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid"
registered() { wine reg query "$reg_key" >/dev/null 2>&1; }
reg_value() { wine reg query "$reg_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
env_path() { unixpath "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
desktop_link="$(env_path USERPROFILE)/Desktop/$display.lnk"
temp=$(env_path TEMP)
# The proposed base on 64-bit Windows: the 64-bit program-files folder.
program_files_win=$(wine cmd /c echo %ProgramW6432% 2>/dev/null | tr -d '\r')
default_win="$program_files_win\\$name"
default_dir=$(unixpath "$default_win")
[ -n "$program_files_win" ] && [ -d "$temp" ] || { echo "FAIL: the prefix's folders"; exit 1; }
extraction_folders() { find "$temp" -maxdepth 1 -name 'setup-*' | sort; }

watcher=
stop_watcher() { [ -z "$watcher" ] || { kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null; }; watcher=; }
trap stop_watcher EXIT

# deploy OUT ARGUMENT_TEXT [SECONDS [PROGRAM]]: runs setup.exe (or the
# Windows PROGRAM) with the argument text and sets $code to its exit code
# ("" when it did not end); OUT gets the driver's lines, OUT.x11 the names
# of the windows xdotool saw mapped.
deploy() {
  local out=$1 arguments=$2 seconds=${3:-150} program=${4:-$setup_win}
  : >"$out.x11"
  # xdotool lists only mapped windows: what a person would see.
  ( while :; do
      for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        xdotool getwindowname "$w" 2>/dev/null
      done >>"$out.x11"
      sleep 0.05
    done ) &
  watcher=$!
  # Into a file, not a pipe: programs started meanwhile keep a pipe open.
  timeout $((seconds + 30)) wine "$driver" --deploy "$program" "$arguments" "$seconds" </dev/null \
    >"$out.raw" 2>&1
  stop_watcher
  tr -d '\r' <"$out.raw" >"$out"
  sort -u -o "$out.x11" "$out.x11"
  sed 's/^/    /' "$out"
  sed 's/^/    x11 window: /' "$out.x11"
  code=$(line exit "$out")
}
no_window() {  # no_window WHAT OUT
  grep -q '^window' "$2" && fail "$1: a window appeared: $(grep '^window' "$2" | tr '\n' ' ')"
  [ -s "$2.x11" ] && fail "$1: the display showed: $(tr '\n' ' ' <"$2.x11")"
}
expect_code() {  # expect_code WHAT CODE
  [ "$code" = "$2" ] || fail "$1: exit code '$code', expected $2"
}
installed() {  # installed WHAT DIR WIN_DIR EDITION DESKTOP(yes|no)
  local what=$1 dir=$2 win=$3 edition=$4 desktop=$5
  [ -f "$dir/$main_exe" ] && [ -f "$dir/uninstall.info" ] && [ -f "$dir/$uninstall_exe" ] ||
    fail "$what: not installed in $win"
  grep -q "$edition" "$dir/edition.txt" 2>/dev/null || fail "$what: not the $edition build"
  registered || fail "$what: not registered"
  [ "$(reg_value InstallLocation)" = "$win" ] || fail "$what: registered at '$(reg_value InstallLocation)'"
  if [ "$desktop" = yes ]; then
    [ -f "$desktop_link" ] || fail "$what: no desktop shortcut"
  else
    [ ! -e "$desktop_link" ] || fail "$what: a desktop shortcut was made"
  fi
  [ -z "$(extraction_folders)" ] || fail "$what: setup.exe left $(extraction_folders)"
}
nothing_installed() {  # nothing_installed WHAT DIR
  [ ! -e "$2" ] || fail "$1: $2 exists: $(cd "$2" && ls -A | tr '\n' ' ')"
  registered && fail "$1: the product is registered"
  [ ! -e "$desktop_link" ] || fail "$1: a desktop shortcut was made"
  [ -z "$(extraction_folders)" ] || fail "$1: setup.exe left $(extraction_folders)"
}
uninstall() {  # uninstall WIN_DIR: the registered uninstaller, answered Yes
  local win=$1 dir
  dir=$(unixpath "$win")
  [ -f "$dir/$uninstall_exe" ] || return
  timeout 120 wine "$answer_box" Uninstall yes 60 --run "$win\\$uninstall_exe" </dev/null >/dev/null 2>&1 ||
    fail "the uninstaller did not ask"
  for _ in $(seq 150); do [ -e "$dir" ] || break; sleep 0.2; done
  [ ! -e "$dir" ] || { fail "the uninstaller left $win"; rm -rf "$dir"; }
  registered && { fail "the uninstaller left the registration"; wine reg delete "$reg_key" /f >/dev/null 2>&1; }
}

nothing_installed "before the test" "$default_dir"

echo "== 1. /S (at ${SECONDS}s)"
deploy "$work/silent.log" "/S"
expect_code "/S" 0
no_window "/S" "$work/silent.log"
installed "/S" "$default_dir" "$default_win" 64-bit yes
uninstall "$default_win"

echo "== 2. /PASSIVE with a log (at ${SECONDS}s)"
log_win='C:\zt logs\setup.log'
log_file=$(unixpath "$log_win")
mkdir -p "$(dirname "$log_file")"
deploy "$work/passive.log" "/PASSIVE \"/LOG=$log_win\""
expect_code "/PASSIVE" 0
grep -qx "window $display - Install" "$work/passive.log" || fail "/PASSIVE: the dialog did not appear"
[ "$(grep -c '^window' "$work/passive.log")" = 1 ] || fail "/PASSIVE: more windows than the dialog appeared"
grep -qx "$display - Install" "$work/passive.log.x11" || fail "/PASSIVE: the display never showed the dialog"
installed "/PASSIVE" "$default_dir" "$default_win" 64-bit yes
if [ -f "$log_file" ]; then
  sed 's/^/    log: /' "$log_file"
  for expected in " UTC, command line: /PASSIVE \"/LOG=$log_win\"" \
                  "frontend: installing into $default_win: desktop shortcut yes, the 64-bit build, " \
                  "frontend: $main_exe is not running from the install folder" \
                  "Installing $display into $default_win" \
                  "Installed " \
                  "frontend: exit code 0: the installation succeeded"; do
    grep -qF -- "$expected" "$log_file" || fail "/LOG: no line '$expected'"
  done
  # installer.exe's part lies whole between the front end's lines before
  # and after it: the two never write at the same time.
  first_installer=$(grep -nF "Installing $display into" "$log_file" | head -n 1 | cut -d: -f1)
  last_installer=$(grep -nvF 'frontend: ' "$log_file" | tail -n 1 | cut -d: -f1)
  before=$(grep -nF 'frontend: installing into' "$log_file" | head -n 1 | cut -d: -f1)
  after=$(grep -nF 'frontend: exit code' "$log_file" | head -n 1 | cut -d: -f1)
  [ -n "$first_installer" ] && [ "$before" -lt "$first_installer" ] && [ "$last_installer" -lt "$after" ] &&
    ! sed -n "${first_installer},${last_installer}p" "$log_file" | grep -q 'frontend: ' ||
    fail "/LOG: the front end's and the installer's lines are mixed"
  # Every line is whole UTF-8 text ending with a line feed.
  iconv -f UTF-8 -t UTF-8 "$log_file" >/dev/null 2>&1 || fail "/LOG: not UTF-8"
  [ -z "$(tail -c 1 "$log_file")" ] || fail "/LOG: the last line is not ended"
else
  fail "/LOG: no log file at $log_win"
fi
uninstall "$default_win"
rm -rf "$(dirname "$log_file")"

echo "== 2b. failures: /S and /PASSIVE into a drive that does not exist (at ${SECONDS}s)"
# Wine has no drive Q: here, so the installer cannot create the folder.
rm -f "$WINEPREFIX/dosdevices/q:" "$WINEPREFIX/dosdevices/q::"
missing_win='Q:\zt missing\Zet Demo'
deploy "$work/failed-silent.log" "/S /D=$missing_win"
failed_code=$code
[ -n "$failed_code" ] && [ "$failed_code" != 0 ] || fail "/S on a missing drive: exit code '$failed_code'"
no_window "/S on a missing drive" "$work/failed-silent.log"
nothing_installed "/S on a missing drive" "$default_dir"
started=$SECONDS
deploy "$work/failed-passive.log" "/PASSIVE /D=$missing_win"
# The same installer, the same failure: the same code, after the text was
# shown for a while on the installing page, without a message box.
expect_code "/PASSIVE on a missing drive" "$failed_code"
[ "$(grep '^window' "$work/failed-passive.log")" = "window $display - Install" ] ||
  fail "/PASSIVE on a missing drive: windows: $(grep '^window' "$work/failed-passive.log" | tr '\n' ' ')"
[ $((SECONDS - started)) -ge 5 ] || fail "/PASSIVE on a missing drive: closed after $((SECONDS - started)) s"
nothing_installed "/PASSIVE on a missing drive" "$default_dir"
# frontend.exe beside an installer.exe that ends at once with CODE.
mkdir -p "$work/stand-in"
cp "$work/package/"* "$work/stand-in/"
for stand_in in 1 3221225477; do
  echo "int main(void) { return (int)${stand_in}u; }" |
    i686-w64-mingw32-gcc -x c - -o "$work/stand-in/installer.exe" ||
    { fail "the stand-in installer.exe was not built"; continue; }
  stand_in_log_win="$(winpath "$work/stand-in")\\frontend-$stand_in.log"
  deploy "$work/stand-in-$stand_in.log" "/PASSIVE /LOG=$stand_in_log_win" 60 \
    "$(winpath "$work/stand-in")\\frontend.exe"
  expect_code "/PASSIVE, installer.exe ending with $stand_in" 7
  hex=$(printf '0x%08X' "$stand_in")
  grep -qF "installer.exe ended with exit code $stand_in ($hex), which is none of its results" \
    "$work/stand-in/frontend-$stand_in.log" 2>/dev/null ||
    fail "installer.exe ending with $stand_in: the log does not say so: $(cat "$work/stand-in/frontend-$stand_in.log" 2>/dev/null)"
done
bad_log_win='C:\zt no such folder\setup.log'
deploy "$work/badlog.log" "/S \"/LOG=$bad_log_win\"" 60
expect_code "/LOG= into a missing folder" 26
no_window "/LOG= into a missing folder" "$work/badlog.log"
nothing_installed "/LOG= into a missing folder" "$default_dir"

echo "== 3. /S /NODESKTOP /32 /D=<a folder with spaces> (at ${SECONDS}s)"
spaced_win='C:\zt silent\My Apps\Zet Demo'
spaced_dir=$(unixpath "$spaced_win")
deploy "$work/folder.log" "/S /NODESKTOP /32 /D=$spaced_win"
expect_code "/D=" 0
no_window "/D=" "$work/folder.log"
installed "/D=" "$spaced_dir" "$spaced_win" 32-bit no
[ ! -e "$default_dir" ] || fail "/D=: something went to $default_win"
uninstall "$spaced_win"
rm -rf "$(unixpath 'C:\zt silent')"

echo "== 4. /S while the product runs from the folder (at ${SECONDS}s)"
mkdir -p "$default_dir"
cp "$driver" "$default_dir/$main_exe"
wine "$default_win\\$main_exe" --sleep 60 </dev/null >/dev/null 2>&1 &
sleeper=$!
sleep 2
deploy "$work/running.log" "/S"
expect_code "running product" 20
no_window "running product" "$work/running.log"
[ "$(cd "$default_dir" && ls -A)" = "$main_exe" ] || fail "running product: the folder holds more than the running program"
registered && fail "running product: the product was registered"
deploy "$work/running-passive.log" "/PASSIVE"
expect_code "running product, /PASSIVE" 20
grep '^window' "$work/running-passive.log" | grep -vqx "window $display - Install" &&
  fail "running product, /PASSIVE: a message appeared"
registered && fail "running product, /PASSIVE: the product was registered"
kill "$sleeper" 2>/dev/null
wait "$sleeper" 2>/dev/null
timeout 30 wineserver -w 2>/dev/null
rm -rf "$default_dir"

echo "== 5. bad command lines (at ${SECONDS}s)"
for case in "22 /S /NODESKTP" "22 /S /D=Zet Demo" "22 /S /PASSIVE" "21 /S /D=C:\\"; do
  expected=${case%% *}
  arguments=${case#* }
  echo "  -- $arguments"
  deploy "$work/bad.log" "$arguments" 60
  expect_code "$arguments" "$expected"
  no_window "$arguments" "$work/bad.log"
  nothing_installed "$arguments" "$default_dir"
done
echo "  -- /S, setup.exe without a temporary folder"
deploy "$work/notemp.log" "/c set TMP=C:\\missing-temp&& set TEMP=C:\\missing-temp&& $setup_win /S" 60 \
  'C:\windows\system32\cmd.exe'
expect_code "/S without a temporary folder" 24
no_window "/S without a temporary folder" "$work/notemp.log"
echo "  -- /NODESKTOP /FOO, with the dialog"
deploy "$work/told.log" "/NODESKTOP /FOO" 60 &
deployer=$!
told=$(timeout 90 wine "$answer_box" Setup yes 60 </dev/null 2>/dev/null | tr -d '\r')
wait "$deployer"
code=$(line exit "$work/told.log")
echo "    told: $told" | head -n 1
[ "$(printf '%s' "$told" | head -n 1)" = "The command line is not valid: unknown argument: /FOO" ] ||
  fail "the bad word was not told: $told"
expect_code "/FOO" 22
grep -q "^window $display - Install" "$work/told.log" && fail "/FOO: the dialog was shown"
nothing_installed "/FOO" "$default_dir"

[ $failures -eq 0 ] && echo "silent e2e: all passed" || echo "silent e2e: $failures failure(s)"
[ $failures -eq 0 ]
