#!/usr/bin/env bash
# bench/install/run.sh [--runs N] [--quick] [--payload small|large|both] [--new-list] [--keep]
#
# Builds, installs and removes two payloads of real files under Wine, in one
# run, with this project (build-installer; setup.exe /S /D= as a deployment
# starts it; the registered silent uninstall), with NSIS (makensis,
# SetCompressor lzma, silent install and the registered silent uninstall)
# and with a plain Win32 copy program as the floor. Prints a markdown table of
# medians and the ratios against NSIS. Not part of scripts/test: the full
# run takes about ten minutes.
#   --runs N    medians of N runs of every step (default 3)
#   --quick     one run of every step (a first look; no medians)
#   --payload   only the small-file or only the large-file payload
#   --new-list  choose the payload files afresh and rewrite the lists
#   --keep      keep the work folder build/bench-install (logs, outputs)
#   --build-flags "FLAGS"  build-installer's options for this project's
#               installer (e.g. --solid)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$root/build/bench-install
runs=3
payloads="small large"
new_list=
keep=
build_flags=
usage() { sed -n '2,18s/^# \{0,1\}//p' "$0" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] && [ "$2" -ge 1 ] 2>/dev/null || usage; runs=$2; shift ;;
    --quick) runs=1 ;;
    --payload)
      [ $# -ge 2 ] || usage
      case "$2" in small|large) payloads=$2 ;; both) payloads="small large" ;; *) usage ;; esac
      shift ;;
    --new-list) new_list=1 ;;
    --keep) keep=1 ;;
    --build-flags) [ $# -ge 2 ] || usage; build_flags=$2; shift ;;
    *) usage ;;
  esac
  shift
done
say() { echo "bench: $*" >&2; }
die() { echo "bench: $*" >&2; exit 1; }

# --- What the run needs -----------------------------------------------------

# NSIS comes from Debian's nsis package, which scripts/setup installs on
# request.
if ! command -v makensis >/dev/null; then
  "$root/scripts/setup" --bench || die "makensis is missing: run scripts/setup --bench as root"
fi
command -v makensis >/dev/null || die "makensis is missing: run scripts/setup --bench as root"

rm -rf "$work"
mkdir -p "$work/tools" "$work/out" "$work/logs"

# The trees are brought up to date first, so the run measures the sources
# as they are (a few seconds when nothing changed).
say "building the project (scripts/build-all)"
ZET_JOBS=${ZET_JOBS:-8} "$root/scripts/build-all" > "$work/logs/build-all.log" 2>&1 ||
  die "scripts/build-all failed (see $work/logs/build-all.log)"
if grep -q '^ZET_SANITIZE:BOOL=ON' "$root/build/native/CMakeCache.txt" 2>/dev/null; then
  say "note: build/native is a sanitizer build; build-installer's times include its slower zetpack"
  sanitized_zetpack=1
fi

# build-installer keeps its relink trees configured in build/relink, once
# per build tree like the trees themselves: a first build of the demo
# product configures them, untimed.
ZET_QUIET=1 "$root/scripts/build-installer" "$root/build/win32/demo-product" "$work/out/warm-up" \
  > "$work/logs/build-warm-up.log" 2>&1 || die "build-installer failed (see $work/logs/build-warm-up.log)"
rm -rf "$work/out/warm-up"

for tool in stopwatch copytree; do
  i686-w64-mingw32-gcc -std=c11 -O2 -Wall -Wextra -municode -static -s -I"$root" \
    "$here/$tool.c" -o "$work/tools/$tool.exe"
done

# --- The payloads -----------------------------------------------------------

