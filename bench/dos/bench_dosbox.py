#!/usr/bin/env python3
"""The real SOUNDDRV.COM in DOSBox at fixed cycle settings (cputype 386):
how much of the processor it takes, resident and silent and while each
piece of the built-in bank plays, and whether the music keeps time.

For each setting GAME.COM runs a foreground loop for SECONDS of emulated
time (counted on PIT channel 2) without the driver, with it resident and
silent, and with each piece playing (each on a driver installed afresh). CPU share = 1 - passes / passes
without the driver. Timing: the driver passes every 48th of its
interrupts to the BIOS clock, so the BIOS ticks come every 48 * 1365 =
65,520 timer input clocks exactly when no interrupt is lost, which is the
schedule the host build's trace follows (a step every 12 * 1365 clocks).
Drift = how far the ticks' mean period lies from that, in percent (late
is positive), measured from the first tick after the first second, so
that the first step of a piece is left out.

Everything is emulated time: the figures do not depend on the host. With
fixed cycles DOSBox runs emulated time at wall-clock pace, so a run takes
about (2 + pieces) * SECONDS per setting; settings run in parallel.

usage: bench/dos/bench_dosbox.py [--build DIR] [--seconds S] [--cycles N,N,...] [--songs N,N,...]
"""
import argparse
import concurrent.futures
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TIMER_INPUT_HZ = 1193182
TICK_CLOCKS = 48 * 1365
PIECES = {1: "piece 1", 9: "piece 2", 15: "piece 3", 22: "piece 4", 29: "piece 5"}


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build directory (default ./build)")
    p.add_argument("--seconds", type=int, default=60, help="emulated seconds per measurement (default 60)")
    p.add_argument("--cycles", default="3000,6000,12000,50000", help="DOSBox fixed cycle settings")
    p.add_argument("--songs", default=",".join(str(s) for s in PIECES), help="songs to play")
    a = p.parse_args()
    if not 2 <= a.seconds <= 3600:
        p.error("--seconds must be from 2 to 3600")
    return a


def measure(cycles, seconds, songs):
    from dostest import Machine
    with Machine() as m, tempfile.NamedTemporaryFile("w", suffix=".conf", delete=False) as conf:
        conf.write(f"[cpu]\ncycles=fixed {cycles}\n")
        conf.close()
        # Each piece on a driver installed afresh: song 0 would leave the
        # conductors' channel at its priority.
        commands = [f"GAME cpushare BARE.TXT {seconds}", "SOUNDDRV", f"GAME cpushare IDLE.TXT {seconds}", "SOUNDDRV /U"]
        for song in songs:
            commands += ["SOUNDDRV", f"GAME cpushare S{song}.TXT {seconds} {song}", "SOUNDDRV /U"]
        try:
            m.run(commands, timeout=(len(songs) + 3) * (seconds + 10) + 60, extra_args=["--conf-extra", conf.name])
        finally:
            os.unlink(conf.name)
        out = {}
        for name in ["BARE", "IDLE"] + [f"S{s}" for s in songs]:
            r = m.fields(f"{name}.TXT")
            ticks, first, last = (int(x) for x in r["ticks"][0].split())
            out[name] = (int(r["passes"][0]), ticks, first, last)
        return out


def drift_percent(ticks, first, last):
    if ticks < 2:
        return float("nan")
    period = (last - first) / (ticks - 1)
    return 100.0 * (period - TICK_CLOCKS) / TICK_CLOCKS


def main():
    a = parse_args()
    os.environ.setdefault("DOS_RUNNER", os.path.join(ROOT, "dos", "run_dosbox.sh"))
    os.environ.setdefault("DOS_PROGRAMS", os.path.join(os.path.abspath(a.build), "dos"))
    sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
    cycles = [int(c) for c in a.cycles.split(",")]
    songs = [int(s) for s in a.songs.split(",")]
    with concurrent.futures.ThreadPoolExecutor(len(cycles)) as pool:
        results = dict(zip(cycles, pool.map(lambda c: measure(c, a.seconds, songs), cycles)))
    print(f"SOUNDDRV.COM in DOSBox, cputype 386, {a.seconds} s of emulated time per figure")
    header = f"{'cycles':>7} {'resident, silent':>17}"
    for s in songs:
        header += f" {PIECES.get(s, f'song {s}') + ' share':>14} {'drift':>9}"
    print(header)
    for c in cycles:
        r = results[c]
        bare = r["BARE"][0]
        line = f"{c:>7} {100 * (1 - r['IDLE'][0] / bare):>16.2f}%"
        for s in songs:
            passes, ticks, first, last = r[f"S{s}"]
            line += f" {100 * (1 - passes / bare):>13.2f}% {drift_percent(ticks, first, last):>+8.4f}%"
        print(line)


if __name__ == "__main__":
    main()
