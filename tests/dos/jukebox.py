"""JUKEBOX.COM, the programmer's kit's example game, in DOSBox with keys
typed into the BIOS keyboard buffer at set BIOS ticks (emulated time):
"1" plays piece 1, "S" the loaded sample, "B" a beep from the jukebox's
memory, "M" converts a music file and plays its first song, "Q" leaves. The
OPL2 capture (DRO) shows piece 1's writes as the host build makes them, the
sample's and the beep's levels at their rate, and the converted song's
notes; the screen shows a bar for each channel that
sounds; the driver is still resident afterwards. Without the driver the
jukebox says so and exits with 1."""
import os
import subprocess
import tempfile

from capture import capture
from dostest import Machine, expect, finish
from streams import dos_stream, host_stream, host_writes

WINDOW_MS = 2500
PIECE_1 = "at 0 exec sounddrv\nat 0.5 int33 C002 cx=1\nuntil 4\n"
# Keys as "BIOS ticks after the previous one:key"; piece 1 plays 3.5 s.
KEYS = "18:1 64:s 36:b 30:m 54:q"
SAMPLE = bytes((i * 3) & 0xFF for i in range(4000))
BEEP = bytes(0x80 if i & 8 else 0x7F for i in range(2000))
RATE, DIVISOR = 8000, 1193182 // 8000
MUSIC = """song 0 tempo 0x40
voice 1
loop 0 top1
top1:
note C4 48
note E4 48
voice 2
loop 0 top2
top2:
note G3 48
voice 3
loop 0 top3
top3:
note C3 24
note G2 24
"""
SONG_CHANNELS = (1, 2, 3)


def make_music_file(path):
    with tempfile.NamedTemporaryFile("w", suffix=".desc", delete=False) as f:
        f.write(MUSIC)
        desc = f.name
    try:
        subprocess.run([os.environ["SDTOOL"], "mkmusic", desc, "-o", path], check=True)
    finally:
        os.unlink(desc)


def first_key_ons(writes, channels, registers=None):
    """For each channel, the (A, B) register values of its first note: a
    key-on with a frequency (a channel's reset keys on at frequency 0), from
    the registers as they stood before the writes."""
    registers, found = dict(registers or {}), {}
    for _, r, v in writes:
        registers[r] = v
        k = r - 0xB0
        if k in channels and k not in found and v & 0x20 and v & 0x1F:
            found[k] = (registers.get(0xA0 + k, 0), v)
    return found


def levels(data):
    """The levels a sample writes to register 0x40, without repeats (the
    capture leaves out a write of the value a register holds)."""
    out = []
    for b in data:
        v = ((b + 128) & 0xFF) >> 3
        if not out or out[-1] != v:
            out.append(v)
    return out


def played(dos, data, after=0):
    """Where `data`'s levels stand in order on register 0x40, from write
    `after` on: (index of the first, milliseconds from the first to the
    last, index after the last); None when they are not there."""
    want = levels(data)
    for i in range(after, len(dos) - len(want) + 1):
        if all(r == 0x40 and v == w for (_, r, v), w in zip(dos[i:i + len(want)], want)):
            return i, dos[i + len(want) - 1][0] - dos[i][0], i + len(want)
    return None


with Machine(("GAME.COM", "SOUNDDRV.COM", "JUKEBOX.COM")) as m:
    m.write("SAMPLE.RAW", SAMPLE)
    make_music_file(m.path("MUSIC.MUS"))
    dro = capture(m, ["@ECHO OFF", "GAME oplclear", "SOUNDDRV", "GAME waitfile GO.TXT", f"GAME keys {KEYS}",
                      "JUKEBOX > JUKE.TXT", "GAME screen SCREEN.TXT", "GAME state STATE.TXT",
                      "GAME waitfile STOP.TXT", "SOUNDDRV /U"], "STATE.TXT", timeout=120)
    out = m.report("JUKE.TXT") or []
    print("\n".join(out))
    expect(any(line.startswith("Pieces:  1=song 1  2=song 9  3=song 15  4=song 22  5=song 29") for line in out),
           "the jukebox lists the bank's five pieces")
    for message in ("Playing song 1", "Sample at Hz 8000", "Beep from memory at Hz 8000",
                    "Converted MUSIC.MUS, playing song 8", "Bye."):
        expect(any(line.startswith(message) for line in out), f"it says: {message}")

    dos, dump = dos_stream(dro)
    piece = [w for w in dos if w[0] <= WINDOW_MS]
    host = host_stream(PIECE_1, 500)[:len(piece)]
    expect(len(piece) >= 50 and [w[1:] for w in piece] == [w[1:] for w in host],
           f"piece 1: the host build's {len(piece)} register writes of its first {WINDOW_MS} ms")

    sample = played(dos, SAMPLE, len(piece))
    beep = played(dos, BEEP, sample[2]) if sample else None
    for name, data, found in (("sample", SAMPLE, sample), ("beep from memory", BEEP, beep)):
        expect(found is not None, f"the {name}: its {len(levels(data))} levels in order on register 0x40")
        if found:
            ms = len(data) * DIVISOR / 1193182 * 1000
            expect(abs(found[1] - ms) <= 5, f"at {RATE} Hz: {found[1]} ms ({ms:.1f} expected)")
    if beep is not None:
        after = dos[beep[2]:]
        expected = first_key_ons(host_writes("at 0 exec sounddrv\nat 0.5 int33 C00B file=" + m.path("MUSIC.MUS")
                                             + "\nat 0.5 int33 C002 cx=8\nuntil 2\n"), SONG_CHANNELS)
        registers = dict(dump)
        for _, r, v in dos[:beep[2]]:
            registers[r] = v
        seen = first_key_ons(after, SONG_CHANNELS, registers)
        expect(len(expected) == 3 and seen == expected, f"the converted song's first notes: {seen} ({expected})")

    screen = m.report("SCREEN.TXT") or []
    bars = {int(line.split()[1]): "\xdb" in line for line in screen if line.startswith("channel ")}
    expect(sorted(bars) == list(range(10)), "a bar line for each of the ten channels")
    expect([c for c, on in bars.items() if on] == list(SONG_CHANNELS),
           f"bars for the converted song's channels {SONG_CHANNELS} only: {bars}")
    expect(m.fields("STATE.TXT")["check"] == ["0045"], "the driver is still resident after the jukebox")

with Machine(("SOUNDDRV.COM", "JUKEBOX.COM")) as m:
    m.run(["SOUNDDRV", "JUKEBOX > JUKE.TXT", "IF ERRORLEVEL 1 ECHO exit 1 > CODE.TXT"], opl="none")
    expect(m.report("JUKE.TXT") == ["The sound driver is not installed: start SOUNDDRV first."],
           f"without a card (and so no driver) it says so: {m.report('JUKE.TXT')}")
    expect([line.strip() for line in m.report("CODE.TXT") or []] == ["exit 1"], "and exits with 1")
finish()