# Windows takes names case-blind and refuses some characters and device
# names; a pack drops the leading dots of names. Such paths are left out,
# and so are paths that would come near the path limit once installed.
windows_safe() {
  LC_ALL=C awk -F'\t' '
    {
      path = $1; lower = tolower(path)
      if (path ~ /[^A-Za-z0-9._+\/-]/ || path ~ /\/\./ || length(path) > 150) next
      n = split(lower, part, "/"); bad = 0
      for (i = 1; i <= n; i++)
        if (part[i] ~ /^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\.|$)/ || part[i] ~ /\.$/) bad = 1
      if (bad || seen[lower]++) next
      print
    }'
}
# Regular, non-empty files of DIR named PATTERN, sorted by path, each under
# MAX_EACH bytes, taken in order while at most COUNT files and MAX_TOTAL
# bytes in all.
choose() {  # choose DIR PATTERN COUNT MAX_EACH MAX_TOTAL
  find "$1" -type f -name "$2" -size +0 -size -"$4"c -printf '%p\t%s\n' 2>/dev/null |
    LC_ALL=C sort | windows_safe | awk -F'\t' -v n="$3" -v max="$5" \
      'count < n && total + $2 <= max { print $1; count++; total += $2 }'
}
record() {  # record LIST: reads paths, writes "sha256 TAB size TAB path" lines
  while IFS= read -r path; do
    printf '%s\t%s\t%s\n' "$(sha256sum < "$path" | cut -d' ' -f1)" "$(stat -c %s "$path")" "$path"
  done > "$1.new"
  mv "$1.new" "$1"
}
# The small-file payload: shared libraries and package documentation.
# The large-file payload: the three compilers of GCC 12 for this machine's
# own target (C, C++ and the link-time optimiser), which the project's own
# g++ brings with it.
if [ -n "$new_list" ] || [ ! -f "$here/small.list" ]; then
  say "choosing the small-file payload"
  { choose /usr/lib/x86_64-linux-gnu '*.so*' 700 1000000 38000000
    choose /usr/share/doc '*' 2300 262144 20000000; } | record "$here/small.list"
fi
if [ -n "$new_list" ] || [ ! -f "$here/large.list" ]; then
  say "choosing the large-file payload"
  printf '%s\n' /usr/lib/gcc/x86_64-linux-gnu/12/{cc1,cc1plus,lto1} | record "$here/large.list"
fi

# Copies a list's files into $work/payload-NAME under their paths (without
# the leading slash), checks their sums and writes NAME.sums (sha256sum's
# format) for the checks after each install. Files missing or changed on
# this machine are left out and counted.
declare -A files bytes missing
materialise() {
  local name=$1 dir=$work/payload-$1 list=$here/$1.list
  mkdir -p "$dir"
  cut -f3 "$list" | while IFS= read -r path; do
    if [ -f "$path" ]; then printf '%s\0' "$path"; fi
  done | xargs -0 -r cp --parents -t "$dir"
  awk -F'\t' '{ printf "%s  %s\n", $1, substr($3, 2) }' "$list" > "$work/$name.all-sums"
  (cd "$dir" && sha256sum -c "$work/$name.all-sums" 2>/dev/null || true) |
    sed -n 's/: OK$//p' > "$work/$name.present"
  # What is missing or changed is taken out of the payload and its sums.
  awk 'NR == FNR { ok[$0] = 1; next } ok[substr($0, 67)]' "$work/$name.present" "$work/$name.all-sums" \
    > "$work/$name.sums"
  awk 'NR == FNR { ok[$0] = 1; next } !ok[substr($0, 67)] { print substr($0, 67) }' \
    "$work/$name.present" "$work/$name.all-sums" | while IFS= read -r rel; do rm -f "$dir/$rel"; done
  find "$dir" -mindepth 1 -type d -empty -delete
  files[$name]=$(wc -l < "$work/$name.sums")
  bytes[$name]=$(awk 'NR == FNR { ok["/" $0] = 1; next } ok[$3] { t += $2 } END { print t + 0 }' \
    "$work/$name.present" "$list")
  missing[$name]=$(( $(wc -l < "$list") - files[$name] ))
  [ "${missing[$name]}" -eq 0 ] ||
    say "note: ${missing[$name]} of the files in $name.list are missing or changed on this machine; the $name payload is measured without them"
  [ "${files[$name]}" -gt 0 ] || die "no file of $name.list is on this machine (choose new ones with --new-list)"
}

