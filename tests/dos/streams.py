"""OPL2 register streams to compare: the host build's, from `sdtool run
--trace` on the simulated PC, and DOSBox's, from a DRO capture.

DOSBox starts a capture at the first key-on (or percussion key-on) after
the capture key, with a dump of the registers already set, and from then on
leaves out a write that stores the value a register already holds. The
host's stream is cut and thinned the same way."""
import os
import subprocess
import tempfile

from dro import read_dro

def starts_capture(reg, value):
    return (0xB0 <= reg <= 0xB8 and value & 0x20) or (reg == 0xBD and (value & 0x3F) > 0x20)


def host_writes(script):
    """Every register write of a game script on the simulated PC, as
    (milliseconds, register, value)."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(script)
        path = f.name
    try:
        out = subprocess.run([os.environ["SDTOOL"], "run", path, "--trace"], capture_output=True, text=True, check=True).stdout
    finally:
        os.unlink(path)
    writes = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and all(len(p) == 2 for p in parts[1:]):
            writes.append((float(parts[0]) * 1000, int(parts[1], 16), int(parts[2], 16)))
    return writes


def host_stream(script, after_ms):
    """The host's writes from the first one after `after_ms` that starts a
    capture, without those a capture leaves out; times from that write."""
    writes = host_writes(script)
    first = next(i for i, (t, r, v) in enumerate(writes) if t >= after_ms and starts_capture(r, v))
    t0 = writes[first][0]
    kept = [(0.0, writes[first][1], writes[first][2])]
    registers = {}
    for t, r, v in writes[:first + 1]:
        registers[r] = v
    for t, r, v in writes[first + 1:]:
        if registers.get(r, 0) != v:
            kept.append((t - t0, r, v))
        registers[r] = v
    return kept


def dos_stream(dro_path):
    """The writes of a capture after its dump, as (milliseconds, register,
    value), and the registers as the dump left them."""
    writes = read_dro(dro_path)
    # The dump comes first, in ascending register order; the write that
    # started the capture breaks the order.
    end = next(i for i in range(1, len(writes)) if (writes[i][2], writes[i][1]) <= (writes[i - 1][2], writes[i - 1][1]))
    dump = {r: v for t, bank, r, v in writes[:end] if bank == 0}
    return [(t, r, v) for t, bank, r, v in writes[end:]], dump
