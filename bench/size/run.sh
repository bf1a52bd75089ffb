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
# OUT_DIR holds one: less its packs as it carries them, less the same packs
# with every file compressed (zetpack's default; only for the demo, whose
# packs the script finds in the relink tree it has just built), and what
# each step of its compression
# buys (each file alone, the x86 filter, one stream: measured with xz's
# LZMA2 at -9e; then setup-carry's stream as build-installer makes it), what
# it adds to that stream, and the icon as frontend.exe and setup.exe carry
# it. KB are 1000 bytes.
#
# The floor: two empty programs that the win32 tree's programs/ subtree
# builds with the shipped programs' own settings (bench/size/CMakeLists.txt),
# one that can raise and catch an exception as the programs do, and one
# compiled without exceptions.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -le 1 ] || { sed -n '2,25s/^# \{0,1\}//p' "$0" >&2; exit 2; }

packs_built=
if [ $# -eq 1 ]; then
  out=$(cd "$1" && pwd)
else
  packs_built=$root/build/relink/product/packs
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
  # The packs: what they add to installer.exe.
  packs=$(( $(bytes "$out/installer.exe") - $(bytes "$bare") ))
  less=$(( $(bytes "$out/setup.exe") - packs ))
  printf '| setup.exe less the %s bytes of packs it carries | %s | %s |\n' "$packs" "$less" "$(kb "$less")"
  # The same packs with every file compressed, as zetpack makes them by
  # default: what the product's files cost on their own, so that what
  # setup.exe adds does not shrink when the build stores small files for
  # its stream to compress.
  if [ -n "$packs_built" ]; then
    alone=$(mktemp -d)
    compressed=0
    for pack in "$packs_built"/pack*.bin; do
      id=$(basename "$pack" .bin)
      "$root/build/native/bin/zetpack" --quiet unpack "$pack" "$alone/$id"
      "$root/build/native/bin/zetpack" --quiet pack "$alone/$id" "$alone/$id.pack"
      compressed=$((compressed + $(bytes "$alone/$id.pack")))
    done
    rm -rf "$alone"
    beyond=$(( $(bytes "$out/setup.exe") - compressed ))
    printf '| **setup.exe less the %s bytes its packs take with every file compressed** | %s | %s |\n' "$compressed" "$beyond" "$(kb "$beyond")"
  fi
  # (in the order build-installer puts them into the stream)
  names=(frontend.exe "$uninstall_name" 64bitrunning.exe install.properties installer.exe)
  carried=0
  for name in "${names[@]}"; do carried=$((carried + $(bytes "$out/$name"))); done
  printf '| the files it carries, as they are | %s | %s |\n' "$carried" "$(kb "$carried")"
  steps=$(mktemp -d)
  xz_size() { xz --format=raw "$@" --stdout | wc -c; }
  alone=0 filtered=0
  for name in "${names[@]}"; do
    alone=$((alone + $(xz_size --lzma2=preset=9e < "$out/$name")))
    case "$name" in
      *.exe) filtered=$((filtered + $(xz_size --x86 --lzma2=preset=9e < "$out/$name"))) ;;
      *) filtered=$((filtered + $(xz_size --lzma2=preset=9e < "$out/$name"))) ;;
    esac
  done
  printf '| each compressed alone (xz, LZMA2 -9e) | %s | %s |\n' "$alone" "$(kb "$alone")"
  printf '| each alone, the programs through the x86 filter | %s | %s |\n' "$filtered" "$(kb "$filtered")"
  solid=$(for name in "${names[@]}"; do cat "$out/$name"; done | xz_size --x86 --lzma2=preset=9e)
  printf '| all in one stream through the x86 filter | %s | %s |\n' "$solid" "$(kb "$solid")"
  paths=()
  for name in "${names[@]}"; do paths+=("$name" "$out/$name"); done
  "$root/build/native/bin/setup-carry" "$steps" "${paths[@]}"
  stream=$(bytes "$steps/stream.bin")
  printf '| setup.exe'"'"'s stream (setup-carry, as build-installer makes it) | %s | %s |\n' "$stream" "$(kb "$stream")"
  overhead=$(( $(bytes "$out/setup.exe") - stream - $(bytes "$steps/names.txt") - $(bytes "$steps/index.bin") ))
  printf '| setup.exe beyond its stream: code, icon, manifest, version | %s | %s |\n' "$overhead" "$(kb "$overhead")"
  icon="$root/frontend/res/default.ico"
  row "the default icon (frontend/res/default.ico), in frontend.exe" "$icon"
  packed_icon=$(xz_size --lzma2=preset=9e < "$icon")
  printf '| of it in the stream (xz, alone) | %s | %s |\n' "$packed_icon" "$(kb "$packed_icon")"
  "$root/build/native/bin/icon-png" "$icon" "$steps/setup.ico"
  row "the icon with PNG images, in setup.exe (icon-png)" "$steps/setup.ico"
  rm -rf "$steps"
fi
stub=/usr/share/nsis/Stubs/lzma-x86-unicode
if [ -f "$stub" ]; then
  row "NSIS installer stub (lzma-x86-unicode, Debian's nsis)" "$stub"
fi
