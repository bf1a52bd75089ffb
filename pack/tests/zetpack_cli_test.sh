#!/usr/bin/env bash
# The zetpack command end to end: round trip, sameness across thread
# counts, listing, and the exit statuses and messages of its failures.
#   zetpack_cli_test.sh native PATH_TO_ZETPACK
#   zetpack_cli_test.sh wine   PATH_TO_ZETPACK_EXE   (paths handed over as Z:)
set -uo pipefail
mode=$1
tool=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zetpack-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

zp() {
  if [ "$mode" = wine ]; then wine "$tool" "$@"; else "$tool" "$@"; fi
}
# A path as the program under test names it.
p() { if [ "$mode" = wine ]; then echo "Z:$1"; else echo "$1"; fi; }
check() {  # check DESCRIPTION EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected '$2', got '$3'" >&2
    failures=$((failures + 1))
  fi
}
contains() {  # contains DESCRIPTION FILE TEXT
  if ! grep -qF -- "$3" "$2"; then
    echo "FAIL: $1: '$3' not in: $(cat "$2")" >&2
    failures=$((failures + 1))
  fi
}

src=$work/src
mkdir -p "$src/data/deep" "$src/empty folder/inner" "$src/caf$(printf '\xc3\xa9')"
printf 'text line\n%.0s' $(seq 200) > "$src/data/deep/notes.txt"
head -c 300000 /dev/urandom > "$src/data/random.bin"
seq 1 200000 > "$src/numbers with spaces.txt"
printf 'x=1\n' > "$src/.profile"
printf 'caf\xc3\xa9\n' > "$src/caf$(printf '\xc3\xa9')/menu.txt"

zp pack "$(p "$src")" "$(p "$work/one.pack")" --jobs 1 2> "$work/err"
check "pack exit" 0 $?
check "no progress bar when stderr is not a terminal" "" "$(cat "$work/err")"
zp --jobs 3 pack "$(p "$src")" "$(p "$work/three.pack")" 2> /dev/null
check "pack --jobs 3 exit" 0 $?
cmp -s "$work/one.pack" "$work/three.pack"
check "same pack with 1 and 3 threads" 0 $?
# --store-below: the files under 2,001 bytes (notes.txt is 2,000) stored,
# the others compressed; the pack unpacks as any other.
zp --store-below 2001 pack "$(p "$src")" "$(p "$work/below.pack")" 2> /dev/null
check "pack --store-below exit" 0 $?
zp list "$(p "$work/below.pack")" > "$work/list-below" 2>&1
# (random.bin's stream fits the first files' output limit: stored compressed,
# as without the option)
check "files under the threshold stored" "6 stored café/menu.txt|2000 stored data/deep/notes.txt|300000 lzma data/random.bin|1288895 lzma numbers with spaces.txt|4 stored profile" \
  "$(tr -d '\r' < "$work/list-below" | awk '$4 == "file" { name = $5; for (i = 6; i <= NF; i++) name = name " " $i; print $1, $3, name }' | LC_ALL=C sort -k3 | paste -sd'|')"
zp --store-below 2x pack "$(p "$src")" "$(p "$work/x.pack")" 2> "$work/err"
check "--store-below with a bad size exit" 64 $?
contains "--store-below's bad size said" "$work/err" "--store-below needs a size in bytes"

zp list "$(p "$work/one.pack")" > "$work/list" 2>&1
check "list exit" 0 $?
contains "list names profile" "$work/list" " profile"
contains "list shows the root" "$work/list" "(root)"
contains "list totals" "$work/list" "6 folders, 5 files"

zp --verbose unpack "$(p "$work/one.pack")" "$(p "$work/out")" 2> "$work/err"
check "unpack exit" 0 $?
contains "--verbose shows the unpacker's notes" "$work/err" "Unpacking - data/deep/notes.txt"
mv "$work/out/profile" "$work/out/.profile"
diff -r "$src" "$work/out" > /dev/null
check "unpacked tree equals the source" 0 $?

# Failures: status, message, and no output left behind.
: > "$src/data/empty.txt"
zp pack "$(p "$src")" "$(p "$work/bad.pack")" 2> "$work/err"
check "empty file exit" 65 $?
contains "empty file named" "$work/err" "empty.txt is empty"
check "no pack after a failure" no "$([ -e "$work/bad.pack" ] && echo yes || echo no)"
# A failed pack into a path that holds a file leaves that file as it was.
printf 'an earlier pack\n' > "$work/kept.pack"
zp pack "$(p "$src")" "$(p "$work/kept.pack")" 2> /dev/null
check "failed pack over a file exit" 65 $?
check "the earlier file is kept" "an earlier pack" "$(cat "$work/kept.pack")"
check "no temporary file left" "kept.pack" "$(cd "$work" && ls kept.pack*)"
rm "$src/data/empty.txt"
zp pack "$(p "$src")" "$(p "$work/kept.pack")" 2> /dev/null
check "pack over a file exit" 0 $?
cmp -s "$work/one.pack" "$work/kept.pack"
check "a complete pack replaces the file" 0 $?

