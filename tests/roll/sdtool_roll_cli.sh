#!/usr/bin/env bash
# sdtool roll from the outside: every refusal is one line and exit 2 and
# leaves no picture (nor a part of one); a good run writes a PNG and an SVG.
source "$(dirname "$0")/../tools/tool_test.sh"
printf 'C4 1\n' >notes.txt
printf '0 bd 20\n' >capture.txt
while IFS='|' read -r message args; do
  status=0
  # shellcheck disable=SC2086
  "$sdtool" roll $args >out 2>err || status=$?
  if [ "$status" -ne 2 ] || [ "$(wc -l <err)" -ne 1 ] || ! grep -q -e "$message" err; then
    fail "roll $args -> exit $status: $(head -c 300 err)"
  fi
done <<'CASES'
say what to draw, once|-o x.png
say what to draw, once|--song 1 --from capture.txt -o x.png
neither .png nor .svg|--song 1 -o x.jpg
--song: 'one' is not a number|--song one -o x.png
--seconds: needs 0.1..3600 seconds, not '0'|--song 1 --seconds 0 -o x.png
--seconds: needs 0.1..3600 seconds, not '4000'|--song 1 --seconds 4000 -o x.svg
--from-second: needs 0..86400 seconds, not '-1'|--song 1 --from-second -1 -o x.png
cannot read 'missing.txt'|--script missing.txt -o x.png
notes.txt:1:1|--script notes.txt -o x.png
cannot read 'missing.dro'|--from missing.dro -o x.png
past the capture's end|--from capture.txt --from-second 5 -o x.png
-o is required|--song 1
CASES
ls | grep -q -e '^x' -e '\.part' && fail "outputs left behind: $(ls)"

"$sdtool" roll --song 15 --seconds 5 -o piece3.png >out || fail "roll --song 15: exit $?"
grep -q 'drew 0 to 5 s: [1-9][0-9]* notes, [1-9][0-9]* drum hits' out || fail "roll --song 15 said: $(cat out)"
head -c 8 piece3.png | od -An -c | grep -q 'P   N   G' || fail "piece3.png is no PNG"
"$sdtool" roll --song 15 --seconds 5 -o piece3.svg >/dev/null && grep -q '<svg' piece3.svg || fail "no SVG"
finish "roll refuses bad input and draws PNG and SVG"
