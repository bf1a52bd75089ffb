# Sourced by the end-to-end test scripts: a failure counter, Wine's path
# conversions and the reading of the drivers' output lines.
#   fail TEXT       prints "FAIL: TEXT" and counts it in $failures
#   winpath PATH    the Windows form of a Unix path
#   unixpath PATH   the Unix form of a Windows path
#   winexpand TEXT  TEXT with Windows' %VARIABLES% expanded, as a program
#                   in the prefix sees them (%TEMP% -> C:\users\...\Temp)
#   line KEY FILE   what follows "KEY " on FILE's first line that starts so
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
winexpand() { wine cmd /c echo "$1" 2>/dev/null | tr -d '\r'; }
line() { sed -n "s/^$1 //p" "$2" | head -n 1; }
