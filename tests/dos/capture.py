"""OPL register captures (DRO) of a DOSBox run. DOSBox writes a capture
only on a key press, so the run gets a virtual X display (Xvfb), a key
mapping with the capture key on F7, and xdotool to press it.

The batch file synchronises with the host through files: the host presses
F7 and then creates GO.TXT, which "GAME waitfile GO.TXT" waits for; when the
report named by `stop_after` appears, the host presses F7 again, waits for
the capture to be complete and creates STOP.TXT."""
import glob
import os
import re
import subprocess
import time

from dostest import RUNNER, skip


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    raise TimeoutError(f"gave up waiting for {what}")


def start_display(root):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    return xvfb, ":" + number


def capture(machine, commands, stop_after, timeout=60):
    """Runs the commands (which must hold the two waitfile steps) and returns
    the path of the DRO file DOSBox wrote."""
    root = machine.root
    captures = os.path.join(root, "captures")
    os.makedirs(captures, exist_ok=True)
    mapper = os.path.join(root, "mapper.txt")
    with open(mapper, "w") as f:
        f.write('hand_caprawopl "key 288"\n')
    extra = os.path.join(root, "capture.conf")
    with open(extra, "w") as f:
        f.write(f"[sdl]\nmapperfile={mapper}\n[dosbox]\ncaptures={captures}\n")
    machine.write("RUN.BAT", ("\r\n".join(list(commands) + ["exit"]) + "\r\n").encode("ascii"))

    xvfb, display = start_display(root)
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11")
    dosbox = None
    try:
        log = os.path.join(root, "dosbox.log")
        dosbox = subprocess.Popen([RUNNER, "--display", "--conf-extra", extra, "--log", log,
                                   "--timeout", str(timeout), machine.drive_c, "RUN.BAT"], env=env)
        window = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--name", "DOSBox"],
                                env=env, capture_output=True, text=True, check=True).stdout.split()[0]

        def key(name):
            # Without a window manager the focus must be set by hand; the key
            # then goes through the XTEST extension, which SDL receives.
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True,
                           stderr=subprocess.DEVNULL)
            subprocess.run(["xdotool", "key", name], env=env, check=True)

        def capture_messages():
            """DOSBox's answers to the capture key so far, oldest first:
            True for one that armed the capture, False for one that stopped it."""
            with open(log, errors="replace") as f:
                text = f.read()
            marks = [(m.start(), True) for m in re.finditer("Preparing to capture Raw OPL", text)]
            marks += [(m.start(), False) for m in re.finditer("Stopped Raw OPL capturing", text)]
            return [armed for _, armed in sorted(marks)]

        # DOSBox may miss a key while it is still starting, and on a busy
        # host it may answer one late, after the next press: the capture is
        # armed once DOSBox's last answer says so and no answer follows
        # within a second.
        for attempt in range(20):
            answers = capture_messages()
            key("F7")
            try:
                wait_for(lambda: capture_messages() != answers, 2, "DOSBox to answer the capture key")
            except TimeoutError:
                continue
            time.sleep(1)
            settled = capture_messages()
            if settled[-1]:
                break
        else:
            # The key never reached DOSBox in time: nothing was measured.
            skip("DOSBox never armed the OPL capture")
        machine.write("GO.TXT", b"go\r\n")
        report = machine.path(stop_after)
        wait_for(lambda: os.path.exists(report) and os.path.getsize(report) > 0, timeout, stop_after)
        key("F7")
        dro = os.path.join(captures, "*.dro")
        wait_for(lambda: glob.glob(dro), 10, "the capture file")
        time.sleep(0.5)
        machine.write("STOP.TXT", b"stop\r\n")
        if dosbox.wait(timeout=timeout) != 0:
            raise RuntimeError("DOSBox run failed")
        return sorted(glob.glob(dro))[0]
    finally:
        if dosbox and dosbox.poll() is None:
            dosbox.kill()
        xvfb.terminate()
        xvfb.wait()
