"""DRVCHECK.COM, the kit's assembly example, finds the driver through
sounddrv.inc's SD_CHECK_INSTALLED and sees a driver call keep every
register but AX whole, the 32-bit ones too; before installation, after
removal and without a card it says the driver is not installed."""
from dostest import Machine, expect, finish

KEPT = "The sound driver is installed; it kept every register."
ABSENT = "The sound driver is not installed."


def exit_code(tag):
    return [f"IF ERRORLEVEL 1 ECHO {tag} >> CODES.TXT"]


with Machine(("SOUNDDRV.COM", "DRVCHECK.COM")) as m:
    m.run(["DRVCHECK > BEFORE.TXT"] + exit_code("before") + ["SOUNDDRV", "DRVCHECK > DURING.TXT"] + exit_code("during")
          + ["SOUNDDRV /U", "DRVCHECK > AFTER.TXT"] + exit_code("after"))
    expect(m.report("DURING.TXT") == [KEPT], f"installed: {m.report('DURING.TXT')}")
    expect(m.report("BEFORE.TXT") == [ABSENT] and m.report("AFTER.TXT") == [ABSENT],
           "not installed before SOUNDDRV and after SOUNDDRV /U")
    codes = [line.strip() for line in m.report("CODES.TXT") or []]
    expect(codes == ["before", "after"], f"exit code 1 only without the driver: {codes}")

with Machine(("SOUNDDRV.COM", "DRVCHECK.COM")) as m:
    m.run(["SOUNDDRV", "DRVCHECK > NOCARD.TXT"], opl="none")
    expect(m.report("NOCARD.TXT") == [ABSENT], "without a card, not installed")
finish()
