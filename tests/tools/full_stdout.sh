#!/usr/bin/env bash
# A command whose standard output cannot be written (a full disk: /dev/full)
# says so and exits 1; none reports success for output that was lost.
source "$(dirname "$0")/tool_test.sh"
fixtures=$2
[ -w /dev/full ] || { echo "no /dev/full here: skipped"; exit 77; }
"$sdtool" mkmusic "$fixtures/two_songs.desc" -o two.mus || exit 1
printf 'org 0x2000\nsequence channel 3 priority 4\ntop: C4 10 REST 0 JUMP top\n' >good.sds
"$sdtool" render --song 1 --seconds 5 --midi piece1.mid >/dev/null || exit 1
while read -r args; do
  status=0
  args=${args//FIXTURES/$fixtures}
  "$sdtool" $args >/dev/full 2>err || status=$?
  [ "$status" -eq 1 ] && grep -q "cannot write to standard output" err || fail "sdtool $args -> exit $status: $(cat err)"
done <<'CASES'
bank
disasm
disasm --song 2
convert two.mus
trace --request 0:1 --steps 200
trace --steps 1 --state
run FIXTURES/play_song8.txt
asm good.sds -o good.bin
render --song 1 --seconds 1 --log x.log
analyze --song 1 --seconds 5 --summary
roll --song 1 --seconds 1 -o x.png
import-midi piece1.mid -o piece1.sds
soak --seconds 10 --seed 1
sdk --table
CASES
finish "every lost standard output reported"
