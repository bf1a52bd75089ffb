#!/usr/bin/env bash
# bench/pack/run.sh [--new-list] [--keep] [--jobs N]
#
# Packing and unpacking speed and size of zetpack on two payloads of real
# files of this machine: thousands of small files (shared libraries and
# documentation) and a few large binaries. Next to it, in the same run: xz
# with the same LZMA1 settings per file, one process per job, NSIS's
# makensis (SetCompressor lzma) where it is installed, and on the small
# files a solid tar | xz -9. Prints markdown tables and the ratios. Not part
# of scripts/test: it takes several minutes.
#
# The payloads are the lists corpus.list and large.list (SHA-256, size,
# path): the files are copied from there and checked, so a later run
# measures the same bytes. --new-list chooses the files afresh and rewrites
# both lists; --keep leaves the work folder (build/bench-pack); --jobs N
# sets the threads and processes of the parallel runs (default: the cores).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$root/build/bench-pack
new_list=
keep=
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --new-list) new_list=1 ;;
    --keep) keep=1 ;;
    --jobs) jobs=$2; shift ;;
    *) sed -n '2,16s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
  esac
  shift
done

# What the run needs, also as a fresh clone's first command: the packages
# (xz, the MinGW-w64 compilers and Wine whose files the payloads hold, and
# NSIS's makensis, which scripts/setup installs with --bench) and the
# zetpack publishers run: the native release tree, without sanitizers,
# which scripts/build-all builds (a few seconds when it is up to date).
mkdir -p "$work"
if ! command -v makensis > /dev/null; then
  "$root/scripts/setup" --bench ||
    echo "note: NSIS could not be installed (scripts/setup --bench needs root); measuring without it" >&2
fi
"$root/scripts/build-all" native > "$work/build-all.log" 2>&1 ||
  { tail -n 30 "$work/build-all.log" >&2; echo "run.sh: scripts/build-all native failed (the log: $work/build-all.log)" >&2; exit 1; }
zetpack=$root/build/native/bin/zetpack

# Regular, non-empty files, sorted, each at most max_each bytes, until count
# files or max_total bytes.
# dpkg's own documents are left out of the corpus, and so is a path that
# differs from an earlier one only in letter case (Index.html beside
# index.html): Windows takes the two for one file, so zetpack refuses them.
choose() {  # choose DIR PATTERN COUNT MAX_EACH MAX_TOTAL
  find "$1" -type f -name "$2" -size +0 -size -"$4"c -not -path '/usr/share/doc/dpkg/*' \
    -printf '%p\t%s\n' 2>/dev/null |
    LC_ALL=C sort | awk -F'\t' -v n="$3" -v max="$5" \
      'count < n && total + $2 <= max && !seen[tolower($1)]++ { print $1; count++; total += $2 }'
}
# The largest file under each folder: compilers of the two MinGW-w64
# toolchains and Wine's DLLs, which scripts/setup installs.
choose_large() {
  for dir in /usr/lib/gcc/x86_64-w64-mingw32/12-win32 /usr/lib/gcc/i686-w64-mingw32/12-win32 \
             /usr/lib/x86_64-linux-gnu/wine/x86_64-windows; do
    find "$dir" -type f -printf '%s\t%p\n' 2>/dev/null | sort -n | tail -1 | cut -f2
  done
}
record() {  # paths on stdin -> list file
  while IFS= read -r path; do
    printf '%s\t%s\t%s\n' "$(sha256sum < "$path" | cut -d' ' -f1)" "$(stat -c %s "$path")" "$path"
  done > "$1.new"
  mv "$1.new" "$1"
}
if [ -n "$new_list" ] || [ ! -f "$here/corpus.list" ] || [ ! -f "$here/large.list" ]; then
  echo "choosing new payloads" >&2
  {
    choose /usr/lib/x86_64-linux-gnu '*.so*' 1200 2000000 40000000
    choose /usr/share/doc '*' 2500 1000000 28000000
  } | record "$here/corpus.list"
  choose_large | record "$here/large.list"
fi


rm -rf "$work/payload" "$work/out"
mkdir -p "$work/payload" "$work/out"
copy() {  # copy LIST DIR: the listed files under DIR, by their full paths
  local missing=0
  while IFS=$'\t' read -r sum size path; do
    local target=$2$path
    mkdir -p "$(dirname "$target")"
    if [ -f "$path" ] && cp "$path" "$target" &&
       [ "$(sha256sum < "$target" | cut -d' ' -f1)" = "$sum" ]; then
      :
    else
      rm -f "$target"
      missing=$((missing + 1))
    fi
  done < "$1"
  [ "$missing" -eq 0 ] || echo "note: $missing files of $(basename "$1") are missing or changed on this machine" >&2
}
copy "$here/corpus.list" "$work/payload/small"
copy "$here/large.list" "$work/payload/large"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f%%", 100 * a / b }'; }
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
size_of() { stat -c %s "$1"; }
bytes_of() { find "$1" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }

raw=--format=raw
filter=--lzma1=preset=9,lc=3,lp=0,pb=2,dict=64MiB
have_nsis=
command -v makensis > /dev/null && have_nsis=1

