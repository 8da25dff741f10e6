"""The BIOS clock keeps time while the driver is resident and plays: over
ten seconds of emulated time, counted in timer input clocks on PIT channel
2, the BIOS tick count is the nominal one within a tick, 182 both without
the driver (18.2065 Hz) and with it playing piece 1 (it passes on every
48th of its 874.126 Hz interrupts: 18.211 Hz). A driver passing on every
47th or 49th would be four ticks off.

Both the ticks and the seconds are emulated time, so the figures do not
depend on how fast the host runs DOSBox."""
from dostest import Machine, expect, finish

SECONDS = 10
INPUT_HZ = 1193182
BIOS_HZ = INPUT_HZ / 65536
DRIVER_HZ = INPUT_HZ / 1365 / 48

with Machine() as m:
    m.run([f"GAME clock BARE.TXT {SECONDS}", "SOUNDDRV", f"GAME clock DRIVER.TXT {SECONDS} 1", "SOUNDDRV /U"],
          timeout=2 * SECONDS + 90)
    for report, rate, what in (("BARE.TXT", BIOS_HZ, "without the driver"),
                               ("DRIVER.TXT", DRIVER_HZ, "with the driver playing piece 1")):
        r = m.fields(report)
        ticks, clocks = int(r["ticks"][0]), int(r["clocks"][0])
        expect(0 <= clocks - SECONDS * INPUT_HZ < INPUT_HZ // 100,
               f"{what}: measured over {clocks} timer input clocks")
        nominal = rate * clocks / INPUT_HZ
        expect(abs(ticks - nominal) <= 1, f"{what}: {ticks} BIOS ticks, {nominal:.1f} nominal")
finish()
