"""Helpers of the DOSBox tests: a scratch drive C: with the DOS programs, a
batch file of DOS commands run in DOSBox with a time bound, and the report
files the DOS programs wrote."""
import os
import shutil
import subprocess
import sys
import tempfile

RUNNER = os.environ["DOS_RUNNER"]
PROGRAMS = os.environ["DOS_PROGRAMS"]


class Machine:
    def __init__(self, programs=("GAME.COM", "SOUNDDRV.COM")):
        self.root = tempfile.mkdtemp(prefix="dostest")
        self.drive_c = os.path.join(self.root, "c")
        os.mkdir(self.drive_c)
        for name in programs:
            shutil.copy(os.path.join(PROGRAMS, name), self.drive_c)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def path(self, name):
        return os.path.join(self.drive_c, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def run(self, commands, opl="opl2", timeout=60, floppy=None, extra_args=()):
        """Runs the commands as one batch file, then leaves DOSBox."""
        self.write("RUN.BAT", ("\r\n".join(list(commands) + ["exit"]) + "\r\n").encode("ascii"))
        args = [RUNNER, "--opl", opl, "--timeout", str(timeout)]
        if floppy:
            args += ["--floppy", floppy]
        args += list(extra_args)
        args += [self.drive_c, "RUN.BAT"]
        subprocess.run(args, check=True)

    def report(self, name):
        """The lines of a report file, or None when it was not written."""
        try:
            with open(self.path(name), "rb") as f:
                return f.read().decode("latin-1").splitlines()
        except FileNotFoundError:
            return None

    def fields(self, name):
        """A report as a dict: first word of each line -> the rest."""
        lines = self.report(name)
        if lines is None:
            fail(f"{name} was not written (the program did not run or hung)")
        out = {}
        for line in lines:
            key, _, rest = line.partition(" ")
            out.setdefault(key, []).append(rest)
        return out


failures = []


def fail(message):
    print("FAIL:", message)
    failures.append(message)


def expect(condition, message):
    if not condition:
        fail(message)
    else:
        print("ok:", message)


# The exit code CTest counts as a skipped test.
SKIPPED = 77


def skip(message):
    """Ends a test whose measurement could not be made on this host at all."""
    print("SKIPPED:", message)
    sys.exit(SKIPPED)


def finish():
    if failures:
        sys.exit(1)


def driver_symbol(name):
    """The value of a symbol of the linked SOUNDDRV.COM."""
    out = subprocess.run(["nm", os.path.join(PROGRAMS, "SOUNDDRV.COM.elf")], capture_output=True, text=True,
                         check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == name:
            return int(parts[0], 16)
    raise KeyError(name)


def stack_command(report):
    """The GAME command that reports how much of the driver's stack was used."""
    return f"GAME stack {report} {driver_symbol('__stack_bottom')} {driver_symbol('__stack_top')}"


def stack_margin(machine, report):
    used, _, size = machine.fields(report)["used"][0].split()
    return int(size) - int(used)


def long_note_music_file():
    """A music file whose song 0 has voice 1 play a note of 48 steps, 255
    times over (loop count 0), at tempo 0x40; voices 2 and 3 are empty. It
    plays for minutes."""
    def words(*ws):
        return b"".join(w.to_bytes(2, "big") for w in ws)

    directory = bytearray(128)
    directory[0:2] = (6 + 128).to_bytes(2, "big")
    return (bytes([0x13, 0x49, 0x01, 0x57, 0, 0]) + bytes(directory) + bytes(4) + words(0x0040, 12, 20, 22) +
            words(0xC300, 16, 0x0919, 0x8000) + words(0x8000) + words(0x8000))
