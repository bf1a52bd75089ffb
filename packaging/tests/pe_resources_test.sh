#!/usr/bin/env bash
# pe-resources against the resource compiler and the linker: a program
# linked with some resources, given the others by the tool, is byte for
# byte the program linked with all of them (resource tree, data, section
# headers, sizes and checksum), for i686 and x86_64; and the inputs it must
# refuse are refused, leaving no output.
#   pe_resources_test.sh PATH_TO_PE_RESOURCES
set -uo pipefail
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/pe-resources.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cd "$work" || exit 1

printf 'int main(void) { return 0; }\n' > main.c
head -c 3001 /dev/urandom > odd.bin   # sizes that are no multiple of 8
head -c 17 /dev/urandom > small.bin
printf 'frontend.exe\ninstaller.exe\n' > names.txt
# What our programs carry besides: a version, strings, a dialog, a
# manifest, a named resource among numbered ones.
cat > base.rc <<'EOF'
LANGUAGE 0x09, 0x01
1 VERSIONINFO
FILEVERSION 1,2,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "FileDescription", "Fixture"
    END
  END
END
STRINGTABLE
BEGIN
  1 "one"
END
100 DIALOGEX 0, 0, 100, 50
CAPTION "Fixture"
BEGIN
  LTEXT "text", 1, 5, 5, 90, 10
END
1 24 { "<assembly/>" }
ZED RCDATA { "abc" }
7 RCDATA { "def" }
EOF

# name | resource script lines the tool adds instead (\n between) | its arguments
cases=(
  'packs as a named type, given out of order|3 IPRT "odd.bin"\n1 IPRT "small.bin"\n7 IPRT "odd.bin"|IPRT 3 odd.bin IPRT 1 small.bin iprt 7 odd.bin'
  'numbers and a name into an existing type|1 10 "names.txt"\n2 10 "odd.bin"\nAAA 10 "small.bin"|10 2 odd.bin 10 1 names.txt 10 AAA small.bin'
  'a type before and after the existing ones|1 3 "small.bin"\n1 30000 "odd.bin"\n2 ABC "small.bin"|30000 1 odd.bin 3 1 small.bin ABC 2 small.bin'
)
for arch in i686 x86_64; do
  "$arch-w64-mingw32-windres" base.rc -O coff -o "base-$arch.o" &&
    "$arch-w64-mingw32-gcc" -s -Wl,--no-insert-timestamp main.c "base-$arch.o" -o "base-$arch.exe" || { fail "$arch: cannot link the fixture"; continue; }
  for case in "${cases[@]}"; do
    IFS='|' read -r name lines args <<<"$case"
    # shellcheck disable=SC2059
    { cat base.rc; printf "$lines\n"; } > all.rc
    "$arch-w64-mingw32-windres" all.rc -O coff -o "all-$arch.o" &&
      "$arch-w64-mingw32-gcc" -s -Wl,--no-insert-timestamp main.c "all-$arch.o" -o "linked-$arch.exe" || { fail "$arch $name: cannot link"; continue; }
    cp "base-$arch.exe" "added-$arch.exe"
    # (in place: OUT is IN)
    # shellcheck disable=SC2086
    "$tool" ADD "added-$arch.exe" "added-$arch.exe" $args 2>err || { fail "$arch $name: $(cat err)"; continue; }
    if ! cmp -s "added-$arch.exe" "linked-$arch.exe"; then
      fail "$arch $name: not what the linker makes"
      "$arch-w64-mingw32-windres" -i "linked-$arch.exe" -O rc > linked.txt
      "$arch-w64-mingw32-windres" -i "added-$arch.exe" -O rc > added.txt
      diff linked.txt added.txt | head -20 >&2
      diff <("$arch-w64-mingw32-objdump" -hp "linked-$arch.exe") <("$arch-w64-mingw32-objdump" -hp "added-$arch.exe") | head -20 >&2
    fi
  done
done

# Inputs it refuses: exit status | message part | arguments after ADD IN OUT
printf 'not a program\n' > text.exe
i686-w64-mingw32-gcc -s main.c -o plain.exe                    # no resources: .tls, .reloc last
i686-w64-mingw32-gcc main.c base-i686.o -o symbols.exe         # not stripped
i686-w64-mingw32-gcc -s -Wl,--disable-reloc-section main.c base-i686.o -o fixed.exe
refused=(
  '1|no MZ header|text.exe|IPRT 1 small.bin'
  '1|does not end with the sections .rsrc and .reloc|plain.exe|IPRT 1 small.bin'
  '1|does not end with the sections .rsrc and .reloc|fixed.exe|IPRT 1 small.bin'
  '1|symbol table|symbols.exe|IPRT 1 small.bin'
  '1|has a resource 10 ZED already|base-i686.exe|IPRT 1 small.bin 10 ZED small.bin'
  '1|has a resource IPRT 1 already|base-i686.exe|IPRT 1 small.bin IPRT 1 odd.bin'
  '1|cannot read missing.bin|base-i686.exe|IPRT 1 missing.bin'
  '1|cannot read missing.exe|missing.exe|IPRT 1 small.bin'
  '2|1 to 65535|base-i686.exe|IPRT 0 small.bin'
  '2|1 to 65535|base-i686.exe|IPRT 65536 small.bin'
  '2|not a resource number or name|base-i686.exe|IP-RT 1 small.bin'
  '2|usage|base-i686.exe|IPRT 1'
)
for case in "${refused[@]}"; do
  IFS='|' read -r want message in args <<<"$case"
  rm -f out.exe
  # shellcheck disable=SC2086
  "$tool" ADD "$in" out.exe $args 2>err
  status=$?
  [ "$status" -eq "$want" ] || fail "ADD $in $args: exit $status, expected $want"
  grep -qF -- "$message" err || fail "ADD $in $args: no message with '$message': $(cat err)"
  [ ! -e out.exe ] && [ ! -e out.exe.partial ] || fail "ADD $in $args: left an output"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "pe-resources: all cases passed"
