"""What the tests that run the program in a real X window share: an Xvfb
server, polls with a deadline, shots of the display read through xwd, the
look of a rendered view, the preferences file and the film as the program
writes them, a program whose output comes on a terminal, and stopping a
process.  The playthrough (playthrough_test.py)
and the damaged-preferences test (tests/shell/preferences_window_test.py)
build on it."""

import collections
import glob
import os
import pty
import re
import signal
import subprocess
import sys
import termios
import threading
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


def looked(shot, look):
    """A condition for a poll: the shot that the look accepts, else None."""
    def condition():
        rows = shot()
        return rows if look(rows) else None
    return condition


def settled(shot):
    """A condition for a poll: a shot equal to the one before it (the screen
    has been drawn), else None."""
    previous = [None]

    def condition():
        rows = shot()
        if rows == previous[0]:
            return rows
        previous[0] = rows
        return None
    return condition


def area_colours(rows, top, bottom):
    return collections.Counter(pixel for row in rows[top:bottom] for pixel in row)


def looks_rendered(colours):
    """Many colours, none covering most of the area."""
    total = sum(colours.values())
    return len(colours) >= 12 and colours.most_common(1)[0][1] < total * 0.8


def written_text(path):
    """A file the program writes, as text; "" before it is written."""
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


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


class TerminalProgram:
    """A program started with its standard output on a terminal, so that it
    comes line by line as the program writes it, and its standard error in
    a file."""

    def __init__(self, command, cwd, env, error_path):
        self.error_path = error_path
        master, slave = pty.openpty()
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST  # lines as written, no carriage returns
        attributes[3] &= ~termios.ECHO
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        with open(error_path, "w") as errors:
            self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=slave,
                                            stderr=errors, start_new_session=True)
        os.close(slave)
        self.lock = threading.Lock()
        self.text = ""
        self.reader = threading.Thread(target=self._read, args=(master,), daemon=True)
        self.reader.start()

    def _read(self, master):
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                break
            with self.lock:
                self.text += chunk.decode("latin-1")
        os.close(master)

    def output(self):
        with self.lock:
            return self.text

    def lines(self):
        return self.output().split("\n")

    def count(self, line):
        return self.lines().count(line)

    def errors(self):
        with open(self.error_path, errors="replace") as f:
            return f.read()


def stop(process):
    if process and process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