# --- Measuring --------------------------------------------------------------

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
declare -A figure   # "payload tool step" -> the run's values, blank-separated
add() { figure["$1 $2 $3"]="${figure["$1 $2 $3"]:-} $4"; }
winpath() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }

guid='{5EB1A7C3-0F42-4D8B-9E61-3A2D7C9B1E05}'
nsis_key='ZetInstallBenchNsis'
uninstall_root='Software\Microsoft\Windows\CurrentVersion\Uninstall'

# What a tool may leave: files and folders of drive C:, and the entries of
# the installed-programs lists (both registry views, machine and user).
snapshot() {  # snapshot FILE
  (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort) > "$1"
  local hive view
  for hive in HKLM HKCU; do
    for view in 32 64; do
      wine reg query "$hive\\$uninstall_root" /s "/reg:$view" 2>/dev/null | tr -d '\r' |
        grep '^HKEY' | sed "s/^/k $view /" >> "$1" || true
    done
  done
  LC_ALL=C sort -o "$1" "$1"
}
# Entries in AFTER that BEFORE did not have: "FILES FOLDERS KEYS".
left_behind() {  # left_behind BEFORE AFTER LOG
  LC_ALL=C comm -13 "$1" "$2" > "$3"
  printf '%s %s %s\n' "$(grep -c '^f ' "$3")" "$(grep -c '^d ' "$3")" "$(grep -c '^k ' "$3")"
}

# Runs a Windows program under the stopwatch; prints its line,
# "SECONDS EXIT BOXES PROCESSES".
# An install may take minutes on a loaded machine; an uninstall that waits
# longer than its limit has most likely shown a box nobody answers.
timed() {  # timed LOG LIMIT_SECONDS [--answer TITLE] PROGRAM [ARGS...]
  local log=$1 limit=$2
  shift 2
  wine "$work/tools/stopwatch.exe" --limit "$limit" "$@" </dev/null >"$log" 2>&1 || true
  tr -d '\r' < "$log" | tail -n 1
}

# Checks an installed tree against the payload's sums.
check_installed() {  # check_installed DIR NAME TOOL
  if ! (cd "$1" && sha256sum --quiet --strict -c "$work/$2.sums") > "$work/logs/check-$3-$2.log" 2>&1; then
    die "$3 did not install the $2 payload correctly (see $work/logs/check-$3-$2.log)"
  fi
}

ours_product() {  # the product folder that build-installer packs
  local name=$1 dir=$work/product-$1
  mkdir -p "$dir"
  cp -al "$work/payload-$name" "$dir/3"
  cat > "$dir/install.properties" <<EOF
# The install benchmark's product: its payload in folder 3.
productGUID = $guid
productName = ZetBench
productDisplayName = Zet Bench
companyDisplayName = Zet Software
displayVersion = 1.0
mainExe = bench.exe
uninstallExe = uninstall.exe
EOF
}

nsis_script() {  # a plain script: copy the folder, register, write an uninstaller
  local name=$1 variant=${2:-nsis} compressor=${3:-lzma}
  cat > "$work/$variant-$name.nsi" <<EOF
Unicode true
SetCompressor $compressor
RequestExecutionLevel admin
Name "Zet Bench"
OutFile "$work/out/$variant-$name/setup.exe"
InstallDir "C:\\bench\\nsis\\$name"

Section
  SetOutPath "\$INSTDIR"
  File /r "$work/payload-$name/*"
  WriteUninstaller "\$INSTDIR\\uninstall.exe"
  WriteRegStr HKLM "$uninstall_root\\$nsis_key" "DisplayName" "Zet Bench"
  WriteRegStr HKLM "$uninstall_root\\$nsis_key" "UninstallString" '"\$INSTDIR\\uninstall.exe"'
  WriteRegStr HKLM "$uninstall_root\\$nsis_key" "QuietUninstallString" '"\$INSTDIR\\uninstall.exe" /S'
SectionEnd

Section "Uninstall"
  RMDir /r "\$INSTDIR"
  DeleteRegKey HKLM "$uninstall_root\\$nsis_key"
SectionEnd
EOF
}

