#!/usr/bin/env bash
# End to end under Wine, inside the environment of scripts/wine-env.sh:
#   uninstall_e2e.sh UNINSTALL_EXE ANSWER_BOX_EXE
#                    [INSTALL_DRIVER_EXE BUILD_INSTALLER PRODUCT_DIR]
# Lays out an install by hand (files, folders, a desktop shortcut file, the
# registration key, the manifest and a copy of the uninstaller, in a folder
# whose path holds blanks), runs the installed uninstaller without argument
# as the registration's UninstallString would, and answers its box: No
# leaves everything, Yes removes everything; neither leaves a copy of the
# uninstaller in the temporary folder. A folder without a manifest given as
# argument text gets the "Missing Info File" box. With an install driver, the
# packaging script and a product folder, the product's installer is built and
# run, and its uninstall must leave no file, folder, key or shortcut.
set -uo pipefail
uninstall_exe=$1
answer_box=$2
install_driver=${3:-}
build_installer=${4:-}
product_dir=${5:-}

. "$(dirname "$0")/../../tests/support/e2e.sh"
check_gone() { [ ! -e "$1" ] || fail "still there: $1"; }
check_there() { [ -e "$1" ] || fail "missing: $1"; }

temp_dir=$(unixpath "$(winexpand %TEMP%)")
desktop_dir=$(unixpath "$(winexpand %USERPROFILE%)\\Desktop")
[ -d "$temp_dir" ] || { echo "no temporary folder: $temp_dir"; exit 1; }
mkdir -p "$desktop_dir"
copies() { find "$temp_dir" -maxdepth 1 -iname 'uni*.tmp' | sort; }
copies_before=$(copies)
work_manifest=$(mktemp)

# The copy of the uninstaller lives until its carrier process ends with it.
wait_for_copies_gone() {
  for _ in $(seq 150); do
    [ "$(copies)" = "$copies_before" ] && return 0
    sleep 0.2
  done
  fail "a copy of the uninstaller is left in the temporary folder: $(copies)"
}

reg_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{7E57-ZET-E2E}'
key_exists() { wine reg query "$reg_key" >/dev/null 2>&1; }

install_win='C:\zt uninstall e2e\Demo Tool'
install_dir=$(unixpath "$install_win")
shortcut="$desktop_dir/Zt Demo Tool.lnk"
shortcut_win="$(winexpand %USERPROFILE%)\\Desktop\\Zt Demo Tool.lnk"

local_data=$(unixpath "$(winexpand %LOCALAPPDATA%)")/ZtDemo

# make_install [NAME_LINE]
make_install() {
  local name_line=("${1-NAME Zt Demo Tool}")
  [ -n "${name_line[0]}" ] || name_line=()
  rm -rf "$(dirname "$install_dir")" "$local_data"
  mkdir -p "$install_dir/bin/sub" "$install_dir/left empty" "$local_data/cache"
  echo tool > "$install_dir/bin/tool.exe"
  echo data > "$install_dir/bin/sub/data.txt"
  echo cache > "$local_data/cache/seed.txt"
  echo link > "$shortcut"
  cp "$uninstall_exe" "$install_dir/uninstall.exe"
  printf '%s\n' 'VERSION-1' 'GUID {7E57-ZET-E2E}' 'PRODUCT ZtDemo' ${name_line[@]+"${name_line[@]}"} 'PF ' \
    'PF bin' 'PF bin/sub' 'PF bin/tool.exe' 'PF bin/sub/data.txt' 'PF uninstall.exe' \
    'UL ' 'UL cache' 'UL cache/seed.txt' \
    'RK HKLM SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{7E57-ZET-E2E}' \
    "AP ${shortcut_win//\\//}" 'PF uninstall.info' > "$install_dir/uninstall.info"
  wine reg add "$reg_key" /v UninstallString /d "\"$install_win\\uninstall.exe\"" /f >/dev/null 2>&1
  key_exists || fail "could not create the registry key"
}

# answer TITLE yes|no EXPECTED_TEXT PROGRAM [ARGS]
answer() {
  local title=$1 reply=$2 expected=$3
  shift 3
  local out
  out=$(mktemp)
  timeout 120 wine "$answer_box" "$title" "$reply" 60 --run "$@" > "$out" 2>&1 </dev/null
  local rc=$?
  [ $rc -eq 0 ] || fail "answer_box $title $reply exited $rc: $(cat "$out")"
  local text
  text=$(tr -d '\r' < "$out")
  [ "$text" = "$expected" ] || fail "box text: expected [$expected], got [$text]"
  rm -f "$out"
}

