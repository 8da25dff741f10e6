#!/usr/bin/env bash
# sdtool analyze from the outside: refusals, and the report of a short run.
set -eu
sdtool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for bad in '' '--song' '--song x' '--song 1 --seconds 0' '--song 1 --beat -1' '--song 1 --frobnicate'; do
  code=0
  # shellcheck disable=SC2086
  "$sdtool" analyze $bad > "$scratch/out" 2> "$scratch/err" || code=$?
  if [ "$code" -ne 2 ] || [ ! -s "$scratch/err" ]; then
    echo "FAIL: 'analyze $bad' exits $code with '$(cat "$scratch/err")'"
    exit 1
  fi
done
"$sdtool" analyze --song 1 --seconds 3 > "$scratch/out"
grep -q '^first note at 0\.0[0-9]* s; no repeat' "$scratch/out"
grep -q '^  voice 0 ' "$scratch/out"
grep -q '^held clashes .*: none' "$scratch/out"
# Piece 1 begins on B3, as piece1.sds writes it.
grep -q '^ *0\.0[0-9]* s  B3 ' "$scratch/out"
echo "analyze refuses bad options and reports piece 1"
