#!/usr/bin/env python3
"""The Cistern Gate's level script in a real X window (Xvfb, the sample
scenario), by keys held as a person holds them:

  fly-in    a new game begins in the script's camera: the view differs from
            the player's own and changes from shot to shot as the camera
            flies from the gallery into the hall; then the player's view
            comes back, his weapon in hand (the weapon stays where it is on
            the screen while the view turns); Alt+Q ends that game
  the key   in a new game, probes from the hall's north wall southwards, a little further
            east each time, until the walk up the step onto the high ledge
            takes the key: the alarm's message comes on the screen, and the
            view moves while no key is held as the script takes the player
            back a few steps
  fighters  the two fighters the alarm makes come up to the ledge: the
            motion sensor, which showed no hostile blip before, shows them
  film      after Alt+Q the film is written whole; replayed from the main
            menu it flies in again, takes the key again (the alarm's message
            on the screen) and the sensor shows the fighters again; the
            replay ends by itself in the main menu

Waits poll for what they wait for, with generous deadlines.  Exits 77
(skipped) when Xvfb, xdotool or xwd is missing."""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import playthrough_test as play  # noqa: E402
import x_window as window  # noqa: E402

# The text's white as a 24-bit display shows the 16-bit screen's.
WHITE_AT_LEAST = 240
# The on-screen messages stand in the view's top rows.
MESSAGE_ROWS = (0, 60)


def message_columns(rows):
    """The columns of the top rows holding white pixels with their black
    shadow below and to the right: the shadowed text of the on-screen
    messages."""
    top, bottom = MESSAGE_ROWS
    columns = set()
    for y in range(top, bottom - 2):
        row, below = rows[y], rows[y + 2]
        for x in range(0, len(row) - 2):
            if min(row[x]) >= WHITE_AT_LEAST and (rows[y + 1][x + 1] == play.BLACK or below[x + 2] == play.BLACK):
                columns.add(x)
    return columns


def shows_a_long_message(rows):
    """A line of text along most of the view's top: the alarm's message
    ("Alarm! Guards are coming for the key!")."""
    columns = message_columns(rows)
    return len(columns) > 200 and max(columns) - min(columns) > 400


# Rows and columns within the weapon's barrel held at the view's bottom.
WEAPON = (275, 318, 310, 328)
# The motion sensor's round in the HUD, and its hostile blips' red.
SENSOR = (15, 335, 145, 465)


def hostile_blips(rows):
    """The red blips of the motion sensor, as groups of touching pixels."""
    left, top, right, bottom = SENSOR
    red = set((x, y) for y in range(top, bottom) for x in range(left, right)
              if rows[y][x][0] > 150 and rows[y][x][1] < 100 and rows[y][x][2] < 100)
    blips = 0
    while red:
        blips += 1
        todo = [red.pop()]
        while todo:
            x, y = todo.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if (x + dx, y + dy) in red:
                        red.remove((x + dx, y + dy))
                        todo.append((x + dx, y + dy))
    return blips