echo "== No: nothing is removed"
make_install
answer Uninstall no "Do you wish to uninstall Zt Demo Tool?" "$install_win\\uninstall.exe"
wait_for_copies_gone
for f in bin/tool.exe bin/sub/data.txt uninstall.exe uninstall.info "left empty"; do
  check_there "$install_dir/$f"
done
check_there "$local_data/cache/seed.txt"
check_there "$shortcut"
key_exists || fail "the registry key went on No"

echo "== Yes: everything is removed"
answer Uninstall yes "Do you wish to uninstall Zt Demo Tool?" "$install_win\\uninstall.exe"
wait_for_copies_gone
check_gone "$install_dir"
check_gone "$local_data"
check_gone "$shortcut"
key_exists && fail "the registry key is still there"
rmdir "$(dirname "$install_dir")" 2>/dev/null || fail "the parent folder was not left empty"

echo "== A hostile manifest deletes nothing outside the product"
# The install folder may be writable by its user: lines that no installation
# writes must not make the elevated uninstaller delete anything else.
make_install
victim_win='C:\zt victim'
victim_dir=$(unixpath "$victim_win")
user_dir=$(unixpath "$(winexpand %USERPROFILE%)")
victim_key='HKLM\SOFTWARE\ZtVictim'
other_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{ZT-VICTIM}'
mkdir -p "$victim_dir/sub" "$desktop_dir/zt sub"
victims=("$victim_dir/victim.txt" "$victim_dir/sub/v2.txt" "$desktop_dir/zt-victim.txt"
         "$desktop_dir/zt sub/x.lnk" "$user_dir/zt-victim.lnk")
for v in "${victims[@]}"; do echo victim > "$v"; done
for k in "$victim_key" "$other_key"; do wine reg add "$k" /v x /d y /f >/dev/null 2>&1; done
desktop_win_slashes=$(winexpand %USERPROFILE%)
desktop_win_slashes="${desktop_win_slashes//\\//}/Desktop"
{
  sed -n 1,2p "$install_dir/uninstall.info"
  # Four levels up from the local and common data folders is the drive's root.
  echo 'PRODUCT ../../../../zt victim'
  sed -n '3,$p' "$install_dir/uninstall.info"
  printf '%s\n' 'UL victim.txt' 'PD victim.txt' 'UD sub/v2.txt' \
    'PF ../../zt victim/victim.txt' 'PF ..\..\zt victim\victim.txt' \
    'PF bin/../../../zt victim/victim.txt' 'PF C:/zt victim/victim.txt' 'PF /zt victim/victim.txt' \
    'PF \zt victim\sub\v2.txt' 'PF bin/tool.exe:stream' \
    'AP C:/zt victim/victim.txt' "AP $desktop_win_slashes/zt-victim.txt" \
    "AP $desktop_win_slashes/zt sub/x.lnk" "AP $desktop_win_slashes/../zt-victim.lnk" \
    'RK HKLM SOFTWARE\ZtVictim' \
    'RK HKLM SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{ZT-VICTIM}'
} > "$work_manifest"
mv "$work_manifest" "$install_dir/uninstall.info"
answer Uninstall yes "Do you wish to uninstall Zt Demo Tool?" "$install_win\\uninstall.exe"
wait_for_copies_gone
for v in "${victims[@]}"; do check_there "$v"; done
for k in "$victim_key" "$other_key"; do
  wine reg query "$k" >/dev/null 2>&1 || fail "the key $k went"
  wine reg delete "$k" /f >/dev/null 2>&1
done
# What the installation made goes all the same.
check_gone "$install_dir"
check_gone "$local_data"
check_gone "$shortcut"
key_exists && fail "the registry key is still there"
rm -rf "$victim_dir" "$desktop_dir/zt-victim.txt" "$desktop_dir/zt sub" "$user_dir/zt-victim.lnk"

echo "== A manifest without NAME"
make_install ""
answer Uninstall no "Do you wish to uninstall this program?" "$install_win\\uninstall.exe"
wait_for_copies_gone
check_there "$install_dir/uninstall.info"

echo "== A folder without a manifest"
missing_win='C:\zt no manifest here'
answer "Missing Info File" yes "Unable to find uninstall file:

$missing_win/uninstall.info

