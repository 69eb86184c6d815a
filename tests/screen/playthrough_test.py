#!/usr/bin/env python3
"""A playthrough of the program in a real X window (Xvfb, the sample
scenario), by keys held as a person holds them, each step checked on the
screen and in the files the program writes:

  intro        a picture shows before the main menu; keys end the pictures
  main menu    each press of an arrow moves the highlight one entry: the
               entry's text comes on the output, the screen shows it red
  new game     X on New Game; the chapter picture gives way to a key; a view
               is rendered over the HUD area
  walking      the view changes as the player walks and turns
  pause menu   START opens it and it stays open after START is let go
  saving       Save Game in the pause menu into slot 1, Alt+S into slot 2:
               the files appear in "Saved Games", the log tells each save's
               level, tick and world hash
  damaged slot Load Game in the pause menu of a slot that does not load:
               one alert, the list again, the game goes on
  quit         Quit Game in the pause menu: back to the main menu, the film
               whole
  load game    slot 1 loads with the level, tick and world hash it was
               saved with; the loaded game is not recorded
  film         the film, copied into the recordings' slot 1, replayed by the
               main menu's replay key: the world moves, the replay ends by
               itself in the main menu
  terminal     Ember Works from the start-level chooser (Shift+Control+n):
               walking along the walls from the start into the console's
               niche, turning until the action key reaches the console; the
               terminal takes the view's place, its keys page it through
               the console's pictures, Escape leaves it
  preferences  the volume and a key changed in the dialogs, kept in the file
  exit         Exit in the main menu ends the program with status 0
  restart      the preferences still hold both changes, the new key walks;
               SIGTERM during a game ends the program with status 0 and the
               film whole

Waits poll for what they wait for, with generous deadlines.  The last shot
is kept as a PNG (--shot).  Exits 77 (skipped) when Xvfb, xdotool or xwd is
missing."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x_window as window  # noqa: E402

x_display_shot = window.x_display_shot

MAIN_MENU = ("New Game", "Load Game", "Options", "Exit")
BLACK = (0, 0, 0)
# The menus' red as a 24-bit display shows the 16-bit screen's, and as it is.
REDS = ((248, 0, 0), (255, 0, 0))
# The text lines of the handheld menus: the baseline of the first and the
# step between them.
MAIN_MENU_LINES = (50, 20, 4)
PAUSE_MENU_LINES = (20, 20, 4)
SLOT_LINES = (20, 15, 10)
# The view above the HUD.
VIEW_BOTTOM = 320
# The terminal's frame: 320 x 240 in the middle of the view.
TERMINAL_FRAME = (160, 40, 480, 280)

LOG_NAME = "Corvane Log.txt"
SAVE_LINE = re.compile(r"(Saved|Loaded) game '([^']*)': level (-?\d+), tick (-?\d+), world hash ([0-9a-f]{16})")
# The log written line by line, so that it can be read while the program
# runs.
LOGGING_ZML = '<solenari><logging><logging_domain domain="global" flush="true"/></logging></solenari>\n'


class Failure(Exception):
    pass


class Timeout(Failure):
    """A wait that ran out: a try that can be made again."""


# ---- What the screen shows ----

def text_bands(rows):
    """On a black screen: the runs of rows holding anything but black, as
    (top, bottom, holds red) with bottom exclusive; None when the screen is
    not black but for text."""
    bottom = len(rows)
    lit = 0
    bands = []
    start = None
    red = False
    for y in range(bottom):
        row = rows[y]
        count = len(row) - row.count(BLACK)
        lit += count
        if count:
            if start is None:
                start, red = y, False
            red = red or any(colour in row for colour in REDS)
        elif start is not None:
            bands.append((start, y, red))
            start = None
    if start is not None:
        bands.append((start, bottom, red))
    if lit > bottom * len(rows[0]) * 0.06:
        return None
    return bands


def menu_highlight(rows, lines):
    """The highlighted line of a handheld menu whose lines stand at the
    baselines (first, step, count), or None when the screen shows no such
    menu: every line drawn, nothing else above the last, one line red."""
    first, step, count = lines
    bands = text_bands(rows)
    if bands is None:
        return None
    last = first + step * (count - 1)
    shown = [None] * count
    for top, bottom, red in bands:
        if top > last + step:
            continue  # the main menu's build text, far below
        # A line's glyphs end at its baseline, or a few rows below it.
        index = (bottom - first + step // 2) // step
        if index < 0 or index >= count or abs(bottom - (first + index * step)) > 5 or shown[index] is not None:
            return None
        shown[index] = red
    if None in shown or shown.count(True) != 1:
        return None
    return shown.index(True)


def view_colours(rows):
    return window.area_colours(rows, 0, VIEW_BOTTOM)


def shows_a_view(rows):
    return window.looks_rendered(view_colours(rows)) and len(window.area_colours(rows, VIEW_BOTTOM, 480)) >= 4


def shows_a_picture(rows):
    """A full-screen picture: many colours, little black."""
    colours = window.area_colours(rows, 0, len(rows))
    return len(colours) >= 12 and colours[BLACK] < sum(colours.values()) * 0.5


def shows_a_terminal(rows):
    """The terminal in the view's place: black around its frame, its header's
    red text inside, the HUD still below."""
    left, top, right, bottom = TERMINAL_FRAME
    for row in rows[0:VIEW_BOTTOM]:
        if row[0:left - 4].count(BLACK) != left - 4 or row[right + 4:].count(BLACK) != len(row) - right - 4:
            return False
    header = [pixel for row in rows[top:top + 20] for pixel in row[left:right]]
    reddish = sum(1 for r, g, b in header if r > 150 and g < 90 and b < 90)
    return reddish > 50 and len(window.area_colours(rows, VIEW_BOTTOM, 480)) >= 4


def picture_pixels(rows):
    """What the terminal's frame holds but for its bands: a picture lights
    many more pixels than text does."""
    left, top, right, bottom = TERMINAL_FRAME
    return sum(len(row) - row.count(BLACK) for row in (r[left + 10:right - 10] for r in rows[top + 20:bottom - 20]))


def shows_an_alert(rows):
    """An alert: black but for text in the middle, none of it red, in bands
    apart (its title, its message, its button).  The one line of a level's
    loading progress is none."""
    bands = text_bands(rows)
    return bool(bands) and len(bands) >= 2 and all(140 <= top and bottom <= 340 and not red
                                                   for top, bottom, red in bands)


def changed_fraction(a, b, top=0, bottom=VIEW_BOTTOM, left=0, right=640):
    changed = sum(1 for y in range(top, bottom) for x in range(left, right) if a[y][x] != b[y][x])
    return changed / float((bottom - top) * (right - left))


def damaged_saved_game(data):
    """The saved game with the first trigger of its player's first weapon in
    state 32, which no trigger has: the level loader refuses it."""
    at = data.find(b"weap")
    if at < 0:
        raise Failure("the saved game holds no weapons")
    # The entry's header (tag, next, length, offset), then its records.
    start = at + 16
    return data[:start + 10] + bytes([0, 32]) + data[start + 12:]


def log_saves(text):
    """The saves and loads the log tells: (what, name, level, tick, hash)."""
    return [(m.group(1), m.group(2), int(m.group(3)), int(m.group(4)), m.group(5)) for m in SAVE_LINE.finditer(text)]


# ---- The program ----

class Program(window.TerminalProgram):
    """One run of the program in the window, its output on a terminal."""

    def __init__(self, args, work, env, name):
        self.name = name
        super().__init__([args.program, "-s", "-w"], work, env, os.path.join(work, name + ".stderr"))

    def highlights(self):
        """The main menu's highlighted entries as the output names them, each
        run of one entry once (a redraw names the entry again)."""
        named = []
        for line in self.lines():
            if line in MAIN_MENU and (not named or named[-1] != line):
                named.append(line)
        return named

    def check_running(self):
        status = self.process.poll()
        if status is not None:
            raise Failure("the program ended with status %d" % status)


class Playthrough:
    def __init__(self, args, work, env):
        self.args = args
        self.work = work
        self.env = env
        self.data = os.path.join(work, "data")
        self.saved_games = os.path.join(self.data, "Saved Games")
        self.film = os.path.join(self.data, "Corvane Recording")
        self.program = None
        self.runs = []
        self.last_rows = None
        self.step = "start"
        self.step_times = []

    # ---- Keys, as a person presses them ----

    def xdotool(self, *words):
        subprocess.run(["xdotool"] + list(words), env=self.env, check=True, stderr=subprocess.DEVNULL)

    def hold(self, keys, seconds=0.15):
        """The keys pressed together (in order), held, and let go."""
        keys = keys.split("+")
        self.xdotool("keydown", *keys)
        time.sleep(seconds)
        self.xdotool("keyup", *reversed(keys))

    # ---- Looking ----

    def shot(self):
        self.last_rows = window.shot(self.env)
        return self.last_rows

    def until(self, what, condition, seconds=30, running=True):
        """The condition's first true value; the program must keep running
        meanwhile, unless told otherwise."""
        deadline = time.monotonic() + seconds
        while True:
            if self.program and running:
                self.program.check_running()
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Timeout("timed out after %d s waiting for %s" % (seconds, what))
            time.sleep(0.1)

    def until_screen(self, what, look, seconds=30):
        """The first shot that the look accepts."""
        return self.until(what, window.looked(self.shot, look), seconds)

    def press_until(self, keys, what, condition, seconds=60, every=1.5, hold=0.12):
        """Presses the keys, then gives the condition a while; again until
        it holds."""
        deadline = time.monotonic() + seconds
        while True:
            self.hold(keys, hold)
            try:
                return self.until(what, condition, min(every, max(0.0, deadline - time.monotonic())))
            except Timeout:
                if time.monotonic() > deadline:
                    raise Timeout("timed out after %d s pressing %s for %s" % (seconds, keys, what))

    def settled_screen(self, what, seconds=30):
        """A shot equal to the one before it: the screen has been drawn."""
        return self.until(what, window.settled(self.shot), seconds)

    def log_text(self):
        return window.written_text(os.path.join(self.work, LOG_NAME))

    def begin(self, step):
        """A step begins; the last shot of the one before is kept when asked."""
        if self.args.shots and self.last_rows:
            os.makedirs(self.args.shots, exist_ok=True)
            name = "%02d %s.png" % (len(self.step_times), self.step)
            x_display_shot.write_png(os.path.join(self.args.shots, name), self.last_rows)
        now = time.monotonic()
        self.step_times.append((step, now))
        self.step = step
        print("-- %s" % step, flush=True)

    # ---- The program's runs ----

    def launch(self, name):
        self.program = Program(self.args, self.work, self.env, name)
        self.runs.append(self.program)

        def window_up():
            found = subprocess.run(["xdotool", "search", "--name", "Corvane"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            return bool(found)
        self.until("the window", window_up, 60)

    def to_main_menu(self):
        """The intro's pictures, a key for each, up to the main menu; whether a
        picture came first."""
        first = self.until_screen("the intro or the main menu", lambda rows: shows_a_picture(rows) or menu_highlight(
            rows, MAIN_MENU_LINES) is not None, 60)

        def main_menu_up():
            return menu_highlight(self.shot(), MAIN_MENU_LINES) == 0 and "New Game" in self.program.lines()
        self.press_until("e", "the main menu", main_menu_up, 60, every=0.5)
        return shows_a_picture(first)

    def menu_step(self, key, lines, expected, what):
        self.hold(key, 0.2)
        self.until_screen("%s with line %d red" % (what, expected), lambda rows: menu_highlight(rows, lines) == expected)

    def main_menu_step(self, key, expected):
        self.hold(key, 0.2)
        self.until("%s named on the output" % MAIN_MENU[expected],
                   lambda: self.program.highlights()[-1:] == [MAIN_MENU[expected]])
        self.until_screen("the main menu with %s red" % MAIN_MENU[expected],
                          lambda rows: menu_highlight(rows, MAIN_MENU_LINES) == expected)

    def enter_game(self, what, starts_before):
        """Past the chapter picture (a key) and any alert (Escape), into the
        game; its first rendered view."""
        def started():
            if self.program.count("start_game.4") > starts_before:
                return True
            rows = self.shot()
            # Escape in a game ends a replay: only for an alert before it.
            if shows_an_alert(rows) and self.program.count("start_game.4") == starts_before:
                # Escape stands in for no button: it cannot reach the game.
                self.hold("Escape", 0.12)
            return False
        self.press_until("e", what, started, 60, every=0.8)
        return self.until_screen("a rendered view of " + what, shows_a_view)

    def walk(self, keys, what, from_rows, seconds=0.3):
        """Holds the keys until most of the view differs from the one given."""
        def moved():
            rows = self.shot()
            return rows if changed_fraction(from_rows, rows) > 0.3 else None
        return self.press_until(keys, what, moved, 30, every=1.0, hold=seconds)

    def save_line(self, what, name):
        def found():
            for line in log_saves(self.log_text()):
                if line[0] == what and line[1] == name:
                    return line
            return None
        return self.until("the log line of %s '%s'" % (what.lower(), name), found)

    def film_bytes(self):
        with open(self.film, "rb") as f:
            return f.read()

    # ---- The steps ----

    def run(self):
        failures = []

        def check(condition, message):
            if not condition:
                print("FAILED: " + message)
                failures.append(message)

        os.makedirs(os.path.join(self.data, "ZML"), exist_ok=True)
        with open(os.path.join(self.data, "ZML", "Logging.zml"), "w") as f:
            f.write(LOGGING_ZML)

        self.begin("intro")
        self.launch("first-run")
        check(self.to_main_menu(), "no intro picture before the main menu")

        self.begin("main menu")
        for key, expected in (("Down", 1), ("Down", 2), ("Up", 1), ("Up", 0)):
            self.main_menu_step(key, expected)
        moved = self.program.highlights()
        check(moved == ["New Game", "Load Game", "Options", "Load Game", "New Game"],
              "four presses of the arrows moved the main menu's highlight through %s" % moved)

        self.begin("new game")
        starts = self.program.count("start_game.4")
        self.hold("x", 0.15)
        first_view = self.enter_game("the new game", starts)
        view = view_colours(first_view)
        print("view: %d colours, the commonest on %d of %d pixels" %
              (len(view), view.most_common(1)[0][1], sum(view.values())))
        check(len(window.area_colours(first_view, 0, 480)) >= 12, "the screen is blank or nearly one colour")
        # The view stops where the HUD area begins: the lowest view row and
        # the first HUD row do not continue each other.
        check(first_view[VIEW_BOTTOM - 1] != first_view[VIEW_BOTTOM], "the view runs into the HUD area")
        if self.args.expect_hud:
            check(len(window.area_colours(first_view, VIEW_BOTTOM, 480)) >= 4, "the HUD area is not drawn")

        self.begin("walking")
        walked = self.walk("y", "the view to change as the player walks", first_view)
        self.walk("Left", "the view to change as the player turns", walked)

        self.begin("pause menu")
        self.menu_step("Return", PAUSE_MENU_LINES, 0, "the pause menu")
        # START was let go as the menu opened: the menu stays.
        stays_until = time.monotonic() + 1.5
        while time.monotonic() < stays_until:
            check(menu_highlight(self.shot(), PAUSE_MENU_LINES) == 0, "the pause menu closed by itself")
            if failures:
                break

        self.begin("save from the pause menu")
        self.menu_step("x", SLOT_LINES, 0, "the save slots")
        self.hold("x", 0.15)
        first_save = self.save_line("Saved", "Save 1")
        check(os.path.isfile(os.path.join(self.saved_games, "Save 1")), "no Save 1 in Saved Games")
        resumed = self.until_screen("the game to go on after the save", shows_a_view)

        self.begin("save by Alt+S")
        # The world runs on before the second save.
        self.walk("Right", "the view to change as the player turns back", resumed)
        self.menu_step("alt+s", SLOT_LINES, 0, "the save slots after Alt+S")
        self.menu_step("Down", SLOT_LINES, 1, "slot 2 chosen")
        self.hold("x", 0.15)
        second_save = self.save_line("Saved", "Save 2")
        check(os.path.isfile(os.path.join(self.saved_games, "Save 2")), "no Save 2 in Saved Games")
        check(second_save[3] > first_save[3], "the second save (tick %d) is not later than the first (tick %d)" %
              (second_save[3], first_save[3]))
        self.until_screen("the game to go on after the second save", shows_a_view)

        self.begin("a damaged slot")
        # Slot 3: the first save with what the level loader checks damaged.
        with open(os.path.join(self.saved_games, "Save 1"), "rb") as f:
            damaged = damaged_saved_game(f.read())
        with open(os.path.join(self.saved_games, "Save 3"), "wb") as f:
            f.write(damaged)
        self.until_screen("the game before the damaged slot", shows_a_view)
        self.menu_step("Return", PAUSE_MENU_LINES, 0, "the pause menu")
        self.menu_step("Down", PAUSE_MENU_LINES, 1, "Load Game chosen")
        self.menu_step("x", SLOT_LINES, 0, "the saved games to load")
        self.menu_step("Down", SLOT_LINES, 1, "slot 2 chosen")
        self.menu_step("Down", SLOT_LINES, 2, "slot 3 chosen")
        self.hold("x", 0.15)
        self.until_screen("the alert of the damaged slot", shows_an_alert)
        # One failure, one alert: OK, and the list is back.
        self.hold("Return", 0.12)
        back = self.until_screen("the list after the alert",
                                 lambda rows: shows_an_alert(rows) or menu_highlight(rows, SLOT_LINES) is not None)
        check(not shows_an_alert(back), "a second alert followed the damaged slot's")
        if shows_an_alert(back):
            self.hold("Return", 0.12)
        self.menu_step("a", PAUSE_MENU_LINES, 1, "the pause menu after the list")
        self.hold("Return", 0.15)
        after = self.until_screen("the game to go on after the damaged slot", shows_a_view)
        check(not any(line[1] == "Save 3" for line in log_saves(self.log_text())), "the damaged slot was loaded")
        check("refusing a damaged level" in self.log_text(), "the log does not tell why the slot did not load")
        self.walk("Left", "the view to change as the player turns after the damaged slot", after)

        self.begin("quit")
        named = self.program.count("New Game")
        self.menu_step("Return", PAUSE_MENU_LINES, 0, "the pause menu")
        for entry in (1, 2, 3):
            self.menu_step("Down", PAUSE_MENU_LINES, entry, "the pause menu's entry %d" % entry)
        self.hold("x", 0.15)
        self.until_screen("the main menu after Quit Game", lambda rows: menu_highlight(rows, MAIN_MENU_LINES) == 0)
        self.until("the main menu's entry named on the output", lambda: self.program.count("New Game") > named)
        self.until("the film written whole", lambda: window.film_is_whole(self.film))
        film = self.film_bytes()

        self.begin("load game")
        starts = self.program.count("start_game.4")
        self.main_menu_step("Down", 1)
        self.menu_step("x", SLOT_LINES, 0, "the saved games to load")
        self.hold("x", 0.15)
        loaded = self.save_line("Loaded", "Save 1")
        check(loaded[2:] == first_save[2:],
              "Save 1 was saved at level %d, tick %d, world hash %s and loaded at level %d, tick %d, world hash %s" %
              (first_save[2:] + loaded[2:]))
        self.until("the loaded game", lambda: self.program.count("start_game.4") > starts)
        self.until_screen("a rendered view of the loaded game", shows_a_view)
        self.hold("alt+q", 0.15)
        self.until_screen("the main menu after Alt+Q", lambda rows: menu_highlight(rows, MAIN_MENU_LINES) == 1)
        check(self.film_bytes() == film, "the loaded game was recorded over the film")

        self.begin("film")
        # The replay key's list shows the saved games' slots and opens the
        # recordings' own: the film goes there as a player copies it.
        shutil.copyfile(self.film, os.path.join(self.data, "Recordings", "Save 1"))
        starts = self.program.count("start_game.4")
        self.menu_step("r", SLOT_LINES, 0, "the films to replay")
        self.hold("x", 0.15)
        replay_view = self.enter_game("the replay", starts)
        views = [replay_view]
        for _ in range(4):
            self.hold("bracketright", 0.1)  # faster

        def replay_over():
            rows = self.shot()
            if menu_highlight(rows, MAIN_MENU_LINES) == 1:
                return True
            if shows_a_view(rows) and changed_fraction(views[-1], rows) > 0.3:
                views.append(rows)
            return False
        self.until("the replay to end in the main menu", replay_over, 90)
        check(len(views) >= 3, "the replay showed %d different views, not a moving world" % len(views))

        self.begin("terminal")
        self.terminal(check)

        self.begin("preferences")
        self.preferences(check)

        self.begin("exit")
        self.main_menu_step("Down", 2)
        self.main_menu_step("Down", 3)
        self.hold("x", 0.15)
        self.until("the program to end", lambda: self.program.process.poll() is not None, running=False)
        check(self.program.process.returncode == 0, "Exit ended the program with status %d" %
              self.program.process.returncode)
        self.program = None

        self.begin("restart")
        self.launch("second-run")
        self.to_main_menu()
        after = window.preferences_text(self.data) or ""
        check(window.stored_volume(after) == self.new_volume,
              "after a restart the volume is %s, not %d" % (window.stored_volume(after), self.new_volume))
        check(window.stored_key(after, 0) == self.new_key_code,
              "after a restart Move Forward's key is %s, not %d" % (window.stored_key(after, 0), self.new_key_code))
        starts = self.program.count("start_game.4")
        self.hold("n", 0.15)
        view = self.enter_game("a new game after the restart", starts)
        self.walk(self.new_key, "the view to change as the player walks by the new key", view)
        # SIGTERM ends the game as a quit does: its film is written whole.
        window.stop(self.program.process)
        check(self.program.process.returncode == 0,
              "after SIGTERM the program ended with status %s" % self.program.process.returncode)
        check(window.film_is_whole(self.film), "after SIGTERM the film is not whole")
        self.program = None
        return failures

    def terminal(self, check):
        # The chooser: the second level is Ember Works.
        starts = self.program.count("start_game.4")
        menu = self.shot()
        self.hold("shift+ctrl+n", 0.15)
        self.until_screen("the start-level chooser", lambda rows: rows != menu and menu_highlight(rows, MAIN_MENU_LINES)
                          is None)
        chooser = self.settled_screen("the start-level chooser drawn")
        self.hold("Down", 0.15)
        self.until_screen("Ember Works chosen", lambda rows: rows != chooser)
        self.hold("Return", 0.15)
        start = self.enter_game("Ember Works", starts)

        # The console stands at the back of a niche off the west wall, level
        # with the starts, which face east.  Walls lead there from either
        # start: left to the north wall, back to the corner, then back and
        # right along the west wall, which gives way to the niche.
        for keys, presses in (("z", 12), ("KP_5", 6), ("KP_5+x", 12)):
            for _ in range(presses):
                self.hold(keys, 0.3)
        self.program.check_running()
        moved = changed_fraction(start, self.shot())
        check(moved > 0.3, "walking from the start changed only %.0f%% of the view" % (100 * moved))
        # A turn of a few tens of degrees at a time, each followed by the
        # action key, until it reaches the console behind.
        opened = None
        for attempt in range(24):
            self.hold("Left", 0.2)
            self.hold("Tab", 0.12)
            try:
                opened = self.until_screen("the terminal", shows_a_terminal, 1.0)
                break
            except Timeout:
                pass
        check(opened is not None, "no terminal opened")
        if opened is not None:
            print("a terminal opened after %d presses of the action key" % (attempt + 1))
            self.page_terminal(check, opened)
        self.hold("alt+q", 0.15)
        self.until_screen("the main menu after Ember Works", lambda rows: menu_highlight(rows, MAIN_MENU_LINES) == 1)

    def page_terminal(self, check, opened):
        """Down pages the terminal three times; the console shows its
        pictures on the way (the relay on the walk beside it has none)."""
        left, top, right, bottom = TERMINAL_FRAME
        pages = [opened]
        for page in range(3):
            self.hold("Down", 0.12)
            turned = self.until_screen(
                "the terminal's next page",
                lambda rows: not shows_a_terminal(rows) or changed_fraction(
                    pages[-1], rows, top + 20, bottom - 20, left, right) > 0.01)
            if not shows_a_terminal(turned):
                check(False, "the terminal closed at the press of Down on its page %d" % len(pages))
                break
            pages.append(turned)
        print("terminal pages: lit pixels %s" % [picture_pixels(rows) for rows in pages])
        check(any(picture_pixels(rows) > 10000 for rows in pages), "the terminal showed none of the console's pictures")
        if shows_a_terminal(self.shot()):
            self.hold("Escape", 0.12)
            self.until_screen("the view after the terminal", shows_a_view)

    def preferences(self, check):
        before = self.until("the preferences file", lambda: window.preferences_text(self.data), 10)
        old_volume = window.stored_volume(before)
        if old_volume is None:
            raise Failure("the preferences file holds no volume")
        # The slider shows volumes 0 to 7; one step left, or right from 0.
        opened_at = min(max(old_volume, 0), 7)
        step, self.new_volume = ("Left", opened_at - 1) if opened_at > 0 else ("Right", 1)
        self.new_key, self.new_key_code = "k", 107

        def keys(*names):
            for name in names:
                self.hold(name, 0.1)
                time.sleep(0.05)

        def next_dialog(what, from_rows):
            self.until_screen(what, lambda rows: rows != from_rows)
            return self.settled_screen(what + " drawn")

        # "p" opens the preferences; PLAYER has the focus, two down is SOUND.
        menu = self.shot()
        keys("p")
        main_dialog = next_dialog("the preferences dialog", menu)
        keys("Down", "Down", "Return")
        next_dialog("the sound dialog", main_dialog)
        # Quality has the focus; seven down is Volume, one more ACCEPT.
        keys(*(["Down"] * 7 + [step, "Down", "Return"]))
        self.until("volume %d in the preferences file" % self.new_volume,
                   lambda: window.stored_volume(window.preferences_text(self.data) or "") == self.new_volume)
        back = next_dialog("the preferences dialog again", None)
        # CONTROLS is next; in it eight down is CONFIGURE KEYBOARD.
        keys("Down", "Return")
        controls = next_dialog("the controls dialog", back)
        keys(*(["Down"] * 8 + ["Return"]))
        next_dialog("the keyboard dialog", controls)
        # "Move Forward" has the focus: Return waits for a key, the key moves
        # the focus on; up from the second field wraps to CANCEL, then ACCEPT.
        keys("Return", self.new_key, "Up", "Up", "Up", "Return")
        self.until("key %d for Move Forward in the preferences file" % self.new_key_code,
                   lambda: window.stored_key(window.preferences_text(self.data) or "", 0) == self.new_key_code)
        # Escape leaves the controls dialog, then the preferences.
        controls = next_dialog("the controls dialog again", None)
        keys("Escape")
        next_dialog("the preferences dialog once more", controls)
        keys("Escape")
        self.until_screen("the main menu after the preferences",
                          lambda rows: menu_highlight(rows, MAIN_MENU_LINES) is not None)

    def report(self):
        """What the runs wrote, for a failure."""
        text = ""
        for run in self.runs:
            text += "--- %s: output ---\n%s\n--- %s: standard error ---\n%s\n" % (
                run.name, run.output()[-3000:], run.name, run.errors()[-3000:])
        text += "--- %s ---\n%s\n" % (LOG_NAME, self.log_text()[-3000:])
        return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--shot", help="where to keep the last shot as PNG")
    parser.add_argument("--expect-hud", action="store_true", help="the HUD area must be drawn too")
    parser.add_argument("--shots", help="a directory for the last shot of each step, as PNG")
    parser.add_argument("--keep", action="store_true", help="keep the working directory")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.builder = os.path.abspath(args.builder)

    return run_in_window(args, "corvane-playthrough-", Playthrough, print_step_times)


def print_step_times(play):
    times = play.step_times
    print("times: " + ", ".join("%s %.1f s" % (times[i][0], times[i + 1][1] - times[i][1])
                                for i in range(len(times) - 1)))


def run_in_window(args, prefix, make, at_end=None):
    """Builds the sample scenario, starts Xvfb and runs make(args, work,
    env).run(); 0 when it passes, 1 when it fails, SKIP without the tools.
    The window's programs are stopped and the working directory removed
    (kept with --keep) whatever happens."""
    missing = [tool for tool in window.TOOLS if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed (tools/install-deps.sh installs them)" % ", ".join(missing))
        return window.SKIP

    work = tempfile.mkdtemp(prefix=prefix)
    log = open(os.path.join(work, "log"), "w+")
    server = None
    test = None
    started = time.monotonic()
    try:
        subprocess.run([args.builder, os.path.join(work, "data")], check=True, stdout=log, stderr=log)
        server, display = window.start_xvfb(log)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   ASAN_OPTIONS="detect_leaks=0")
        test = make(args, work, env)
        failures = test.run()
        if failures:
            print(test.report())
        return 1 if failures else 0
    except (Failure, RuntimeError, subprocess.CalledProcessError) as error:
        log.seek(0)
        print("FAILED in step %s: %s" % (test.step if test else "setup", error))
        print(test.report() if test else "")
        print("--- setup ---\n" + log.read()[-3000:])
        return 1
    finally:
        if test:
            test.begin("end")
            if args.shot and test.last_rows:
                x_display_shot.write_png(args.shot, test.last_rows)
            if at_end:
                at_end(test)
            for run in test.runs:
                window.stop(run.process)
        window.stop(server)
        print("whole run %.1f s" % (time.monotonic() - started))
        log.close()
        if args.keep:
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
