#!/usr/bin/env bash
# bench/checksum/run.sh
#
# The pack checksum's speed beside zlib's crc32 and a plain read of the
# same 64 MiB, best of five: natively (g++ -O2, as zetpack runs it) and as
# the shipped programs run it (i686, -Os, the Win32 thread model's
# compiler, under Wine in a throw-away prefix). Prints a markdown table in
# MB/s.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sources=("$here/checksum_bench.cpp" "$root/pack/checksum.cpp")
# The compilers, zlib for both and Wine: installed when missing, also on a
# fresh clone (it only checks when everything is there).
"$root/scripts/setup" >&2

g++ -std=c++17 -O2 -I"$root" "${sources[@]}" -lz -o "$work/native"
i686-w64-mingw32-g++-win32 -std=c++17 -Os -static -I"$root" "${sources[@]}" -lz -o "$work/i686.exe"

echo "| method | native x86_64, MB/s | i686 under Wine, MB/s |"
echo "|---|---|---|"
paste -d'|' <("$work/native") <(WINEPREFIX="$work/wine" WINEDEBUG=-all wine "$work/i686.exe" 2>/dev/null | tr -d '\r' | cut -d'|' -f3-) |
  sed 's/|  *|/|/; s/||/|/'