zp pack "$(p "$src")" "$(p "$work/missing/out.pack")" 2> "$work/err"
check "unwritable output exit" 73 $?
contains "unwritable output named" "$work/err" "cannot write the pack"

if [ "$mode" = native ] && [ -c /dev/full ]; then
  # Writes that fail half way: the device is not removed afterwards.
  zp pack "$(p "$src")" /dev/full 2> "$work/err"
  check "full output exit" 73 $?
  contains "full output named" "$work/err" "cannot write the pack /dev/full"
  check "a device output is left alone" yes "$([ -c /dev/full ] && echo yes || echo no)"
fi

zp pack "$(p "$work/nothing")" "$(p "$work/x.pack")" 2> "$work/err"
check "missing source exit" 66 $?

# Two names that differ only in letter case beyond ASCII (made on Linux,
# which keeps them apart; under Wine the folder lists both too): Windows
# would take them for one file.
mkdir -p "$work/cases"
printf 'upper\n' > "$work/cases/$(printf '\xc3\x89')t$(printf '\xc3\xa9').txt"
printf 'lower\n' > "$work/cases/$(printf '\xc3\xa9')t$(printf '\xc3\xa9').txt"
zp pack "$(p "$work/cases")" "$(p "$work/cases.pack")" 2> "$work/err"
check "names differing in case exit" 65 $?
contains "names differing in case said" "$work/err" "letter case is ignored"
check "no pack of names differing in case" no "$([ -e "$work/cases.pack" ] && echo yes || echo no)"

# A file whose path passes the 259 characters of a Windows path: the walk
# cannot take it, and the pack must fail naming it rather than leave it out.
deep="$work/deep/$(printf 'd%.0s' $(seq 120))/$(printf 'e%.0s' $(seq 120))"
mkdir -p "$deep"
echo "far down" > "$deep/far.txt"
echo "near" > "$work/deep/near.txt"
zp pack "$(p "$work/deep")" "$(p "$work/deep.pack")" 2> "$work/err"
check "path past the limit exit" 65 $?
contains "path past the limit named" "$work/err" "/deep/dddd"
contains "path past the limit said" "$work/err" ": the path is too long"
check "no pack of a path past the limit" no "$([ -e "$work/deep.pack" ] && echo yes || echo no)"

head -c 5000 /dev/urandom > "$work/junk"
zp unpack "$(p "$work/junk")" "$(p "$work/d1")" 2> "$work/err"
check "not a pack exit" 65 $?
contains "not a pack said" "$work/err" "is not a pack"
check "nothing unpacked from a non-pack" no "$([ -e "$work/d1" ] && echo yes || echo no)"
zp unpack "$(p "$work/no-such.pack")" "$(p "$work/d1")" 2> "$work/err"
check "unreadable pack exit" 66 $?
: > "$work/empty.pack"
zp list "$(p "$work/empty.pack")" 2> "$work/err"
check "empty file is not a pack" 65 $?

# A file record's checksum changed: the file is written, then fails its check.
mkdir "$work/small"
printf 'hello\n' > "$work/small/a.txt"
zp pack "$(p "$work/small")" "$(p "$work/small.pack")" 2> /dev/null
size=$(stat -c %s "$work/small.pack")
dir=$(od -An -tu4 -j12 -N4 "$work/small.pack" | tr -d ' ')
# The root record is 24 bytes; the file record's checksum is 4 bytes in.
printf '\x01\x02\x03\x04' | dd of="$work/small.pack" bs=1 seek=$((size - dir + 28)) conv=notrunc status=none
zp unpack "$(p "$work/small.pack")" "$(p "$work/d2")" 2> "$work/err"
check "checksum mismatch exit" 3 $?
contains "failing entry named" "$work/err" "stopped at a.txt with result 3"

zp --help > "$work/help"
check "help exit" 0 $?
contains "help text" "$work/help" "usage: zetpack"
zp 2> /dev/null
check "no arguments" 64 $?
zp pack "$(p "$src")" 2> /dev/null
check "missing operand" 64 $?
zp --jobs 0 pack a b 2> /dev/null
check "bad job count" 64 $?

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all zetpack checks passed"
