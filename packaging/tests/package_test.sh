#!/usr/bin/env bash
# package_test.sh VERSION_READER_EXE BUILD_INSTALLER PRODUCT_DIR WORK_DIR UNPACK_SETUP_EXE
#
# What build-installer ships, checked from the outside (inside the Wine
# environment of scripts/wine-env.sh; no display needed):
#   1. the same product built twice, in folders of different names, a
#      second apart, once on a terminal and once not: every output file is
#      byte for byte the same, and none holds a path of the build machine;
#      progress lines only on the terminal;
#   2. every program's version resource, read back as Windows reads it, for
#      the demo product and for a variant with other names and versions
#      (and setup.exe under another name); setup.exe's icon is the
#      product's (with its images as PNG) and its manifest asks for no
#      elevation;
#   3. --sign with a throw-away self-signed certificate: every program
#      verifies with osslsigncode, setup.exe carries the signed programs
#      (unpacked by UNPACK_SETUP_EXE as setup.exe unpacks them), and a
#      damaged setup.exe does not unpack them;
#      without --sign nothing is signed.
set -uo pipefail
reader=$1
build_installer=$2
product=$3
work=$4
unpack_setup=$5

. "$(dirname "$0")/../../tests/support/e2e.sh"
programs=(setup.exe frontend.exe installer.exe uninstall.exe 64bitrunning.exe)
outputs=("${programs[@]}" install.properties)

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

echo "== 1. reproducible (at ${SECONDS}s)"
"$build_installer" "$product" "$work/a" > "$work/piped.log" 2>&1 || { cat "$work/piped.log"; fail "build a"; }
sleep 1
script -qec "'$build_installer' '$product' '$work/second build'" /dev/null 2>&1 | tr -d '\r' > "$work/terminal.log" ||
  { cat "$work/terminal.log"; fail "build b"; }
sed 's/^/    terminal: /' "$work/terminal.log"
for name in "${outputs[@]}"; do
  cmp -s "$work/a/$name" "$work/second build/$name" || fail "$name differs between the two builds"
done
[ "$(ls "$work/a" | sort)" = "$(printf '%s\n' "${outputs[@]}" | sort)" ] || fail "outputs: $(ls "$work/a" | tr '\n' ' ')"
source_root=$(cd "$(dirname "$build_installer")/.." && pwd)
for name in "${programs[@]}"; do
  for path in "$source_root" "$work" "${TMPDIR:-/tmp}/tmp."; do
    grep -aqF "$path" "$work/a/$name" && fail "$name holds the path $path"
  done
done
grep -q '^  pack 3: [0-9]* files, [0-9]* bytes -> [0-9]* bytes, [0-9.]* s$' "$work/terminal.log" ||
  fail "no progress line for pack 3 on the terminal"
grep -q '^  linked setup.exe ([0-9]* bytes) carrying 5 files' "$work/terminal.log" ||
  fail "no progress line for setup.exe on the terminal"
grep -Eq '^  (pack [0-9]|linked)' "$work/piped.log" && fail "progress lines without a terminal: $(cat "$work/piped.log")"

echo "== 2. version resources (at ${SECONDS}s)"
# A variant of the product: another name (not ASCII), versions, no company.
variant="$work/variant product"
cp -r "$product" "$variant"
sed -i -e 's/^productDisplayName.*/productDisplayName = Grüße Demo/' -e 's/^displayVersion.*/displayVersion = 2.5.1 beta/' \
  -e 's/^versionMajor.*/versionMajor = 2/' -e 's/^versionMinor.*/versionMinor = 5/' -e '/^companyDisplayName/d' \
  "$variant/install.properties"
convert -size 32x32 xc:'#c03020' "$variant/icon.ico" || fail "making an icon"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zet Test Signer" -keyout "$work/key.pem" \
  -out "$work/cert.pem" >/dev/null 2>&1 || fail "making the certificate"
printf 'throw-away secret\n' > "$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout "file:$work/password" \
  -out "$work/signer.pfx" >/dev/null 2>&1 || fail "making the .pfx"
ZET_QUIET=1 "$build_installer" --sign "$work/signer.pfx" --password-file "$work/password" \
  --setup-name "Grüße Setup.exe" "$variant" "$work/signed" > "$work/signed.log" 2>&1 || { cat "$work/signed.log"; fail "the signed build"; }

