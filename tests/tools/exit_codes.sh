#!/usr/bin/env bash
# sdtool's exit codes, the same for every subcommand: 0 done (--help
# included); 1 the work could not be finished (an output that cannot be
# written; convert: the output area full); 2 a command line that cannot be
# used or an input that cannot be read or used, with one line on stderr
# that names the reason.
source "$(dirname "$0")/tool_test.sh"
mkdir dir dir.png
printf 'C4 1\nFOO 2\n' >bad.sds
printf '\x13\x13\x49\x01\x57\0\0' >missed.mus
printf 'abc' >nomarker.mus
printf '\x13\x49\x01\x57' >long-name.mus
printf 'org 0x2000\nsequence channel 3 priority 4\ntop: C4 10 REST 0 JUMP top\n' >good.sds
while IFS='|' read -r code message args; do
  status=0
  "$sdtool" $args >out 2>err || status=$?
  lines=$(wc -l <err)
  if [ "$status" -ne "$code" ] || ! grep -q -e "$message" err out || { [ "$code" -ne 0 ] && [ "$lines" -ne 1 ]; }; then
    fail "sdtool $args -> exit $status, $lines lines: $(head -c 300 err)"
  fi
done <<'CASES'
2|usage: sdtool COMMAND|
2|unknown command 'nosuch'|nosuch
0|usage: sdtool COMMAND|--help
0|Usage: sdtool trace|trace --help
0|Usage: sdtool run|run --help
0|Usage: sdtool render|render --help
0|Usage: sdtool play|play --help
0|Usage: sdtool asm|asm --help
0|Usage: sdtool disasm|disasm --help
0|Usage: sdtool bank|bank --help
0|Usage: sdtool convert|convert --help
0|Usage: sdtool mkmusic|mkmusic --help
0|Usage: sdtool import-midi|import-midi --help
0|Usage: sdtool roll|roll --help
0|Usage: sdtool analyze|analyze --help
0|Usage: sdtool soak|soak --help
0|Usage: sdtool sdk|sdk --help
2|sdtool trace: .*--bogus|trace --steps 1 --bogus
2|sdtool run: .*--bogus|run --bogus x.txt
2|sdtool render: .*--bogus|render --song 1 --bogus
2|sdtool play: .*--bogus|play --song 1 --bogus
2|sdtool asm: .*--bogus|asm good.sds -o x --bogus
2|sdtool disasm: .*--bogus|disasm --bogus
2|sdtool bank: .*--bogus|bank --bogus
2|sdtool convert: .*--bogus|convert x.mus --bogus
2|sdtool mkmusic: .*--bogus|mkmusic x.desc -o x --bogus
2|sdtool import-midi: .*--bogus|import-midi x.mid -o x --bogus
2|sdtool roll: .*--bogus|roll --song 1 -o x.png --bogus
2|sdtool analyze: .*--bogus|analyze --song 1 --bogus
2|sdtool soak: .*--bogus|soak --seconds 1 --seed 1 --bogus
2|sdtool sdk: .*--bogus|sdk --table --bogus
2|sdtool disasm: --base: '0x' is not a number|disasm --base 0x
2|sdtool bank: --base: '-1' is not a number|bank --base -1
2|sdtool trace: --steps: '1e3' is not a number|trace --steps 1e3
2|sdtool asm: --max-size: '65536' is not a number of 0..65535|asm good.sds -o x --max-size 65536
2|sdtool disasm: --song: '136' is not a number of 0..135|disasm --song 136
2|sdtool render: --rate needs a sample rate|render --song 1 -o x.wav --rate 100
2|missing.sds': No such file or directory|asm missing.sds -o x
2|bad.sds:2:1: unknown mnemonic|asm bad.sds -o x
2|sdtool convert: missed.mus: the driver's scan misses the marker 13 49 01 57 at offset 1|convert missed.mus
2|sdtool convert: nomarker.mus: no marker (13 49 01 57)|convert nomarker.mus
2|sdtool render: --music-file: cannot read 'missing.mus': No such file or directory|render --song 8 --music-file missing.mus -o x.wav
2|sdtool render: --music-file: 'nomarker.mus' has no marker|render --song 8 --music-file nomarker.mus -o x.wav
2|sdtool render: --music-file: 'long-name.mus' is not a DOS 8.3 file name (the driver|render --song 8 --music-file long-name.mus -o x.wav
2|sdtool disasm: cannot read 'missing.bin': No such file or directory|disasm missing.bin
2|sdtool bank: cannot read 'missing.bin': No such file or directory|bank missing.bin
2|sdtool convert: cannot read 'missing.mus': No such file or directory|convert missing.mus
2|sdtool mkmusic: cannot read 'missing.desc': No such file or directory|mkmusic missing.desc -o x
2|sdtool run: cannot read 'missing.txt': No such file or directory|run missing.txt
2|sdtool render: cannot read 'missing.dro': No such file or directory|render --from missing.dro -o x.wav
2|sdtool render: cannot read 'missing.txt': No such file or directory|render --script missing.txt -o x.wav
2|sdtool trace: cannot read 'missing.bin': No such file or directory|trace --load 0x100=missing.bin --steps 1
2|sdtool sdk: cannot read 'missing/sounddrv.h': No such file or directory|sdk --check missing
1|sdtool disasm: cannot write 'dir': it is a directory|disasm -o dir
1|sdtool roll: cannot write 'dir.png': it is a directory|roll --song 1 -o dir.png
1|sdtool asm: cannot write 'dir': it is a directory|asm good.sds -o dir
1|sdtool trace: cannot write 'dir': it is a directory|trace --steps 1 --dump-space dir
0|bytes at 0x2000|asm good.sds -o good.bin
CASES
ls | grep -q -e '^x' -e '\.part' && fail "outputs left behind: $(ls)"

# Numbers are decimal or hex after 0x; a leading zero is not octal.
"$sdtool" trace --request 0:1 --steps 010 >ten.txt
"$sdtool" trace --request 0:1 --steps 10 >decimal.txt
cmp -s ten.txt decimal.txt && [ -s ten.txt ] || fail "--steps 010 is not ten steps"

# An empty input and an empty output are ordinary files (the sanitizer
# build checks that neither copies through a null pointer).
: >empty.bin
"$sdtool" trace --load 0x100=empty.bin --steps 1 >/dev/null 2>err || fail "an empty --load: $(cat err)"
: >empty.log
"$sdtool" render --from empty.log --seconds 0.01 --log written.log >/dev/null 2>err || fail "an empty log: $(cat err)"
[ -f written.log ] && [ ! -s written.log ] || fail "the empty output was not written"
finish "every subcommand keeps to the exit codes"
