"""The OPL2 register writes DOSBox receives from SOUNDDRV.COM for the first
seconds of piece 1 (captured as DRO under a virtual display) are the same
sequence, at the same times, as the host build's for the same request
(`sdtool run --trace` on the simulated PC), cut and thinned as DOSBox's
capture is (streams.py). The game's stand-in first writes 0 to every
register, as the host's card holds at power-on, so that the chip's contents
agree on both sides from the start and the host's stream tells what DOSBox
leaves out."""
from capture import capture
from dostest import Machine, expect, finish
from streams import dos_stream, host_stream

WINDOW_MS = 2500
PIECE_1 = "at 0 exec sounddrv\nat 0.5 int33 C002 cx=1\nuntil 4\n"


with Machine() as m:
    dro = capture(m, ["GAME oplclear", "SOUNDDRV", "GAME waitfile GO.TXT", "GAME hold HOLD.TXT 1 60", "GAME waitfile STOP.TXT",
                      "SOUNDDRV /U"], "HOLD.TXT")
    dos = [w for w in dos_stream(dro)[0] if w[0] <= WINDOW_MS]
    host = host_stream(PIECE_1, 500)[:len(dos)]
    print(f"{len(dos)} register writes in the first {WINDOW_MS} ms of piece 1")
    expect(len(dos) >= 50 and dos[-1][0] >= WINDOW_MS - 500, "the capture holds the first seconds of the piece")
    same = [(r, v) for _, r, v in dos] == [(r, v) for _, r, v in host]
    if not same:
        k = next((i for i, (a, b) in enumerate(zip(dos, host)) if a[1:] != b[1:]), min(len(dos), len(host)))
        print(f"first difference at write {k}: DOSBox {dos[k:k + 3]} host {host[k:k + 3]}")
    expect(same, "the same sequence of register writes as the host build")
    worst = max((abs(d[0] - h[0]) for d, h in zip(dos, host)), default=0)
    expect(worst <= 15 + 0.01 * WINDOW_MS, f"at the same times (largest difference {worst:.1f} ms)")
finish()
