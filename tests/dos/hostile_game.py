"""A hostile game with SOUNDDRV.COM: GAME random makes random driver calls
(random registers, good, corrupt and missing files) through an
installation, a second start, a removal and a new installation. Every
phase must end (DOSBox would hang on a crash or an endless call), and after
the last "/U" both vectors, the largest free block and the timer rate are
those from before the first installation.

Each phase lasts DOS_SOAK_SECONDS of BIOS clock time (10 by default; run
with 100 for five minutes of random calls)."""
import os

from dostest import Machine, expect, finish, long_note_music_file

SECONDS = int(os.environ.get("DOS_SOAK_SECONDS", "10"))

with Machine() as m:
    m.write("GOOD.MUS", long_note_music_file())
    m.write("BAD.MUS", bytes((i * 37 + 11) & 0xFF for i in range(600)))
    m.write("SMALL.RAW", bytes((i * 7) & 0xFF for i in range(300)))
    m.write("BIG.RAW", bytes((i * 13) & 0xFF for i in range(20000)))
    phases = [f"GAME random R{k}.TXT {SECONDS} {seed}" for k, seed in ((1, 11), (2, 22), (3, 33))]
    m.run(["GAME state BEFORE.TXT", "SOUNDDRV", phases[0], "SOUNDDRV", phases[1], "SOUNDDRV /U", "SOUNDDRV",
           phases[2], "SOUNDDRV /U", "GAME state AFTER.TXT"], timeout=3 * SECONDS + 100)
    for k in (1, 2, 3):
        calls = m.fields(f"R{k}.TXT")["calls"]
        expect(int(calls[0]) > 50, f"phase {k} ended after {calls[0]} random calls")
    before, after = m.fields("BEFORE.TXT"), m.fields("AFTER.TXT")
    for key in ("int08", "int33", "free", "timer", "check"):
        expect(after[key] == before[key], f"after /U {key} is as before installation: {after[key]} vs {before[key]}")
finish()