build_ours() {  # build_ours NAME RUN
  rm -rf "$work/out/ours-$1"
  local t0 t1
  t0=$(now)
  # shellcheck disable=SC2086 # (the flags are words)
  ZET_QUIET=1 "$root/scripts/build-installer" $build_flags "$work/product-$1" "$work/out/ours-$1" \
    > "$work/logs/build-ours-$1-$2.log" 2>&1 || die "build-installer failed (see $work/logs/build-ours-$1-$2.log)"
  t1=$(now)
  add "$1" ours build "$(elapsed "$t0" "$t1")"
}

build_nsis() {  # build_nsis NAME RUN [VARIANT]
  local variant=${3:-nsis}
  rm -rf "$work/out/$variant-$1"
  mkdir -p "$work/out/$variant-$1"
  local t0 t1
  t0=$(now)
  makensis -V2 "$work/$variant-$1.nsi" > "$work/logs/build-$variant-$1-$2.log" 2>&1 ||
    die "makensis failed (see $work/logs/build-$variant-$1-$2.log)"
  t1=$(now)
  add "$1" "$variant" build "$(elapsed "$t0" "$t1")"
}

# One install and one removal by TOOL, timed, checked, and what is left.
install_and_remove() {  # install_and_remove NAME TOOL RUN
  local name=$1 tool=$2 run=$3
  local target_win="C:\\bench\\$tool\\$name"
  local target=$WINEPREFIX/drive_c/bench/$tool/$name
  local tag=$tool-$name-$run
  mkdir -p "$(dirname "$target")"
  snapshot "$work/logs/before-$tag"
  local result
  case "$tool" in
    ours)
      # As a deployment starts it: setup.exe unpacks its files, runs the
      # front end silently, which starts installer.exe over the setup pipe;
      # timed until setup.exe has ended. No shortcut, as NSIS's script makes
      # none.
      result=$(timed "$work/logs/install-$tag.log" 600 "$(winpath "$work/out/ours-$name/setup.exe")" \
        /S /NODESKTOP "/D=$target_win") ;;
    nsis)
      result=$(timed "$work/logs/install-$tag.log" 600 "$(winpath "$work/out/nsis-$name/setup.exe")" \
        /S "/D=$target_win") ;;
    copy)
      result=$(timed "$work/logs/install-$tag.log" 600 "$(winpath "$work/tools/copytree.exe")" \
        copy "\"$(winpath "$work/payload-$name")\"" "\"$target_win\"") ;;
  esac
  local seconds code boxes processes process_seconds
  read -r seconds code boxes processes process_seconds <<< "$result"
  [ "${code:-x}" = 0 ] || die "$tool's install of $name failed: $(cat "$work/logs/install-$tag.log")"
  add "$name" "$tool" install "$seconds"
  add "$name" "$tool" install-processes "$processes"
  check_installed "$target" "$name" "$tool"

  # The silent uninstalls run as a deployment tool runs them: the registered
  # QuietUninstallString as it stands.
  case "$tool" in
    ours)
      wine reg query "HKLM\\$uninstall_root\\$guid" /v QuietUninstallString /reg:32 >/dev/null 2>&1 ||
        die "our install of $name registered no QuietUninstallString"
      result=$(timed "$work/logs/uninstall-$tag.log" 180 --run-value "HKLM\\$uninstall_root\\$guid" QuietUninstallString) ;;
    nsis)
      result=$(timed "$work/logs/uninstall-$tag.log" 180 --run-value "HKLM\\$uninstall_root\\$nsis_key" QuietUninstallString) ;;
    copy)
      result=$(timed "$work/logs/uninstall-$tag.log" 180 "$(winpath "$work/tools/copytree.exe")" \
        remove "\"$target_win\"") ;;
  esac
  read -r seconds code boxes processes process_seconds <<< "$result"
  [ "${code:-x}" = 0 ] || die "$tool's uninstall of $name failed: $(cat "$work/logs/uninstall-$tag.log")"
  add "$name" "$tool" uninstall "$seconds"
  add "$name" "$tool" uninstall-exit "$process_seconds"
  add "$name" "$tool" uninstall-processes "$processes"
  snapshot "$work/logs/after-$tag"
  local left
  left=$(left_behind "$work/logs/before-$tag" "$work/logs/after-$tag" "$work/logs/left-$tag")
  add "$name" "$tool" left "$left"
  # Whatever was left must not count against the next tool or run.
  rm -rf "$target"
  local type rest
  while read -r type rest; do
    case "$type" in
      f|d) rm -rf "$WINEPREFIX/drive_c/${rest#./}" ;;
      k) wine reg delete "${rest#* }" /f "/reg:${rest%% *}" >/dev/null 2>&1 || true ;;
    esac
  done < "$work/logs/left-$tag"
}

