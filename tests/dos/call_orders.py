"""Two call orders of a game with SOUNDDRV.COM.

StartTimer while a sample plays that began with the timer stopped: the
music handler takes int 08h back and passes every 48th interrupt on to the
BIOS clock, which keeps its rate (91 ticks over five seconds of emulated
time, counted on PIT channel 2; passed to the sample's handler instead, the
clock would first stand still and then run 48 times too fast); piece 1 then
plays, and a further StartTimer changes nothing.

A second start of SOUNDDRV while the resident copy plays a sample: its card
test must leave register 40h selected, where every byte of the sample goes.
Sample levels written to the timer control register 04h instead would start
the chip's timer 1 unmasked, and its flags would show in the status port
after the sample. The second start changes nothing else."""
from dostest import Machine, expect, finish

INPUT_HZ = 1193182
DRIVER_HZ = INPUT_HZ / 1365 / 48

with Machine() as m:
    m.write("S1000.RAW", bytes((i * 7) & 0xFF for i in range(1000)))
    m.run(["SOUNDDRV", "GAME timerorder ORDER.TXT S1000.RAW", "SOUNDDRV /U"])
    r = m.fields("ORDER.TXT")
    expect(r["music"] == ["handler back"], "StartTimer puts the music handler on int 08h")
    ticks, clocks = int(r["ticks"][0]), int(r["clocks"][0])
    nominal = DRIVER_HZ * clocks / INPUT_HZ
    expect(abs(ticks - nominal) <= 1, f"the BIOS clock keeps its rate: {ticks} ticks, {nominal:.1f} nominal")
    expect(r["playing"] != ["0000"], f"piece 1 plays: channel 0 ticks_left {r['playing']}")
    expect(r["still"] != ["0000"], f"and plays on after a further StartTimer: {r['still']}")

with Machine() as m:
    m.write("SAMPLE.RAW", bytes((i * 7) & 0xFF for i in range(15000)))
    m.run(["SOUNDDRV", "GAME state BEFORE.TXT", "GAME samplestart START.TXT SAMPLE.RAW 239", "SOUNDDRV",
           "GAME sampleend END.TXT", "GAME state AFTER.TXT", "SOUNDDRV /U"])
    end = m.fields("END.TXT")
    expect(end["position"] != ["0000"], f"the sample still played after the second start: {end['position']}")
    expect(end["status"] == ["0000"], f"no sample byte reached the timer control register: status {end['status']}")
    before, after = m.fields("BEFORE.TXT"), m.fields("AFTER.TXT")
    expect(after == before, f"the second start changed nothing: {after} vs {before}")
finish()
