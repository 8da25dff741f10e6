#!/usr/bin/env bash
# Every sdtool command that reads an input file answers a directory or a
# missing file with one message on stderr and a non-zero exit, without a
# crash and without leaving an output file behind.
set -u
sdtool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/dir"
failures=0
check() {
  local expected=$1; shift
  "$sdtool" "$@" >"$scratch/out" 2>"$scratch/err"
  local code=$?
  if [ "$code" -ne "$expected" ] || ! grep -q "cannot read" "$scratch/err" || ls "$scratch" | grep -q "^result" ||
     ls "$scratch" | grep -q '\.part'; then
    echo "FAIL: sdtool $* -> exit $code: $(head -c 200 "$scratch/err")"
    failures=$((failures + 1))
  fi
  rm -f "$scratch"/result*
}
for input in "$scratch/dir" "$scratch/missing"; do
  check 2 disasm "$input"
  check 2 convert "$input" --out "$scratch/result"
  check 2 render --from "$input" -o "$scratch/result.wav"
  check 2 render --script "$input" -o "$scratch/result.wav"
  check 2 mkmusic "$input" -o "$scratch/result"
  check 2 trace --load "0x100=$input" --steps 1 --dump-space "$scratch/result"
  check 2 asm "$input" -o "$scratch/result"
done
[ "$failures" -eq 0 ] && echo "all inputs refused cleanly"
exit "$failures"