class ScriptedLevel(play.Playthrough):

    def shots_for(self, seconds):
        """Shots as fast as they come for the seconds: (time, rows)."""
        taken = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.program.check_running()
            taken.append((time.monotonic(), self.shot()))
        return taken

    def blips_after(self, seconds):
        """The most hostile blips the sensor shows in shots over the seconds."""
        return max(hostile_blips(rows) for _, rows in self.shots_for(seconds))

    def new_game(self, what):
        """A new game from the main menu: its first rendered view."""
        starts = self.program.count("start_game.4")
        self.hold("x", 0.15)
        return self.enter_game(what, starts)

    def own_view(self):
        """The player's own view once the fly-in has handed it back: it stays
        (nothing moves in the hall while he stands still)."""
        stills = [None]

        def own_view_back():
            rows = self.shot()
            if stills[0] is not None and play.changed_fraction(stills[0], rows) < 0.02:
                return rows
            stills[0] = rows
            return None
        return self.until("the player's own view", own_view_back, 30)

    def run(self):
        failures = []

        def check(condition, message):
            if not condition:
                print("FAILED: " + message)
                failures.append(message)

        os.makedirs(os.path.join(self.data, "ZML"), exist_ok=True)
        with open(os.path.join(self.data, "ZML", "Logging.zml"), "w") as f:
            f.write(play.LOGGING_ZML)

        self.begin("main menu")
        self.launch("run")
        self.to_main_menu()

        self.begin("fly-in")
        first = self.new_game("the new game")
        flight = [first] + [rows for _, rows in self.shots_for(1.5)]
        own = self.own_view()
        moving = sum(1 for i in range(len(flight) - 1) if play.changed_fraction(flight[i], flight[i + 1]) > 0.1)
        apart = min(play.changed_fraction(rows, own) for rows in flight)
        print("fly-in: %d shots, %d changes of more than a tenth, the nearest %.2f from the player's view" %
              (len(flight), moving, apart))
        check(moving >= 3, "the view changed %d times in the fly-in's first second and a half" % moving)
        check(apart > 0.3, "a view of the fly-in is the player's own but for %.0f%%" % (100 * apart))
        check(shows_a_long_message(own) is False, "a message stands in the player's view before the key")
        # The weapon in hand: a turn moves the whole view but the weapon.
        turned = self.walk("Left", "the view to change as the player turns", own)
        weapon = play.changed_fraction(own, turned, *WEAPON)
        print("fly-in: the turn changed %.0f%% of the view, %.0f%% of the weapon's place" %
              (100 * play.changed_fraction(own, turned), 100 * weapon))
        check(weapon < 0.1, "the weapon's place changed by %.0f%% as the player turned" % (100 * weapon))
        # A turn and its turn back are rarely the same angle, and the probes
        # for the key need the facing the player starts with: a game of its
        # own for them.
        self.hold("alt+q", 0.15)
        self.until_screen("the main menu after Alt+Q",
                          lambda rows: play.menu_highlight(rows, play.MAIN_MENU_LINES) is not None)

        self.begin("the key")
        self.new_game("the game for the key")
        own = self.own_view()
        # The key lies on the high ledge, up the step at the hall's east
        # side; the player faces south.  Each probe starts from the hall's
        # north wall, a sidestep further east than the one before, and walks
        # south: in the hall into its south wall or the column, up the step
        # onto the ledge where the key is.
        taken = None
        blips_before = hostile_blips(own)
        # The walks are long enough for a slow machine: a walk past a wall
        # only presses against it.
        for probe in range(30):
            for _ in range(8):
                self.hold("KP_5", 0.3)
            self.hold("z", 0.25)
            for _ in range(8):
                self.hold("KP_8", 0.25)
                rows = self.shot()
                if shows_a_long_message(rows):
                    taken = rows
                    break
                blips_before = hostile_blips(rows)
            if taken:
                break
        if taken is None:
            raise play.Failure("no probe took the key")
        print("the key: taken by probe %d" % (probe + 1))

        # The script takes the player back a few steps while nothing is
        # held: most of the view changes.
        staggered = max(play.changed_fraction(taken, rows) for _, rows in self.shots_for(1.0))
        print("the key: %.0f%% of the view changed as the player staggered" % (100 * staggered))
        check(staggered > 0.3, "only %.0f%% of the view changed after the alarm with no key held" %
              (100 * staggered))

        self.begin("fighters")
        # The fighters the alarm made walk up: hostile blips on the motion
        # sensor where there were none.
        blips = self.blips_after(4.0)
        print("fighters: %d hostile blips before the key, then up to %d" % (blips_before, blips))
        check(blips_before == 0, "the motion sensor showed %d hostile blips before the key" % blips_before)
        check(blips >= 2, "the motion sensor showed at most %d hostile blips after the alarm" % blips)

        self.begin("film")
        self.hold("alt+q", 0.15)
        self.until_screen("the main menu after Alt+Q",
                          lambda rows: play.menu_highlight(rows, play.MAIN_MENU_LINES) is not None)
        self.until("the film written whole", lambda: window.film_is_whole(self.film))
        # The replay key opens the recordings' slots: the film goes there as
        # a player copies it.
        shutil.copyfile(self.film, os.path.join(self.data, "Recordings", "Save 1"))
        starts = self.program.count("start_game.4")
        self.menu_step("r", play.SLOT_LINES, 0, "the films to replay")
        self.hold("x", 0.15)
        replay = self.enter_game("the replay", starts)
        flown = [replay] + [rows for _, rows in self.shots_for(1.5)]
        moving = sum(1 for i in range(len(flown) - 1) if play.changed_fraction(flown[i], flown[i + 1]) > 0.1)
        check(moving >= 3, "the replay's fly-in changed the view %d times in a second and a half" % moving)
        # The film's keys take the player to the key again: the alarm, and
        # its fighters on the sensor.
        self.until_screen("the alarm's message in the replay", shows_a_long_message, 120)
        blips = self.blips_after(4.0)
        print("film: the replay took the key; up to %d hostile blips after" % blips)
        check(blips >= 2, "in the replay the motion sensor showed at most %d hostile blips after the alarm" % blips)
        self.until_screen("the replay to end in the main menu",
                          lambda rows: play.menu_highlight(rows, play.MAIN_MENU_LINES) is not None, 120)
        return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--shot", help="where to keep the last shot as PNG")
    parser.add_argument("--shots", help="a directory for shots of the steps, as PNG")
    parser.add_argument("--keep", action="store_true", help="keep the working directory")
    args = parser.parse_args()
    for name in ("program", "builder"):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    return play.run_in_window(args, "corvane-scripted-level-", ScriptedLevel)

if __name__ == "__main__":
    sys.exit(main())
