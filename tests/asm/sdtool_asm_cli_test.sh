#!/usr/bin/env bash
# sdtool asm/disasm on the command line: a bad source gives file:line:column
# messages, exit 2 and no output file; a good one round-trips through disasm.
set -euo pipefail
sdtool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf 'C4 1\nFOO 2\n' > "$dir/bad.sds"
status=0
"$sdtool" asm "$dir/bad.sds" -o "$dir/bad.bin" 2> "$dir/err" || status=$?
[ "$status" -eq 2 ] || { echo "a bad source gave exit $status, not 2"; exit 1; }
grep -q 'bad.sds:2:1: unknown mnemonic' "$dir/err" || { cat "$dir/err"; exit 1; }
[ ! -e "$dir/bad.bin" ] || { echo "output written for a bad source"; exit 1; }
ls "$dir" | grep -q "\.part" && { echo "temporary file left behind"; exit 1; }

printf 'org 0x2000\nsequence channel 3 priority 4\ntop: C4 10 REST 0 JUMP top\n' > "$dir/good.sds"
"$sdtool" asm "$dir/good.sds" -o "$dir/good.bin" > /dev/null
"$sdtool" disasm "$dir/good.bin" --base 0x2000 -o "$dir/again.sds"
"$sdtool" asm "$dir/again.sds" -o "$dir/again.bin" > /dev/null
cmp "$dir/good.bin" "$dir/again.bin"

if "$sdtool" disasm "$dir/missing.bin" 2> /dev/null; then
  echo "a missing image was read"; exit 1
fi
echo ok
