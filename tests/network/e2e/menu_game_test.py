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
  star, ring      a game of three machines over the protocol: the first
                  hosts (the setup dialog, a time limit of one minute, the
                  gather dialog), the third joins the gatherer it found on
                  the local network and is admitted by choosing it, the
                  second joins by address and is admitted by Auto-Gather;
                  PLAY; everyone walks and turns until the time runs out;
                  each machine shows the carnage report, and their films
                  hold the same players and flags; the settings chosen are
                  kept in the preferences; each program quits with status 0

Dialogs are told by their title lines, read letter by letter with the
letters of the golden dialog pictures' titles (the title font is of one
width); the joiners' and players' lists by the rows of the screen that
change.  The dialogs' own pictures are not compared: the player figures
take a random pose.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = os.path.join(HERE, "..", "..", "screen")
sys.path.insert(0, HERE)
sys.path.insert(0, SCREEN)
import netns_lab  # noqa: E402
import x_window as window  # noqa: E402
from find_test import give_broadcast_addresses  # noqa: E402
from netns_lab import Lab  # noqa: E402
from playthrough_test import (BLACK, LOGGING_ZML, MAIN_MENU, MAIN_MENU_LINES, PAUSE_MENU_LINES,  # noqa: E402
                              menu_highlight, shows_a_picture, shows_a_view)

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


# ---- What a screen shows ----

GOLDEN = os.path.join(HERE, "..", "..", "golden", "dialogs")