# --- The run ----------------------------------------------------------------

for name in $payloads; do
  say "copying the $name payload from this machine"
  materialise "$name"
  ours_product "$name"
  nsis_script "$name"
  # The same script with one solid stream, built (for its size) only.
  nsis_script "$name" nsis-solid "/SOLID lzma"
done

. "$root/scripts/wine-env.sh"
cleanup() {
  wine_env_stop
  [ -n "$keep" ] || rm -rf "$work"
}
trap cleanup EXIT
say "starting a fresh Wine prefix"
wine_env_start "$work/wine"
# Xvfb runs no window manager. When Wine's X11 driver hides a window that
# it lets a window manager manage, it waits for the manager to confirm,
# until its time-out: about 2 s for our uninstaller's question box. With
# unmanaged windows that wait is gone; a Windows desktop has none of it.
# This prefix only: the tests' prefix stays as it is.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
  die "could not set Wine's X11 driver to unmanaged windows"
# On Windows the RPC service always runs; Wine starts it for the first
# program that uses COM, which would charge its start to whoever comes first.
wine net start RpcSs >/dev/null 2>&1 || true

for name in $payloads; do
  for run in $(seq "$runs"); do
    say "$name payload, run $run of $runs: building"
    build_ours "$name" "$run"
    build_nsis "$name" "$run"
    # Its output is the same in every run: built once.
    [ "$run" != 1 ] || build_nsis "$name" "$run" nsis-solid
    for tool in ours nsis copy; do
      say "$name payload, run $run of $runs: $tool installs and removes"
      install_and_remove "$name" "$tool" "$run"
    done
  done
done

# --- The table --------------------------------------------------------------

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
s() { printf '%.2f s' "$(median ${figure["$1"]})"; }
ratio() { awk -v a="$(median ${figure["$1"]})" -v b="$(median ${figure["$2"]})" 'BEGIN { printf "%.2f", a / b }'; }
# The run's leftovers as "F files, D folders, K keys" (the same in every run,
# or each run's figures when they differ).
left() {
  local values
  values=$(printf '%s\n' ${figure["$1"]} | paste -d' ' - - - | sort -u)
  if [ "$(printf '%s\n' "$values" | wc -l)" -eq 1 ]; then
    printf '%s' "$values" | awk '{ printf "%d / %d / %d", $1, $2, $3 }'
  else
    printf '%s' "$values" | awk '{ printf "%s%d / %d / %d", NR > 1 ? "; " : "", $1, $2, $3 }'
  fi
}
size_of() { find "$1" -type f -printf '%s\n' | awk '{ t += $1 } END { print t }'; }
declare -A goal=(
  ["small build"]="≤ 0.15" ["small install"]="≤ 0.75" ["small uninstall"]="≤ 0.75; ≤ 1.5 × plain"
  ["large build"]="≤ 0.5" ["large install"]="≤ 0.5" ["large uninstall"]="≤ 1.0"
)
# Ours against the plain copy's time of the same step.
to_plain() { ratio "$1 ours $2" "$1 copy ${3:-$2}"; }

