#!/usr/bin/env bash
# bench/size/run.sh [OUT_DIR]
#
# File sizes of the programs a user downloads, as scripts/build-installer
# ships them, next to the installer stub of Debian's nsis package (the
# lzma-x86-unicode stub, when nsis is installed). Prints a markdown table.
#
# OUT_DIR is a folder that scripts/build-installer filled; without it the
# demo product (examples/demo) is packaged into a temporary folder first.
# installer.exe is shown twice: as the win32 tree builds it, without any
# pack, and with the product's packs inside. setup.exe is listed when
# OUT_DIR holds one, with what it adds to the files it carries. KB are
# 1000 bytes.
#
# The floor: two empty programs that the win32 tree's programs/ subtree
# builds with the shipped programs' own settings (bench/size/CMakeLists.txt),
# one that can raise and catch an exception as the programs do, and one
# compiled without exceptions.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -le 1 ] || { sed -n '2,18s/^# \{0,1\}//p' "$0" >&2; exit 2; }

if [ $# -eq 1 ]; then
  out=$(cd "$1" && pwd)
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  ZET_QUIET=1 "$root/scripts/build-installer" "$root/examples/demo" "$out" >&2
fi
bare="$root/build/win32/bin/installer.exe"
[ -f "$bare" ] || { echo "run.sh: $bare is not built (scripts/build-all makes it)" >&2; exit 1; }
programs="$root/build/win32/programs"
# Configured anew first: a subtree older than its floor programs does not know them.
cmake "$programs" >/dev/null
cmake --build "$programs" --target size_floor_catching size_floor_plain >/dev/null
uninstall_name=$(sed -n 's/^uninstallExe *= *//p' "$out/install.properties" | tr -d '\r')

bytes() { stat -c %s "$1"; }
kb() { awk -v b="$1" 'BEGIN { printf "%.1f KB", b / 1000 }'; }
row() { printf '| %s | %s | %s |\n' "$1" "$(bytes "$2")" "$(kb "$(bytes "$2")")"; }

echo "| program | bytes | size |"
echo "|---|---|---|"
row "frontend.exe" "$out/frontend.exe"
row "installer.exe without packs" "$bare"
row "$uninstall_name" "$out/$uninstall_name"
total=$(( $(bytes "$out/frontend.exe") + $(bytes "$bare") + $(bytes "$out/$uninstall_name") ))
printf '| **the three together** | %s | %s |\n' "$total" "$(kb "$total")"
catching="$programs/bin/size_floor_catching.exe"
row "an empty program with the same settings that can catch an exception" "$catching"
floor=$((3 * $(bytes "$catching")))
printf '| three of them: the floor of the three together | %s | %s |\n' "$floor" "$(kb "$floor")"
row "an empty program with the same settings, without exceptions" "$programs/bin/size_floor_plain.exe"
row "installer.exe with the product's packs" "$out/installer.exe"
row "64bitrunning.exe" "$out/64bitrunning.exe"
if [ -f "$out/setup.exe" ]; then
  row "setup.exe" "$out/setup.exe"
  # What setup.exe adds to the files it carries: its own code, its
  # resources (the product's icon among them) and the resource headers.
  carried=0
  for name in frontend.exe installer.exe "$uninstall_name" 64bitrunning.exe install.properties; do
    carried=$((carried + $(bytes "$out/$name")))
  done
  overhead=$(( $(bytes "$out/setup.exe") - carried ))
  printf '| setup.exe beyond the %s bytes it carries | %s | %s |\n' "$carried" "$overhead" "$(kb "$overhead")"
  icon="$root/frontend/res/default.ico"
  row "of it the default icon (frontend/res/default.ico)" "$icon"
fi
stub=/usr/share/nsis/Stubs/lzma-x86-unicode
if [ -f "$stub" ]; then
  row "NSIS installer stub (lzma-x86-unicode, Debian's nsis)" "$stub"
fi