def read_png(path):
    """The rows of (red, green, blue) of an 8-bit RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    if data[:8] != b"\x89PNG\r\n\x1a\n" or depth != 8 or colour != 2:
        raise Failure("%s is not an 8-bit RGB PNG" % path)
    at, packed = 8, b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        if data[at + 4:at + 8] == b"IDAT":
            packed += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(packed)
    stride = width * 3
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 3] if x >= 3 else 0
            up = previous[x]
            corner = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = bytes(line)
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, 3)])
    return rows


def ink(rows, background=(0, 0, 0)):
    """Each row as a string with "1" where something is drawn on the
    background, "0" elsewhere: shapes compared whatever depth the display
    widened the colours to."""
    return ["".join("0" if pixel == background else "1" for pixel in row) for row in rows]


def first_text_line(rows):
    """The ink of the first line of text from the top of a dialog's picture:
    its rows from the first drawn one to the first empty one after it, cut
    to the columns drawn."""
    marks = ink(rows)
    top = next(y for y, row in enumerate(marks) if "1" in row)
    bottom = next((y for y in range(top, len(marks)) if "1" not in marks[y]), len(marks))
    band = marks[top:bottom]
    left = min(row.index("1") for row in band if "1" in row)
    right = max(row.rindex("1") for row in band if "1" in row) + 1
    return [row[left:right] for row in band]


def find_ink(marks, pattern):
    """Where the pattern of ink stands in the screen's ink, with nothing
    else drawn in the columns just beside it: (x, y) or None."""
    first = pattern[0]
    width = len(first)
    for y in range(len(marks) - len(pattern) + 1):
        x = marks[y].find(first)
        while x >= 0:
            if all(marks[y + i][x:x + width] == pattern[i] for i in range(1, len(pattern))):
                return x, y
            x = marks[y].find(first, x + 1)
    return None


# Dialogs whose title lines name the letters of the title font, in the
# default theme, which the program shows unless told otherwise.
TITLED_GOLDEN = {
    "setup_network_game": "SETUP NETWORK GAME",
    "postgame_carnage_report": "POSTGAME CARNAGE REPORT",
    "theme_chooser": "AVAILABLE THEMES",
    "environment_settings": "ENVIRONMENT SETTINGS",
    "player_settings": "PLAYER SETTINGS",
}
CELL = 8  # the title font's advance


class Titles:
    """Dialog titles found on a screen by their letters: the title font is
    of one width, so each letter of a golden picture's title is a cell of
    it.  A letter that no golden title holds matches any drawn cell that is
    none of the known letters."""

    def __init__(self):
        self.glyphs = {}
        for name, text in TITLED_GOLDEN.items():
            band = first_text_line(read_png(os.path.join(GOLDEN, name + "_default.png")))
            if len(band[0]) != CELL * len(text) - 1:
                raise Failure("the title of %s is %d pixels wide, not %d letters" % (name, len(band[0]), len(text)))
            for i, letter in enumerate(text):
                cell = tuple((row + "0")[CELL * i:CELL * (i + 1)] for row in band)
                if self.glyphs.setdefault(letter, cell) != cell:
                    raise Failure("the letter %r differs between golden titles" % letter)
        self.height = len(self.glyphs["E"])
        self.blank = tuple("0" * CELL for _ in range(self.height))
        if self.glyphs[" "] != self.blank:
            raise Failure("a space of the title font is drawn")
        self.progress = first_text_line(read_png(os.path.join(GOLDEN, "progress_default.png")))

    def cells(self, text):
        return [self.glyphs.get(letter) for letter in text]

    def shown(self, rows, text):
        """Where the title line of the text stands on the screen: (x, y) of
        its first letter, or None."""
        return self.find(ink(rows), text)

    def find(self, marks, text):
        cells = self.cells(text)
        # The longest run of known letters is looked for; the rest checked
        # beside it.
        best, start = (0, 0), 0
        for i in range(len(cells) + 1):
            if i == len(cells) or cells[i] is None:
                if i - start > best[1] - best[0]:
                    best = (start, i)
                start = i + 1
        first, last = best
        run = ["".join(cell[r] for cell in cells[first:last]) for r in range(self.height)]
        y_from = 0
        while True:
            found = find_ink(marks[y_from:], run)
            if found is None:
                return None
            x, y = found[0] - CELL * first, found[1] + y_from
            if x >= 1 and self.letters_match(marks, x, y, cells) and self.clear_beside(marks, x, y, len(cells)):
                return x, y
            y_from = y + 1

    def letters_match(self, marks, x, y, cells):
        known = set(self.glyphs.values())
        for i, cell in enumerate(cells):
            seen = tuple(marks[y + r][x + CELL * i:x + CELL * (i + 1)] for r in range(self.height))
            if cell is None:
                if seen in known or seen == self.blank:
                    return False
            elif seen != cell:
                return False
        return True

    def clear_beside(self, marks, x, y, count):
        """Nothing drawn in the three cells before the first letter and after
        the last: the whole title, not words of a longer one."""
        for r in range(self.height):
            row = marks[y + r]
            if "1" in row[max(0, x - 3 * CELL):x] or "1" in row[x + CELL * count:x + CELL * (count + 3)]:
                return False
        return True

    def progress_shown(self, rows):
        """The gatherer's progress dialog while it sends the map to its
        joiners, by its message line."""
        return find_ink(ink(rows), self.progress)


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
        self.program = None
        self.process = None
        self.last_rows = None
        self.shots = {}

    # ---- The program ----

    def launch(self):
        self.program = window.TerminalProgram(
            ["ip", "netns", "exec", self.lab.machines[self.index].namespace, ARGS.program, "-s", "-w"],
            self.home, self.env, os.path.join(self.home, "stderr"))
        self.process = self.program.process
        until(self, "the window", lambda: subprocess.run(
            ["xdotool", "search", "--name", "Corvane"], env=self.env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL).stdout.split(), 60)

    def lines(self):
        return self.program.lines() if self.program else [""]

    def count(self, line):
        return self.lines().count(line)

    def errors(self):
        return self.program.errors()

    def log_text(self):
        return window.written_text(os.path.join(self.home, LOG_NAME))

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
        return until(self, what, window.looked(self.shot, look), seconds)

    def settled_screen(self, what, seconds=30):
        """A shot equal to the one before it: the screen has been drawn."""
        return until(self, what, window.settled(self.shot), seconds)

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

    def quit_from_main_menu(self):
        """Every station's main menu quits, and each program ends well."""
        for station in self.stations:
            station.hold("q", 0.15)
        for station in self.stations:
            code = station.process.wait(30)
            if code != 0:
                raise Failure("%s: the main menu's quit ended the program with status %s" % (station.name, code))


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
        game.quit_from_main_menu()


def check_films(game, players, ticks):
    """Every machine wrote a film of the game; the films hold the same
    players and the same action flags for each tick the game ran, and the
    players moved.  A film keeps the flags as the protocol delivered them,
    so one may hold a tick or two beyond the game's end that another
    lacks."""
    films = {}
    for station in game.stations:
        path = os.path.join(station.data, FILM_NAME)
        until(station, "the film written whole", lambda: window.film_is_whole(path), 30)
        with open(path, "rb") as f:
            data = f.read()
        films[station.name] = (film_header_names(data), film_flags(data))
    first = game.stations[0].name
    names, flags = films[first]
    if sorted(names) != sorted(players):
        raise Failure("%s's film holds the players %s, not %s" % (first, names, players))
    lengths = {}
    for name, (other_names, other_flags) in films.items():
        if other_names != names:
            raise Failure("%s's film holds the players %s, %s's %s" % (name, other_names, first, names))
        for player, words in enumerate(other_flags):
            if len(words) < ticks:
                raise Failure("%s's film holds %d ticks of player %d, not the game's %d" % (
                    name, len(words), player, ticks))
            mine = flags[player][:ticks]
            if words[:ticks] != mine:
                at = next(i for i, (a, b) in enumerate(zip(mine, words)) if a != b)
                raise Failure("the films of %s and %s differ in player %d's flags from tick %d" % (
                    first, name, player, at))
            lengths.setdefault(name, set()).add(len(words))
    for player, words in enumerate(flags):
        if len(set(words[:ticks])) < 3:
            raise Failure("player %s's flags hardly changed: %s" % (names[player], sorted(set(words))))
    return lengths