echo
echo "Medians of $runs run(s) on $(date -u +%Y-%m-%d), $(nproc) cores, $(wine --version), NSIS $(makensis -VERSION)."
[ -z "${sanitized_zetpack:-}" ] || echo "(build-installer ran the sanitizer build of zetpack in build/native.)"
echo
echo "| payload | step | this project | NSIS | ratio | plain copy | ours ÷ plain | goal |"
echo "|---|---|---:|---:|---:|---:|---:|---|"
for name in $payloads; do
  label=$(awk -v n="${files[$name]}" -v b="${bytes[$name]}" \
    'BEGIN { printf "%s files (%.1f MiB)", n, b / 1048576 }')
  [ "${missing[$name]}" -eq 0 ] || label="$label, without ${missing[$name]} of the listed files"
  echo "| $label | build the installer | $(s "$name ours build") | $(s "$name nsis build") | $(ratio "$name ours build" "$name nsis build") | — | | ${goal["$name build"]} |"
  # What is shipped: setup.exe when build-installer makes one (it carries
  # the other files), else the whole output folder.
  if [ -f "$work/out/ours-$name/setup.exe" ]; then
    ours_size=$(size_of "$work/out/ours-$name/setup.exe")
  else
    ours_size=$(size_of "$work/out/ours-$name")
  fi
  nsis_size=$(size_of "$work/out/nsis-$name")
  echo "| | output size | $(mib "$ours_size") MiB | $(mib "$nsis_size") MiB | $(awk -v a="$ours_size" -v b="$nsis_size" 'BEGIN { printf "%.2f", a / b }') | $(mib "${bytes[$name]}") MiB | | |"
  solid_size=$(size_of "$work/out/nsis-solid-$name")
  echo "| | output size against NSIS /SOLID (built in $(s "$name nsis-solid build")) | $(mib "$ours_size") MiB | $(mib "$solid_size") MiB | $(awk -v a="$ours_size" -v b="$solid_size" 'BEGIN { printf "%.2f", a / b }') | | | |"
  echo "| | install${build_flags:+ ($build_flags)}, silent, until setup.exe has ended | $(s "$name ours install") | $(s "$name nsis install") | $(ratio "$name ours install" "$name nsis install") | $(s "$name copy install") | $(to_plain "$name" install) | ${goal["$name install"]} |"
  # A deployment tool waits for the process it started; NSIS's returns
  # while its copy in %TEMP% still removes, so the removal is compared on
  # the time until every process of it has ended.
  echo "| | uninstall: its process ended | $(s "$name ours uninstall-exit") | $(s "$name nsis uninstall-exit") | $(ratio "$name ours uninstall-exit" "$name nsis uninstall-exit") | $(s "$name copy uninstall-exit") | $(to_plain "$name" uninstall-exit) | |"
  echo "| | uninstall: all its processes ended | $(s "$name ours uninstall") | $(s "$name nsis uninstall") | $(ratio "$name ours uninstall" "$name nsis uninstall") | $(s "$name copy uninstall") | $(to_plain "$name" uninstall) | ${goal["$name uninstall"]} |"
  echo "| | left behind (files / folders / keys) | $(left "$name ours left") | $(left "$name nsis left") | | $(left "$name copy left") | | nothing |"
done
echo
echo "Every run's figures (seconds; leftovers as files, folders, keys; processes"
echo "timed in each install and uninstall, the first one included):"
for key in $(printf '%s\n' "${!figure[@]}" | tr ' ' '_' | sort); do
  echo "  ${key//_/ }:${figure["${key//_/ }"]}"
done
if [ -n "$keep" ]; then
  echo
  echo "Outputs, logs and the lists of what was left behind (logs/left-*): $work"
fi
