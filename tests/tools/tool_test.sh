# What the sdtool shell tests share; sourced with SDTOOL as $1. Runs the
# test in a scratch directory removed at the end; fail counts a failure,
# finish reports and exits with the count.
set -u
sdtool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() { [ "$failures" -eq 0 ] && echo "$1"; exit "$failures"; }