You will need to manually uninstall this program." "$(winepath -w "$uninstall_exe" 2>/dev/null | tr -d '\r')" "$missing_win"
wait_for_copies_gone

# Builds the product's installer and installs it; false when either fails.
real_install() {
  if ! ZET_QUIET=1 bash "$build_installer" "$product_dir" "$work/out" >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    fail "build-installer failed"
    return 1
  fi
  if ! timeout 90 wine "$install_driver" "$(winepath -w "$work/out" 2>/dev/null | tr -d '\r')" \
      "$real_win" --desktop 1 --attempts 1500 </dev/null >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "install_driver failed"
    return 1
  fi
}

# build-installer links with the preset trees that scripts/build-all makes
# (scripts/test builds them first); without them the real install fails,
# naming what is missing, rather than start a full build from inside a test.
missing=
if [ -n "$install_driver" ]; then
  root=$(cd "$(dirname "$build_installer")/.." && pwd)
  product_check="$root/build/native/bin/product-check"
  # The product's settings as the programs read them.
  setting() { "$product_check" --get "$1" "$product_dir/install.properties"; }
  for need in "$root/build/native/bin/zetpack" "$product_check" "$root/build/win32/zet-exports.cmake" \
              "$root/build/win64/bin/64bitrunning.exe" "$product_dir/install.properties"; do
    [ -e "$need" ] || missing="$need is not built (scripts/build-all makes it)"
  done
  # The shell folders named after the product are removed at the end.
  [ -n "$missing" ] || product=$(setting productName) || missing="no productName in $product_dir"
  [ -n "$missing" ] || [ -n "$product" ] || missing="an empty productName in $product_dir"
fi

if [ -n "$install_driver" ] && [ -n "$missing" ]; then
  fail "the real install cannot run: $missing"
elif [ -n "$install_driver" ]; then
  echo "== After a real install of $product_dir"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  real_win='C:\zt real install\Zet Demo'
  real_dir=$(unixpath "$real_win")
  shell_dirs=()
  for var in ALLUSERSPROFILE LOCALAPPDATA USERPROFILE; do
    base=$(unixpath "$(winexpand "%$var%")")
    [ "$var" = USERPROFILE ] && base="$base/Documents"
    shell_dirs+=("$base/$product")
  done
  uninstall_keys() {
    wine reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' | sort
  }
  # Wine adds a menu entry (*.desktop) beside every desktop shortcut and
  # leaves it; only the shortcuts themselves count.
  desktop_links() { ls "$desktop_dir" | grep -v '\.desktop$' | sort; }
  keys_before=$(uninstall_keys)
  desktop_before=$(desktop_links)
  if real_install; then
    check_there "$real_dir/uninstall.info"
    check_there "$real_dir/uninstall.exe"
    [ "$(uninstall_keys)" != "$keys_before" ] || fail "the install registered nothing"
    [ "$(desktop_links)" != "$desktop_before" ] || fail "the install made no shortcut"
    name=$(sed -n 's/^NAME //p' "$real_dir/uninstall.info" 2>/dev/null)
    answer Uninstall yes "Do you wish to uninstall $name?" "$real_win\\uninstall.exe"
    wait_for_copies_gone
    check_gone "$real_dir"
    for d in "${shell_dirs[@]}"; do check_gone "$d"; done
    [ "$(uninstall_keys)" = "$keys_before" ] || fail "the uninstall registration is still there"
    [ "$(desktop_links)" = "$desktop_before" ] || fail "the desktop shortcut is still there"
  fi
  # Leave the prefix as it was found, whatever happened above.
  for d in "${shell_dirs[@]}"; do rm -rf "$d"; done
  guid=$(setting productGUID)
  [ -z "$guid" ] || wine reg delete "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$guid" /f >/dev/null 2>&1
  shortcut_name=$(setting productDisplayName)
  [ -z "$shortcut_name" ] || rm -f "$desktop_dir/$shortcut_name.lnk" "$desktop_dir/$shortcut_name.desktop"
  rmdir "$(dirname "$real_dir")" 2>/dev/null || { [ -e "$(dirname "$real_dir")" ] &&
    fail "files left under $(dirname "$real_dir")" && rm -rf "$(dirname "$real_dir")"; }
fi

rm -rf "$(dirname "$install_dir")" "$local_data"
rm -f "$shortcut"
wine reg delete "$reg_key" /f >/dev/null 2>&1
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all passed"