read_versions() {  # read_versions DIR NAME...: the reader's lines for these programs
  local dir=$1 files=() name
  shift
  for name in "$@"; do files+=("$(winepath -w "$dir/$name" 2>/dev/null | tr -d '\r')"); done
  wine "$reader" "${files[@]}" 2>/dev/null | tr -d '\r'
}
# expect_versions DIR SETUP_NAME DISPLAY_NAME COMPANY PRODUCT_VERSION FILE_VERSION FIXED_FILE FIXED_PRODUCT
expect_versions() {
  local dir=$1 setup=$2 display=$3 company=$4 product_version=$5 file_version=$6 fixed_file=$7 fixed_product=$8
  local names=("$setup" "${programs[@]:1}") seen expected=() name description
  seen=$(read_versions "$dir" "${names[@]}")
  for name in "${names[@]}"; do
    case "$name" in
      "$setup"|frontend.exe) description="$display Setup" ;;
      installer.exe) description="$display Installer" ;;
      uninstall.exe) description="$display Uninstaller" ;;
      64bitrunning.exe) description="$display Setup Helper" ;;
    esac
    expected+=("$name fixed.FileVersion=$fixed_file" "$name fixed.ProductVersion=$fixed_product"
               "$name fixed.FileType=1" "$name fixed.FileOS=0x40004")
    [ -z "$company" ] || expected+=("$name CompanyName=$company")
    expected+=("$name FileDescription=$description" "$name FileVersion=$file_version"
               "$name InternalName=$name" "$name OriginalFilename=$name" "$name ProductName=$display"
               "$name ProductVersion=$product_version")
  done
  if [ "$seen" != "$(printf '%s\n' "${expected[@]}")" ]; then
    fail "version resources in $dir:"
    diff <(printf '%s\n' "${expected[@]}") <(printf '%s\n' "$seen") | sed 's/^/    /'
  fi
}
expect_versions "$work/a" setup.exe "Zet Demo" "Zet Software" 1.0.0 1.0 1.0.0.0 1.0.0.0
expect_versions "$work/signed" "Grüße Setup.exe" "Grüße Demo" "" "2.5.1 beta" 2.5 2.5.0.0 2.5.1.0

# contains BIG SMALL [OFFSET LENGTH]: BIG holds the bytes of SMALL (or of
# the part of SMALL at OFFSET of LENGTH bytes) somewhere, byte for byte.
contains() {
  perl -e 'local $/; open my $a, "<:raw", $ARGV[0] or exit 2; open my $b, "<:raw", $ARGV[1] or exit 2;
           my ($big, $small) = (<$a>, <$b>);
           $small = substr($small, $ARGV[2], $ARGV[3]) if @ARGV > 2;
           exit(length($small) && index($big, $small) >= 0 ? 0 : 1)' "$@"
}
# The first image of an icon file: its size and offset from the first
# directory entry.
icon_image() { perl -e 'local $/; open my $f, "<:raw", $ARGV[0] or exit 2; my $d = <$f>;
                        my ($size, $offset) = unpack("V V", substr($d, 14, 8)); print "$offset $size"' "$1"; }
# setup.exe carries the icon with its images as PNG (icon-png).
icon_png=$(dirname "$build_installer")/../build/native/bin/icon-png
"$icon_png" "$(dirname "$build_installer")/../frontend/res/default.ico" "$work/default-png.ico" || fail "icon-png"
"$icon_png" "$variant/icon.ico" "$work/variant-png.ico" || fail "icon-png"
for case in "$work/a/setup.exe:$work/default-png.ico" \
            "$work/signed/Grüße Setup.exe:$work/variant-png.ico" "$work/signed/frontend.exe:$variant/icon.ico"; do
  program=${case%%:*} icon=${case#*:}
  # shellcheck disable=SC2046
  contains "$program" "$icon" $(icon_image "$icon") || fail "$(basename "$program") does not show $icon"
done
for program in "$work/a/setup.exe" "$work/signed/Grüße Setup.exe"; do
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$program" || fail "$(basename "$program") is not asInvoker"
done

echo "== 3. signatures (at ${SECONDS}s)"
[ ! -e "$work/signed/setup.exe" ] || fail "setup.exe was not named as --setup-name says"
signed_setup="$work/signed/Grüße Setup.exe"
for name in "${programs[@]}"; do
  signed="$work/signed/$name"
  [ "$name" != setup.exe ] || signed=$signed_setup
  if osslsigncode verify -CAfile "$work/cert.pem" -in "$signed" > "$work/verify.log" 2>&1; then
    echo "    $name: $(grep -m1 'Signature verification' "$work/verify.log")"
  else
    fail "$name: signature does not verify"
    sed 's/^/    /' "$work/verify.log" | tail -n 5
  fi
  osslsigncode verify -in "$work/a/$name" >/dev/null 2>&1 && fail "$name is signed without --sign"
done
# setup.exe carries the programs as signed, byte for byte.
mkdir -p "$work/unpacked"
wine "$unpack_setup" "$(winpath "$signed_setup")" "$(winpath "$work/unpacked")" >/dev/null 2>&1 ||
  fail "setup.exe's files do not unpack"
for name in frontend.exe installer.exe uninstall.exe 64bitrunning.exe install.properties; do
  cmp -s "$work/unpacked/$name" "$work/signed/$name" || fail "setup.exe does not carry the signed $name"
done
# A setup.exe damaged in its compressed files (a byte two thirds in, inside
# their stream) does not unpack them.
cp "$work/a/setup.exe" "$work/damaged.exe"
perl -e 'open my $f, "+<:raw", $ARGV[0] or exit 2; my $at = int((-s $f) * 2 / 3);
         seek $f, $at, 0; read $f, my $b, 1; seek $f, $at, 0; print $f chr(ord($b) ^ 0x55)' "$work/damaged.exe"
mkdir -p "$work/damaged"
wine "$unpack_setup" "$(winpath "$work/damaged.exe")" "$(winpath "$work/damaged")" >/dev/null 2>&1 &&
  fail "a damaged setup.exe unpacked its files"

[ $failures -eq 0 ] && echo "packaging e2e: all passed" || echo "packaging e2e: $failures failure(s)"
[ $failures -eq 0 ]
