#!/usr/bin/env python3
"""Network games reached from the main menu: real `corvane` programs, each on
a machine of a lab (netns_lab.py) with an X server of its own (Xvfb), its
own data and preferences directory, driven by keys held as a person holds
them, checked by what their screens show and by the files they write.

  menu_game_test.py CASE --program PATH --builder PATH [--shots DIR] [--keep DIR]
Cases:
  start_and_quit  every machine's program reaches the main menu; its own
                  screenshot key (F9) writes what the X server shows; the
                  main menu's quit key ends it with status 0
"""
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = os.path.join(HERE, "..", "..", "screen")
sys.path.insert(0, HERE)
sys.path.insert(0, SCREEN)
import netns_lab  # noqa: E402
import x_window as window  # noqa: E402
from find_test import give_broadcast_addresses  # noqa: E402
from netns_lab import Lab  # noqa: E402
from playthrough_test import MAIN_MENU, MAIN_MENU_LINES, LOGGING_ZML, menu_highlight, shows_a_picture  # noqa: E402

x_display_shot = window.x_display_shot
ARGS = None
FILM_NAME = "Corvane Recording"
PREFERENCES_NAME = "Corvane Preferences"
LOG_NAME = "Corvane Log.txt"


class Failure(AssertionError):
    pass


# ---- What the program writes ----

def read_bmp(data):
    """The rows of (red, green, blue) of an uncompressed 16-, 24- or 32-bit
    BMP, top row first."""
    if data[0:2] != b"BM":
        raise Failure("not a BMP file")
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    bits = int.from_bytes(data[28:30], "little")
    compression = int.from_bytes(data[30:34], "little")
    masks = None
    if compression == 3:
        masks = [int.from_bytes(data[54 + 4 * i:58 + 4 * i], "little") for i in range(3)]
    elif compression != 0:
        raise Failure("a compressed BMP (%d)" % compression)
    if bits == 16 and masks is None:
        masks = [0x7C00, 0x3E0, 0x1F]
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = []
    for y in range(abs(height)):
        line = data[offset + y * stride: offset + y * stride + width * step]
        if bits == 24 or (bits == 32 and masks is None):
            row = [(line[x * step + 2], line[x * step + 1], line[x * step]) for x in range(width)]
        else:
            row = []
            for x in range(width):
                pixel = int.from_bytes(line[x * step:x * step + step], "little")
                row.append(tuple(widen(pixel, mask) for mask in masks))
        rows.append(row)
    if height > 0:
        rows.reverse()
    return rows


def widen(pixel, mask):
    """A channel of a packed pixel as eight bits, its top bits repeated below
    as a display widens them."""
    shift = (mask & -mask).bit_length() - 1
    size = bin(mask).count("1")
    value = (pixel & mask) >> shift
    value <<= 8 - size
    return value | (value >> size) if size < 8 else value


def film_flags(data):
    """Every player's action flags, in order, from a film: a 352-byte header
    (big-endian length and player count first), then passes of one block per
    player, each block pairs of a count and a flags word; a count of 257
    ends the player's last block."""
    if len(data) < 352:
        raise Failure("a film of %d bytes, shorter than its header" % len(data))
    length = int.from_bytes(data[0:4], "big")
    if length != len(data):
        raise Failure("a film of %d bytes says it holds %d" % (len(data), length))
    players = int.from_bytes(data[4:6], "big")
    if not 1 <= players <= 8:
        raise Failure("a film of %d players" % players)
    flags = [[] for _ in range(players)]
    at = 352
    ended = False
    while not ended:
        finals = 0
        for player in range(players):
            taken = 0
            while taken < 256:
                if at + 6 > len(data):
                    raise Failure("a film cut inside a block")
                count = int.from_bytes(data[at:at + 2], "big", signed=True)
                word = int.from_bytes(data[at + 2:at + 6], "big")
                at += 6
                if count == 257:
                    finals += 1
                    break
                if count <= 0 or taken + count > 256:
                    raise Failure("a film block with a count of %d" % count)
                flags[player].extend([word] * count)
                taken += count
        if finals not in (0, players):
            raise Failure("a film whose players end in different passes")
        ended = finals == players
    return flags


def film_header_names(data):
    names = []
    for player in range(int.from_bytes(data[4:6], "big")):
        at = 14 + 40 * player + 6
        names.append(data[at:at + 34].split(b"\0")[0].decode("latin-1"))
    return names


# ---- One machine: an X server and the program ----

