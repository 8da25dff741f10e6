#!/usr/bin/env bash
# Every sdtool command that reads an input file answers a directory, a
# missing file, a FIFO or a device (one that never ends) with one message on
# stderr and exit 2, at once, without a crash and without leaving an output
# file behind. `timeout` only ends a read that wrongly blocks.
set -u
sdtool=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/dir"
mkfifo "$scratch/fifo"
failures=0
check() {
  local expected=$1; shift
  timeout 60 "$sdtool" "$@" >"$scratch/out" 2>"$scratch/err"
  local code=$?
  if [ "$code" -ne "$expected" ] || ! grep -q "cannot read" "$scratch/err" || ls "$scratch" | grep -q "^result" ||
     ls "$scratch" | grep -q '\.part'; then
    echo "FAIL: sdtool $* -> exit $code: $(head -c 200 "$scratch/err")"
    failures=$((failures + 1))
  fi
  rm -f "$scratch"/result*
}
for input in "$scratch/dir" "$scratch/missing" "$scratch/fifo" /dev/zero; do
  check 2 disasm "$input"
  check 2 convert "$input" --out "$scratch/result"
  check 2 render --from "$input" -o "$scratch/result.wav"
  check 2 render --script "$input" -o "$scratch/result.wav"
  check 2 mkmusic "$input" -o "$scratch/result"
  check 2 trace --load "0x100=$input" --steps 1 --dump-space "$scratch/result"
  check 2 asm "$input" -o "$scratch/result"
  check 2 bank "$input"
  printf 'at 0 exec sounddrv\nat 1 int33 C013 data=%s\n' "$input" >"$scratch/script.txt"
  check 2 run "$scratch/script.txt"
  check 2 run "$input"
done
[ "$failures" -eq 0 ] && echo "all inputs refused cleanly"
exit "$failures"
