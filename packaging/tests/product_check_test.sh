#!/usr/bin/env bash
# product-check as the scripts use it: --get reads a key the way the
# programs' parser does (the cases where a line-matching shell reader would
# differ), and the check names what makes a product unusable.
#   product_check_test.sh PATH_TO_PRODUCT_CHECK
set -uo pipefail
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/product-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# --get: file text (printf format) | key | exit status | printed value
get_cases=(
  'productName = Zet Demo\n|productName|0|Zet Demo'
  'productName=Zet\n|productName|0|Zet'
  'productName Zet Demo \t \n|productName|0|Zet Demo'
  'productName = Zet\r\nmainExe = demo.exe\r\n|mainExe|0|demo.exe'
  'productName = old\nproductName = new\n|productName|0|new'
  'productNameSuffix = x\nproductName = Zet\n|productName|0|Zet'
  '  # productName = commented\nproductName = Zet # kept\n|productName|0|Zet # kept'
  'mainExe = bin\\tool.exe\n|mainExe|0|bin\tool.exe'
  'productName =\n|productName|0|'
  'productName = Zet\n[more]\nmainExe = demo.exe\n|mainExe|1|'
  'productName = Zet\n|productname|1|'
)
for case in "${get_cases[@]}"; do
  IFS='|' read -r text key want_status want <<<"$case"
  # shellcheck disable=SC2059
  printf "$text" > "$work/install.properties"
  got=$("$tool" --get "$key" "$work/install.properties" 2>"$work/err")
  status=$?
  [ "$status" -eq "$want_status" ] || fail "--get $key of '$text': exit $status, expected $want_status"
  [ "$got" = "$want" ] || fail "--get $key of '$text': '$got', expected '$want'"
  if [ "$want_status" -eq 1 ]; then
    grep -qF "no $key in the root section" "$work/err" || fail "--get $key: no message naming it: $(cat "$work/err")"
  fi
done

# Files that cannot be read, and wrong arguments: exit 2 with a message.
: > "$work/empty.properties"
for args in "--get productName $work/missing.properties" "--get productName $work/empty.properties" \
            "$work/missing.properties" "--get productName" "--get" "--other productName $work/empty.properties"; do
  # shellcheck disable=SC2086
  "$tool" $args >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "product-check $args: exit $status, expected 2"
  [ -s "$work/err" ] || fail "product-check $args: no message"
  [ ! -s "$work/out" ] || fail "product-check $args: printed $(cat "$work/out")"
done

# The check: a usable product prints its settings; each fault is named.
valid='productGUID = {4A1B}\nproductName = Zet\nproductDisplayName = Zet Demo\nmainExe = demo.exe\nuninstallExe = uninstall.exe\n'
printf "$valid" > "$work/install.properties"
"$tool" "$work/install.properties" >"$work/out" 2>"$work/err" || fail "valid product: exit $?: $(cat "$work/err")"
grep -qx 'uninstallExe=uninstall.exe' "$work/out" || fail "valid product: settings not printed: $(cat "$work/out")"
grep -qx 'productDisplayName=Zet Demo' "$work/out" || fail "valid product: display name: $(cat "$work/out")"
# text | message expected on stderr
check_cases=(
  "${valid/uninstallExe = uninstall.exe\\n/}|no uninstallExe in the root section"
  "${valid/mainExe = demo.exe/mainExe =}|no mainExe in the root section"
  "${valid/productGUID = \{4A1B\}/productGUID = a/b}|productGUID must not contain separators"
  "${valid/productGUID = \{4A1B\}/productGUID = $(printf 'g%.0s' $(seq 251))}|productGUID is longer than 250 bytes"
  "[section]\\n$valid|no productGUID in the root section"
)
for case in "${check_cases[@]}"; do
  IFS='|' read -r text message <<<"$case"
  # shellcheck disable=SC2059
  printf "$text" > "$work/install.properties"
  "$tool" "$work/install.properties" >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "check of '$text': exit $status, expected 1"
  grep -qF "$message" "$work/err" || fail "check of '$text': '$message' not in: $(cat "$work/err")"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "product-check: all passed"
