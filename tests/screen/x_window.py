"""What the tests that run the program in a real X window share: an Xvfb
server, polls with a deadline, shots of the display read through xwd, the
look of a rendered view, the preferences file and the film as the program
writes them, and stopping a process.  The playthrough (playthrough_test.py)
and the damaged-preferences test (tests/shell/preferences_window_test.py)
build on it."""

import collections
import glob
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x_display_shot  # noqa: E402,F401  (the tests reach it through this module)

SKIP = 77
TOOLS = ("Xvfb", "xdotool", "xwd")


def start_xvfb(log):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        while not number.endswith(b"\n"):
            byte = reader.read(1)
            if not byte:
                break
            number += byte
    if not number.strip():
        server.kill()
        raise RuntimeError("Xvfb named no display")
    return server, ":" + number.decode().strip()


def wait_for(condition, seconds, what):
    """The condition's first true value, polled until the deadline."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError("timed out waiting for " + what)


def shot(env):
    data = subprocess.run(["xwd", "-root", "-silent"], env=env, check=True, stdout=subprocess.PIPE).stdout
    return x_display_shot.read_xwd(data)


def area_colours(rows, top, bottom):
    return collections.Counter(pixel for row in rows[top:bottom] for pixel in row)


def looks_rendered(colours):
    """Many colours, none covering most of the area."""
    total = sum(colours.values())
    return len(colours) >= 12 and colours.most_common(1)[0][1] < total * 0.8


def preferences_text(data):
    """The preferences file the program wrote beneath its data directory."""
    for path in glob.glob(os.path.join(data, "**", "*"), recursive=True):
        if os.path.isfile(path):
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
            if "<sdl_key " in text and "volume=" in text:
                return text
    return None


def stored_volume(text):
    found = re.search(r'<sound\b[^>]*?\svolume="(-?\d+)"', text, re.S)
    return int(found.group(1)) if found else None


def stored_key(text, index):
    found = re.search(r'<sdl_key index="%d" value="(-?\d+)"' % index, text)
    return int(found.group(1)) if found else None


def film_is_whole(path):
    """The film's header gives its own length: the file's."""
    if not os.path.exists(path):
        return False
    with open(path, "rb") as f:
        data = f.read()
    return len(data) > 352 and int.from_bytes(data[0:4], "big") == len(data)


def stop(process):
    if process and process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
