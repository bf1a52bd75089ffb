#!/usr/bin/env bash
# bench/pack/run.sh [--new-list] [--keep]
#
# Packing and unpacking speed and size of zetpack on a corpus of real files
# (shared libraries and documentation of this machine), next to xz with the
# same LZMA1 settings per file and a solid tar | xz -9. Prints a markdown
# table. Not part of scripts/test: it takes a few minutes.
#
# The corpus is the list in corpus.list (SHA-256, size, path): the files are
# copied from there and checked, so a later run measures the same bytes.
# --new-list chooses the files afresh from /usr/lib and /usr/share/doc and
# rewrites the list; --keep leaves the work folder (build/bench-pack).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
list=$here/corpus.list
work=$root/build/bench-pack
new_list=
keep=
for arg in "$@"; do
  case "$arg" in
    --new-list) new_list=1 ;;
    --keep) keep=1 ;;
    *) sed -n '2,13s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
  esac
done
cores=$(nproc)

# Regular, non-empty files, sorted, each at most max_each bytes, until count
# files or max_total bytes.
# dpkg's own documents are left out of the corpus.
choose() {  # choose DIR PATTERN COUNT MAX_EACH MAX_TOTAL
  find "$1" -type f -name "$2" -size +0 -size -"$4"c -not -path '/usr/share/doc/dpkg/*' \
    -printf '%p\t%s\n' 2>/dev/null |
    LC_ALL=C sort | awk -F'\t' -v n="$3" -v max="$5" \
      'count < n && total + $2 <= max { print $1; count++; total += $2 }'
}

if [ -n "$new_list" ] || [ ! -f "$list" ]; then
  echo "choosing a new corpus" >&2
  {
    choose /usr/lib/x86_64-linux-gnu '*.so*' 1200 2000000 40000000
    choose /usr/share/doc '*' 2500 1000000 20000000
  } | while IFS= read -r path; do
    printf '%s\t%s\t%s\n' "$(sha256sum < "$path" | cut -d' ' -f1)" "$(stat -c %s "$path")" "$path"
  done > "$list.new"
  mv "$list.new" "$list"
fi

# The zetpack publishers run: the native release tree, without sanitizers.
(cd "$root" && cmake --preset native > /dev/null && cmake --build --preset native -j "$cores" --target zetpack > /dev/null)
zetpack=$root/build/native/bin/zetpack

rm -rf "$work/corpus" "$work/out"
mkdir -p "$work/corpus" "$work/out"
missing=0
while IFS=$'\t' read -r sum size path; do
  target=$work/corpus$path
  mkdir -p "$(dirname "$target")"
  if [ -f "$path" ] && cp "$path" "$target" &&
     [ "$(sha256sum < "$target" | cut -d' ' -f1)" = "$sum" ]; then
    :
  else
    rm -f "$target"
    missing=$((missing + 1))
  fi
done < "$list"
files=$(find "$work/corpus" -type f | wc -l)
bytes=$(find "$work/corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
[ "$missing" -eq 0 ] || echo "note: $missing listed files are missing or changed on this machine" >&2

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$bytes" 'BEGIN { printf "%.1f%%", 100 * a / b }'; }
size_of() { stat -c %s "$1"; }
rows=()
row() { rows+=("| $1 | $2 | $3 | $(mib "$4") MiB | $(ratio "$4") |"); }

cd "$work/corpus"

t0=$(now); "$zetpack" --quiet --jobs 1 pack . "$work/out/one.pack"; t1=$(now)
row "zetpack pack, 1 thread" pack "$(seconds "$t0" "$t1") s" "$(size_of "$work/out/one.pack")"
t0=$(now); "$zetpack" --quiet --jobs "$cores" pack . "$work/out/all.pack"; t1=$(now)
row "zetpack pack, $cores threads" pack "$(seconds "$t0" "$t1") s" "$(size_of "$work/out/all.pack")"
cmp -s "$work/out/one.pack" "$work/out/all.pack" || echo "warning: the two packs differ" >&2

# Per file, raw LZMA1 with the pack's settings (plus its 5-byte header, as a
# pack stores it), one file after the other and then on all cores.
raw=--format=raw
filter=--lzma1=preset=9,lc=3,lp=0,pb=2,dict=64MiB
find . -type f | LC_ALL=C sort > "$work/out/files"
t0=$(now)
while IFS= read -r f; do xz $raw $filter -c "$f" > /dev/null; done < "$work/out/files"
t1=$(now)
per_file=$(while IFS= read -r f; do xz $raw $filter -c "$f" | wc -c; done < "$work/out/files" |
  awk '{s += $1 + 5} END {print s}')
row "xz raw LZMA1 per file, 1 process at a time" pack "$(seconds "$t0" "$t1") s" "$per_file"
t0=$(now)
tr '\n' '\0' < "$work/out/files" | xargs -0 -P "$cores" -n 16 sh -c \
  'for f; do xz '"$raw $filter"' -c "$f" > /dev/null; done' sh
t1=$(now)
row "xz raw LZMA1 per file, $cores processes" pack "$(seconds "$t0" "$t1") s" "$per_file"

t0=$(now); tar -cf - . | xz -9 -T1 > "$work/out/corpus.tar.xz"; t1=$(now)
row "solid tar \| xz -9 (1 thread)" pack "$(seconds "$t0" "$t1") s" "$(size_of "$work/out/corpus.tar.xz")"

# Unpacking.
t0=$(now); "$zetpack" --quiet unpack "$work/out/one.pack" "$work/out/unpacked"; t1=$(now)
row "zetpack unpack (with verification)" unpack "$(seconds "$t0" "$t1") s" "$(size_of "$work/out/one.pack")"
diff -r "$work/corpus" "$work/out/unpacked" > /dev/null 2>&1 ||
  echo "note: unpacked tree differs (leading dots of names are dropped by design)" >&2
mkdir -p "$work/out/untarred"
t0=$(now); xz -dc "$work/out/corpus.tar.xz" | tar -xf - -C "$work/out/untarred"; t1=$(now)
row "xz -d \| tar -x of the solid archive" unpack "$(seconds "$t0" "$t1") s" "$(size_of "$work/out/corpus.tar.xz")"

echo
echo "Corpus: $files files, $(mib "$bytes") MiB ($(grep -c /usr/lib/ "$list") shared libraries and"
echo "$(grep -c /usr/share/doc/ "$list") documentation files); $cores cores; $(xz --version | head -1)."
echo
echo "| Method | Step | Time | Size | Of corpus |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"

cd "$root"
[ -n "$keep" ] || rm -rf "$work/corpus" "$work/out"
