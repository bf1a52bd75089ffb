# Sourced by the end-to-end test scripts: a failure counter and Wine's path
# conversions.
#   fail TEXT       prints "FAIL: TEXT" and counts it in $failures
#   winpath PATH    the Windows form of a Unix path
#   unixpath PATH   the Unix form of a Windows path
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unixpath() { winepath -u "$1" 2>/dev/null | tr -d '\r'; }
