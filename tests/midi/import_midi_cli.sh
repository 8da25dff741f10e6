#!/usr/bin/env bash
# sdtool import-midi, render --midi-file/--midi and roll --midi-file from the outside: a file
# made by sdtool itself (render --midi), refusals with one line and exit 2,
# and no output left behind by a refusal.
source "$(dirname "$0")/../tools/tool_test.sh"
"$sdtool" render --song 9 --seconds 5 --midi piece.mid >/dev/null || fail "render --midi"
"$sdtool" import-midi piece.mid -o piece.sds --song 60 --report >report.txt || fail "import-midi: $(cat report.txt)"
grep -q "tempo 255" report.txt || fail "no timing in the report: $(cat report.txt)"
grep -q "^org 0x" piece.sds && grep -q "START_SEQUENCE 61" piece.sds || fail "not a song 60: $(head piece.sds)"
"$sdtool" asm piece.sds -o piece.bin >/dev/null || fail "the imported text does not assemble"
"$sdtool" render --midi-file piece.mid --seconds 5 -o piece.wav >/dev/null || fail "render --midi-file"
[ -s piece.wav ] || fail "no WAV"
"$sdtool" roll --midi-file piece.mid --seconds 5 -o piece.png >/dev/null || fail "roll --midi-file"
[ "$(head -c 8 piece.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "roll --midi-file wrote no PNG"
"$sdtool" trace --midi-file piece.mid --steps 20 >trace.txt || fail "trace --midi-file"
grep -q "^0 a[0-8] " trace.txt || fail "the trace plays no note in its first step: $(head -3 trace.txt)"
printf 'program 0-127 bells\n' >all_bells.map
"$sdtool" import-midi piece.mid -o bells.sds --map all_bells.map >/dev/null || fail "--map"
grep -q "SET_INSTRUMENT 6" bells.sds || fail "the map did not apply"
"$sdtool" render --midi-file piece.mid --midi-map all_bells.map --seconds 2 --log bells.log >/dev/null ||
  fail "render --midi-map"

printf 'MThd\000\000\000\006\000\000\000\001\000\140MTrk\000\000\000\050\000\220' >bad.mid
printf 'program 200 piano\n' >bad.map
while IFS='|' read -r message args; do
  status=0
  "$sdtool" $args >out 2>err || status=$?
  [ "$status" -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] && grep -q -e "$message" err ||
    fail "sdtool $args -> exit $status: $(cat err)"
done <<'CASES'
bad.mid: not a usable MIDI file: a chunk of 40 bytes|import-midi bad.mid -o x.sds
cannot read 'missing.mid'|import-midi missing.mid -o x.sds
bad.map:1: bad program|import-midi piece.mid -o x.sds --map bad.map
--song must be 8..135|import-midi piece.mid -o x.sds --song 3
bad.mid: not a usable MIDI file|render --midi-file bad.mid -o x.wav
bad.mid: not a usable MIDI file|roll --midi-file bad.mid -o x.png
does not go with --song|render --midi-file piece.mid --song 1 -o x.wav
goes with --midi-file|render --song 1 --midi-map all_bells.map -o x.wav
bad.map:1: bad program|trace --midi-file piece.mid --midi-map bad.map --steps 1
CASES
ls | grep -q -e '^x' -e '\.part' && fail "outputs left behind: $(ls)"
finish "import-midi and render --midi-file, --midi"