TITLES = None
# Rows of the dialogs on the 640 x 480 screen.  The join dialog: the
# gatherer selector and the line of the join's target below it; the
# chat target of its second page and its gathered players.  The gather dialog:
# its list of waiting joiners and its gathered players.
TARGET_TOP, TARGET_BOTTOM = 124, 151
PAGE_TOP, PAGE_BOTTOM = 300, 330
JOINED_TOP, JOINED_BOTTOM = 190, 260
LIST_TOP, LIST_BOTTOM = 80, 125
PLAYERS_TOP, PLAYERS_BOTTOM = 160, 290


def dialog_up(station, title, what, seconds=30):
    """The settled screen of the dialog, recognised by its title line."""
    station.until_screen(what, lambda rows: TITLES.shown(rows, title), seconds)
    rows = station.settled_screen(what + " drawn")
    if not TITLES.shown(rows, title):
        raise Failure("%s: %s went away" % (station.name, what))
    station.keep(title.lower(), rows)
    return rows


def differs(a, b, top, bottom):
    return any(a[y] != b[y] for y in range(top, bottom))


def choose_found_gatherer(joiner, dialog):
    """The join dialog's gatherer selector (five down from the name) opened
    and its first found gatherer chosen; again until one was found.  The
    line of the join's target then shows the gatherer: the screen differs
    from the dialog as it opened in the rows below the Join address."""
    joiner.keys(*["Down"] * 5)
    deadline = time.monotonic() + 40
    while True:
        joiner.keys("Return")
        joiner.settled_screen("the gatherers' list drawn")
        joiner.keys("Down", "Return")
        rows = joiner.settled_screen("the gatherer chosen")
        if TITLES.shown(rows, "JOIN NETWORK GAME") and differs(rows, dialog, TARGET_TOP, TARGET_BOTTOM):
            return rows
        if time.monotonic() > deadline:
            raise Failure("%s: no gatherer found on the local network" % joiner.name)
        time.sleep(1)


def join_pressed(joiner, before):
    """JOIN (two down from the gatherer selector, past FIND INTERNET GAME):
    the dialog turns to its page of the gathered players."""
    joiner.keys("Down", "Down", "Return")
    rows = joiner.until_screen("the join dialog's second page", lambda rows: TITLES.shown(
        rows, "JOIN NETWORK GAME") and differs(rows, before, PAGE_TOP, PAGE_BOTTOM))
    joiner.keep("join dialog waiting", joiner.settled_screen("the second page drawn"))
    return rows


def accepted(joiner):
    """The joiner accepted into the game: its second page shows the
    gathered players, which it leaves empty while it waits."""
    return joiner.until_screen("the joiner accepted", lambda rows: TITLES.shown(rows, "JOIN NETWORK GAME") and any(
        pixel != BLACK for row in rows[JOINED_TOP:JOINED_BOTTOM] for pixel in row), 30)