# measure NAME LABEL: times and sizes on the payload NAME, printed as a table.
measure() {
  local name=$1 label=$2 dir=$work/payload/$1 out=$work/out/$1 t0 t1 xz_one=
  mkdir -p "$out"
  rows=()
  bytes=$(bytes_of "$dir")
  files=$(find "$dir" -type f | wc -l)
  row() { rows+=("| $1 | $2 | $3 | $(mib "$4") MiB | $(share "$4" "$bytes") |"); }
  cd "$dir"

  t0=$(now); "$zetpack" --quiet --jobs 1 pack . "$out/one.pack"; t1=$(now)
  zp_one=$(seconds "$t0" "$t1")
  row "zetpack pack, 1 thread" pack "$zp_one s" "$(size_of "$out/one.pack")"
  t0=$(now); "$zetpack" --quiet --jobs "$jobs" pack . "$out/all.pack"; t1=$(now)
  zp_all=$(seconds "$t0" "$t1")
  zp_size=$(size_of "$out/all.pack")
  row "zetpack pack, $jobs threads" pack "$zp_all s" "$zp_size"
  cmp -s "$out/one.pack" "$out/all.pack" || echo "warning: the two packs of $name differ" >&2

  # Per file, raw LZMA1 with the pack's settings (plus its 5-byte header per
  # file, as a pack stores it); the serial run only on the small files.
  find . -type f | LC_ALL=C sort > "$out/files"
  if [ "$name" = small ]; then
    t0=$(now)
    while IFS= read -r f; do xz $raw $filter -c "$f" > /dev/null; done < "$out/files"
    t1=$(now)
    xz_one=$(seconds "$t0" "$t1")
  fi
  mkdir -p "$out/xz"
  t0=$(now)
  tr '\n' '\0' < "$out/files" | xargs -0 -P "$jobs" -n 16 sh -c \
    'out=$0; for f; do mkdir -p "$out/${f%/*}"; xz '"$raw $filter"' -c "$f" > "$out/$f.lzma"; done' "$out/xz"
  t1=$(now)
  xz_all=$(seconds "$t0" "$t1")
  xz_size=$(( $(bytes_of "$out/xz") + 5 * files ))
  [ -z "${xz_one:-}" ] || row "xz raw LZMA1 per file, 1 process at a time" pack "$xz_one s" "$xz_size"
  row "xz raw LZMA1 per file, $jobs processes" pack "$xz_all s" "$xz_size"

  nsis_time=
  if [ -n "$have_nsis" ]; then
    printf '%s\n' 'SetCompressor lzma' "OutFile \"$out/nsis.exe\"" \
      'InstallDir "$PROGRAMFILES\Bench"' 'RequestExecutionLevel user' \
      'Section' '  SetOutPath "$INSTDIR"' "  File /r \"$dir/*\"" \
      '  WriteUninstaller "$INSTDIR\uninstall.exe"' 'SectionEnd' \
      'Section "Uninstall"' '  RMDir /r "$INSTDIR"' 'SectionEnd' > "$out/bench.nsi"
    t0=$(now); makensis -V1 "$out/bench.nsi" > /dev/null; t1=$(now)
    nsis_time=$(seconds "$t0" "$t1")
    row "NSIS makensis, SetCompressor lzma (whole installer)" pack "$nsis_time s" "$(size_of "$out/nsis.exe")"
  fi

  if [ "$name" = small ]; then
    t0=$(now); tar -cf - . | xz -9 -T1 > "$out/payload.tar.xz"; t1=$(now)
    row "solid tar \| xz -9 (1 thread)" pack "$(seconds "$t0" "$t1") s" "$(size_of "$out/payload.tar.xz")"
  fi

  t0=$(now); "$zetpack" --quiet unpack "$out/one.pack" "$out/unpacked"; t1=$(now)
  row "zetpack unpack (with verification)" unpack "$(seconds "$t0" "$t1") s" "$(size_of "$out/one.pack")"
  diff -r "$dir" "$out/unpacked" > /dev/null 2>&1 ||
    echo "note: unpacked tree of $name differs (leading dots of names are dropped by design)" >&2
  if [ "$name" = small ]; then
    mkdir -p "$out/untarred"
    t0=$(now); xz -dc "$out/payload.tar.xz" | tar -xf - -C "$out/untarred"; t1=$(now)
    row "xz -d \| tar -x of the solid archive" unpack "$(seconds "$t0" "$t1") s" "$(size_of "$out/payload.tar.xz")"
  fi
  cd "$root"

  echo
  echo "$label: $files files, $(mib "$bytes") MiB."
  echo
  echo "| Method | Step | Time | Size | Of payload |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "- zetpack, $jobs threads, against xz per file on $jobs processes: time $(quotient "$zp_all" "$xz_all"), size $(quotient "$zp_size" "$xz_size")"
  [ -z "$nsis_time" ] || echo "- zetpack, $jobs threads, against makensis: time $(quotient "$zp_all" "$nsis_time")"
}

echo "$(date -u +%Y-%m-%d), $(nproc) cores, $jobs jobs; $(xz --version | head -1)${have_nsis:+; NSIS $(makensis -VERSION)}."
measure small "Small files ($(grep -c /usr/lib/ "$here/corpus.list") shared libraries and $(grep -c /usr/share/doc/ "$here/corpus.list") documentation files)"
measure large "Large files ($(cut -f3 "$here/large.list" | xargs -n1 basename | paste -sd, | sed 's/,/, /g'))"

[ -n "$keep" ] || rm -rf "$work/payload" "$work/out"