class Station:
    """A machine of the lab with its display, its home (the program's data
    directory beneath it) and the program, whose standard output is a
    terminal so that its lines come as they are written."""

    def __init__(self, lab, index, scenario, work, name, protocol):
        self.lab = lab
        self.index = index
        self.name = name
        self.home = os.path.join(work, "m%d" % index)
        self.data = os.path.join(self.home, "data")
        shutil.copytree(scenario, self.data)
        os.makedirs(os.path.join(self.data, "ZML"), exist_ok=True)
        with open(os.path.join(self.data, "ZML", "Logging.zml"), "w") as f:
            f.write(LOGGING_ZML)
        with open(os.path.join(self.data, PREFERENCES_NAME), "w") as f:
            f.write('<sole_prefs>\n<player name="%s" color="%d" team="%d"/>\n<network game_protocol="%s"/>\n'
                    '</sole_prefs>\n' % (name, index, index, protocol))
        self.server_log = open(os.path.join(self.home, "xvfb.log"), "w")
        self.server, display = window.start_xvfb(self.server_log)
        self.env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                        ASAN_OPTIONS="detect_leaks=0")
        self.process = None
        self.text = ""
        self.lock = threading.Lock()
        self.last_rows = None
        self.shots = {}

    # ---- The program ----

    def launch(self):
        self.error_path = os.path.join(self.home, "stderr")
        master, slave = pty.openpty()
        attributes = termios.tcgetattr(slave)
        attributes[1] &= ~termios.OPOST
        attributes[3] &= ~termios.ECHO
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        with open(self.error_path, "w") as errors:
            self.process = subprocess.Popen(
                ["ip", "netns", "exec", self.lab.machines[self.index].namespace, ARGS.program, "-s", "-w"],
                cwd=self.home, env=self.env, stdin=subprocess.DEVNULL, stdout=slave, stderr=errors,
                start_new_session=True)
        os.close(slave)
        threading.Thread(target=self._read, args=(master,), daemon=True).start()
        until(self, "the window", lambda: subprocess.run(
            ["xdotool", "search", "--name", "Corvane"], env=self.env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL).stdout.split(), 60)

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

    def lines(self):
        with self.lock:
            return self.text.split("\n")

    def errors(self):
        with open(self.error_path, errors="replace") as f:
            return f.read()

    def log_text(self):
        path = os.path.join(self.home, LOG_NAME)
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode("latin-1")

    def check_running(self):
        status = self.process.poll()
        if status is not None:
            raise Failure("%s: the program ended with status %d" % (self.name, status))

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 15)
                self.process.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.process.pid, 9)
                except ProcessLookupError:
                    pass
                self.process.wait()
        window.stop(self.server)
        self.server_log.close()

    def report(self):
        return "--- %s: output ---\n%s\n--- %s: standard error ---\n%s\n--- %s: log ---\n%s\n" % (
            self.name, "\n".join(self.lines())[-2500:], self.name, self.errors()[-2500:], self.name,
            self.log_text()[-2500:])

    # ---- Keys, as a person presses them ----

    def hold(self, keys, seconds=0.15):
        """The keys pressed together (in order), held, and let go."""
        keys = keys.split("+")
        subprocess.run(["xdotool", "keydown"] + keys, env=self.env, check=True, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        subprocess.run(["xdotool", "keyup"] + list(reversed(keys)), env=self.env, check=True,
                       stderr=subprocess.DEVNULL)

    def keys(self, *names, seconds=0.1):
        for name in names:
            self.hold(name, seconds)
            time.sleep(0.05)

    def type_text(self, text):
        """Each character a key of its own, as typed."""
        for character in text:
            self.keys({".": "period", " ": "space"}.get(character, character), seconds=0.08)

    # ---- Looking ----

    def shot(self):
        self.last_rows = window.shot(self.env)
        return self.last_rows

    def keep(self, what, rows=None):
        """The screen of a step, kept under its name (and written with
        --shots)."""
        rows = rows or self.last_rows
        self.shots[what] = rows
        if ARGS.shots:
            os.makedirs(ARGS.shots, exist_ok=True)
            x_display_shot.write_png(os.path.join(ARGS.shots, "%s %s.png" % (self.name, what)), rows)

    def until_screen(self, what, look, seconds=30):
        def looked():
            rows = self.shot()
            return rows if look(rows) else None
        return until(self, what, looked, seconds)

    def settled_screen(self, what, seconds=30):
        """A shot equal to the one before it: the screen has been drawn."""
        previous = [None]

        def same():
            rows = self.shot()
            if rows == previous[0]:
                return rows
            previous[0] = rows
            return None
        return until(self, what, same, seconds)

    def to_main_menu(self):
        """Past the intro's pictures, a key for each, to the main menu."""
        until(self, "the intro or the main menu", lambda: shows_a_picture(self.shot()) or menu_highlight(
            self.last_rows, MAIN_MENU_LINES) is not None, 60)
        deadline = time.monotonic() + 60
        while True:
            if menu_highlight(self.shot(), MAIN_MENU_LINES) is not None and MAIN_MENU[0] in self.lines():
                return self.last_rows
            if time.monotonic() > deadline:
                raise Failure("%s: timed out waiting for the main menu" % self.name)
            self.hold("e", 0.12)
            try:
                until(self, "the main menu", lambda: menu_highlight(self.shot(), MAIN_MENU_LINES) is not None, 0.5)
            except Failure:
                pass

    def screenshot_files(self):
        return sorted(name for name in os.listdir(self.data) if name.startswith("Screenshot_"))

    def own_screenshot(self):
        """The program's own screenshot (F9): the rows of the file it wrote."""
        before = self.screenshot_files()
        self.hold("F9", 0.12)
        written = until(self, "a screenshot file", lambda: [n for n in self.screenshot_files() if n not in before], 20)
        path = os.path.join(self.data, written[0])

        def whole():
            try:
                with open(path, "rb") as f:
                    data = f.read()
                return read_bmp(data) if len(data) > 54 and int.from_bytes(data[2:6], "little") == len(data) else None
            except Failure:
                return None
        return until(self, "the screenshot written whole", whole, 20)


def until(station, what, condition, seconds=30):
    """The condition's first true value, polled until the deadline; the
    station's program must keep running meanwhile."""
    deadline = time.monotonic() + seconds
    while True:
        if station.process:
            station.check_running()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("%s: timed out after %d s waiting for %s" % (station.name, seconds, what))
        time.sleep(0.1)


class Game:
    """The stations of one run, taken down whatever happens."""

    def __init__(self, machines, protocol="star"):
        self.machines = machines
        self.protocol = protocol
        self.stations = []

    def __enter__(self):
        self.lab = Lab(self.machines).__enter__()
        try:
            self.work = tempfile.mkdtemp(prefix="menugame-")
            scenario = os.path.join(self.work, "scenario")
            subprocess.run([ARGS.builder, scenario], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            give_broadcast_addresses(self.lab)
            for index in range(self.machines):
                self.stations.append(Station(self.lab, index, scenario, self.work, "Machine %d" % index,
                                             self.protocol))
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None and self.stations:
            print("\n".join(station.report() for station in self.stations))
        for station in self.stations:
            if station.last_rows and ARGS.shots:
                station.keep("last")
            station.stop()
        self.lab.__exit__(kind, value, trace)
        if ARGS.keep and os.path.isdir(self.work):
            shutil.rmtree(ARGS.keep, ignore_errors=True)
            shutil.copytree(self.work, ARGS.keep, ignore_dangling_symlinks=True)
        shutil.rmtree(self.work, ignore_errors=True)
        return False


# ---- The cases ----

def start_and_quit():
    with Game(3) as game:
        for station in game.stations:
            station.launch()
        for station in game.stations:
            station.keep("main menu", station.to_main_menu())
        for station in game.stations:
            shown = station.settled_screen("the main menu drawn")
            written = station.own_screenshot()
            if written != shown:
                raise Failure("%s: the program's screenshot differs from what the display shows" % station.name)
        for station in game.stations:
            station.hold("q", 0.15)
        for station in game.stations:
            code = station.process.wait(30)
            if code != 0:
                raise Failure("%s: the main menu's quit ended the program with status %s" % (station.name, code))


CASES = {
    "start_and_quit": start_and_quit,
}


def main():
    global ARGS
    parser = netns_lab.argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--shots", help="a directory for the screens of the steps, as PNG")
    parser.add_argument("--keep", help="a directory to keep the machines' homes in")
    ARGS = parser.parse_args()
    ARGS.program = os.path.abspath(ARGS.program)
    ARGS.builder = os.path.abspath(ARGS.builder)
    missing = [tool for tool in window.TOOLS if not shutil.which(tool)]
    if missing:
        netns_lab.skip("%s not installed (tools/install-deps.sh installs them)" % ", ".join(missing))
    return netns_lab.run_lab_case(CASES[ARGS.case])


if __name__ == "__main__":
    sys.exit(main())