def menu_game(protocol):
    global TITLES
    TITLES = Titles()
    with Game(3, protocol) as game:
        host, by_address, by_finding = game.stations
        for station in game.stations:
            station.launch()
        for station in game.stations:
            station.to_main_menu()

        # The host's setup: a game of one minute.  The focus starts on the
        # section selector; one down is the name, seven more the time limit,
        # seven more OK.
        host.hold("g", 0.15)
        setup = dialog_up(host, "SETUP NETWORK GAME", "the setup dialog")
        host.keys(*["Down"] * 8)
        host.keys("BackSpace", "BackSpace", "BackSpace")
        host.type_text("1")
        host.keep("setup with a time limit of 1", host.settled_screen("the time limit typed"))
        host.keys(*["Down"] * 7)
        host.keys("Return")
        gather = dialog_up(host, "GATHER NETWORK GAME", "the gather dialog")
        if TITLES.shown(setup, "GATHER NETWORK GAME"):
            raise Failure("the setup dialog's screen passed for the gather dialog's")

        # The joiner that finds its gatherer on the local network.
        by_finding.hold("j", 0.15)
        finding = dialog_up(by_finding, "JOIN NETWORK GAME", "the join dialog")
        found = choose_found_gatherer(by_finding, finding)
        by_finding.keep("join dialog with the found gatherer", found)
        join_pressed(by_finding, found)

        # The host sees it among the joiners, as it arrives, and admits it
        # by choosing it: the list has the focus from the start.
        listed = host.until_screen("the joiner listed in the gather dialog", lambda rows: differs(
            rows, gather, LIST_TOP, LIST_BOTTOM), 30)
        host.keep("gather dialog with a joiner", listed)
        host.keys("Return")
        accepted(by_finding)
        host.until_screen("the joiner among the gathered players", lambda rows: differs(
            rows, listed, PLAYERS_TOP, PLAYERS_BOTTOM))

        # Auto-Gather on (next after the list), then the joiner by address.
        host.keys("Tab", "Return")
        switched = host.settled_screen("Auto-Gather switched")
        host.keep("gather dialog with Auto-Gather", switched)
        by_address.hold("j", 0.15)
        addressing = dialog_up(by_address, "JOIN NETWORK GAME", "the join dialog")
        by_address.keys("Down", "Down", "Down", "Return", "Down")
        by_address.type_text(game.lab.machines[0].address)
        typed = by_address.until_screen("the join's target shown", lambda rows: differs(
            rows, addressing, TARGET_TOP, TARGET_BOTTOM))
        by_address.keep("join dialog with an address", by_address.settled_screen("the address typed"))
        by_address.keys("Down")
        join_pressed(by_address, typed)
        accepted(by_address)

        # The host shows it among the gathered players.
        gathered = host.until_screen("the second joiner among the gathered players", lambda rows: differs(
            rows, switched, PLAYERS_TOP, PLAYERS_BOTTOM))
        gathered = host.settled_screen("the gather dialog with both joiners")
        host.keep("gather dialog with both joiners", gathered)
        # PLAY, next after Auto-Gather.
        host.keys("Tab")
        starts = {station.name: station.count("start_game.4") for station in game.stations}
        host.keys("Return")
        progress = []

        def started(station):
            rows = station.shot()
            if station is host and not progress and TITLES.progress_shown(rows):
                progress.append(rows)
                station.keep("progress", rows)
            if station.count("start_game.4") <= starts[station.name]:
                return False
            never_paused(station, rows)
            return shows_a_view(rows)

        def never_paused(station, rows):
            """The Return that pressed PLAY may still be held as the game
            begins: it must not open the pause menu as START."""
            if menu_highlight(rows, PAUSE_MENU_LINES) is not None:
                station.keep("pause menu after PLAY", rows)
                raise Failure("%s: the pause menu opened as the game began" % station.name)
        for station in game.stations:
            until(station, "the game", lambda: started(station), 60)
        print("the host's progress dialog was %s" % ("seen" if progress else "not seen"))

        # Everyone plays: walks and turns, as the game's time runs out.
        for round in range(3):
            for station in game.stations:
                never_paused(station, station.shot())
                station.hold("y", 0.3)
                station.hold("Left" if (round + station.index) % 2 else "Right", 0.2)
        for station in game.stations:
            dialog_up(station, "POSTGAME CARNAGE REPORT", "the carnage report", 120)
        # The report's focus is on its selector: Escape leaves it.
        for station in game.stations:
            station.keys("Escape")
        for station in game.stations:
            station.until_screen("the main menu after the game",
                                 lambda rows: menu_highlight(rows, MAIN_MENU_LINES) is not None)

        # The game's minute of ticks.
        lengths = check_films(game, [station.name for station in game.stations], 60 * 30)
        print("the films hold the same flags of %d players; their lengths: %s" % (
            len(game.stations), ", ".join("%s %s" % (name, sorted(n)) for name, n in sorted(lengths.items()))))
        check_preferences(game)
        game.quit_from_main_menu()


def check_preferences(game):
    """The settings chosen in the dialogs kept: the host's time limit, the
    joiner's address."""
    host, by_address = game.stations[0], game.stations[1]
    text = window.preferences_text(host.data) or ""
    limit = re.search(r'<network\b[^>]*?\stime_limit="(\d+)"', text, re.S)
    if not limit or int(limit.group(1)) != 60 * 30:
        raise Failure("the host's preferences hold the time limit %s, not one minute" % (
            limit.group(1) if limit else None))
    text = window.preferences_text(by_address.data) or ""
    for attribute, value in (("join_by_address", "true"), ("join_address", game.lab.machines[0].address)):
        if '%s="%s"' % (attribute, value) not in text:
            raise Failure("%s's preferences do not hold %s=\"%s\"" % (by_address.name, attribute, value))


CASES = {
    "start_and_quit": start_and_quit,
    "star": lambda: menu_game("star"),
    "ring": lambda: menu_game("ring"),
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
