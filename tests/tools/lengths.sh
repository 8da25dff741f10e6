#!/usr/bin/env bash
# Lengths are refused before a render starts, with one message and exit 2:
# any length past a day (from --seconds, a DRO's or VGM's header, a text
# log's last write, a script's until), and a WAV render past what the
# format's 32-bit sizes hold (about 43,194 s at 49,716 Hz). `timeout` only
# ends a render that wrongly started; no test waits on it.
source "$(dirname "$0")/tool_test.sh"
"$sdtool" render --song 1 --seconds 1 --dro one.dro --vgm one.vgm >/dev/null || exit 1
patch_u32() { printf '\xff\xff\xff\xff' | dd of="$1" bs=1 seek=$(($2)) conv=notrunc status=none; }
cp one.dro long.dro && patch_u32 long.dro 0x10     # length in ms
cp one.vgm long.vgm && patch_u32 long.vgm 0x18     # total samples at 44,100 Hz
echo "999999999999999 20 01" >long.log
printf 'at 0 exec sounddrv\nuntil 999999999\n' >long.txt
printf 'at 0 exec sounddrv\nuntil 86401\n' >day.txt
while IFS='|' read -r message args; do
  status=0
  timeout 60 "$sdtool" render $args >out 2>err || status=$?
  if [ "$status" -ne 2 ] || ! grep -q "$message" err || [ -n "$(ls | grep -e '^x\.' -e '\.part')" ]; then
    fail "render $args -> exit $status: $(head -c 300 err)"
  fi
done <<'CASES'
a WAV file holds at most 43194 s at 49716 Hz|--song 1 --seconds 45000 -o x.wav
a WAV file holds at most 11183 s at 192000 Hz|--song 1 --seconds 20000 --rate 192000 -o x.wav
more than a day|--from long.dro -o x.flac
more than a day|--from long.vgm --log x.log
more than a day|--from long.log -o x.flac
long.txt:2:7: a script lasts at most a day|--script long.txt -o x.flac
day.txt:2:7: a script lasts at most a day|--script day.txt --dro x.dro
at most a day|--song 1 --seconds 86401 -o x.flac
CASES
status=0
timeout 60 "$sdtool" run long.txt >out 2>err || status=$?
[ "$status" -eq 2 ] && grep -q "a script lasts at most a day" err || fail "run long.txt: $status"
finish "every overlong render refused before it started"
