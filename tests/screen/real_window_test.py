#!/usr/bin/env python3
"""The program in a real X window: Xvfb, the sample scenario; the preferences
opened from the main menu by keys, the volume and a key binding changed and
accepted; one press of an arrow moving the menu's highlight one entry; a new
game started and walked by keys for a few seconds, then a shot of the X
display that must show a rendered view over the HUD area, not a blank or
one-coloured screen; START opening the pause menu, which stays until START
is pressed again; SIGTERM ending the program with its film whole; last the
program started again, after which the preferences file still holds the
volume and the key.  Exits 77 (skipped) when Xvfb, xdotool or xwd is
missing."""

import argparse
import collections
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x_display_shot  # noqa: E402

SKIP = 77


def start_xvfb(log):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--shot", help="where to keep the last shot as PNG")
    parser.add_argument("--expect-hud", action="store_true", help="the HUD area must be drawn too")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.builder = os.path.abspath(args.builder)

    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed (tools/install-deps.sh installs them)" % ", ".join(missing))
        return SKIP

    work = tempfile.mkdtemp(prefix="corvane-window-")
    log = open(os.path.join(work, "log"), "w+")
    server = game = None
    try:
        subprocess.run([args.builder, os.path.join(work, "data")], check=True, stdout=log, stderr=log)
        # The view is what is looked at: no chapter picture stands before it.
        os.remove(os.path.join(work, "data", "Map.resources"))
        server, display = start_xvfb(log)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   ASAN_OPTIONS="detect_leaks=0")
        data = os.path.join(work, "data")

        def key(*words):
            subprocess.run(["xdotool"] + list(words), env=env, check=True, stderr=subprocess.DEVNULL)

        def start_game(output_name):
            """The program up to its main menu; its process and window."""
            output_path = os.path.join(work, output_name)
            output = open(output_path, "w")
            process = subprocess.Popen([args.program, "-s", "-w"], cwd=work, env=env, stdout=output, stderr=output)
            output.close()

            def window():
                found = subprocess.run(["xdotool", "search", "--name", "Corvane"], env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
                return found[0].decode() if found else None

            found_window = wait_for(window, 30, "the window")

            # The intro pictures give way to a key each (one ends a picture's
            # fade, the next the picture); the program names the main menu's
            # highlighted entry on its output once the menu is up.
            def main_menu_up():
                if process.poll() is not None:
                    raise RuntimeError("the program ended with status %d" % process.returncode)
                with open(output_path) as text:
                    if "New Game\n" in text.read():
                        return True
                key("key", "--window", found_window, "space")
                return False

            wait_for(main_menu_up, 60, "the main menu")
            return process, found_window

        game, win = start_game("log-first-run")
        before = wait_for(lambda: preferences_text(data), 10, "the preferences file")
        old_volume = stored_volume(before)
        if old_volume is None:
            raise RuntimeError("the preferences file holds no volume")
        # The slider shows volumes 0 to 7; one step left, or right from 0.
        opened_at = min(max(old_volume, 0), 7)
        step, new_volume = ("Left", opened_at - 1) if opened_at > 0 else ("Right", 1)
        new_key, new_key_code = "k", 107

        def keys_to_dialog(*names):
            for name in names:
                key("key", "--window", win, name)
                time.sleep(0.15)

        def screen_changes(from_rows):
            return lambda: shot(env) != from_rows

        # "p" opens the preferences; PLAYER has the focus, two down is SOUND.
        menu = shot(env)
        key("key", "--window", win, "p")
        wait_for(screen_changes(menu), 20, "the preferences dialog")
        time.sleep(0.5)
        main_dialog = shot(env)
        keys_to_dialog("Down", "Down", "Return")
        wait_for(screen_changes(main_dialog), 20, "the sound dialog")
        time.sleep(0.5)
        # Quality has the focus; seven down is Volume, one more ACCEPT.
        keys_to_dialog(*(["Down"] * 7 + [step, "Down", "Return"]))
        wait_for(lambda: stored_volume(preferences_text(data) or "") == new_volume, 20,
                 "volume %d in the preferences file" % new_volume)
        time.sleep(0.5)
        # Back on SOUND: CONTROLS is next; in it eight down is CONFIGURE KEYBOARD.
        keys_to_dialog("Down", "Return")
        time.sleep(1)
        keys_to_dialog(*(["Down"] * 8 + ["Return"]))
        time.sleep(1)
        # "Move Forward" has the focus: Return waits for a key, the key moves
        # the focus on; up from the second field wraps to CANCEL, then ACCEPT.
        keys_to_dialog("Return", new_key, "Up", "Up", "Up", "Return")
        wait_for(lambda: stored_key(preferences_text(data) or "", 0) == new_key_code, 20,
                 "key %d for Move Forward in the preferences file" % new_key_code)
        time.sleep(0.5)
        # Escape leaves the controls dialog, then the preferences.
        keys_to_dialog("Escape")
        time.sleep(1)
        keys_to_dialog("Escape")
        time.sleep(1)
        def hold(name, seconds=0.2):
            key("keydown", "--window", win, name)
            time.sleep(seconds)
            key("keyup", "--window", win, name)

        def highlights():
            with open(os.path.join(work, "log-first-run")) as text:
                return [line for line in text.read().split("\n")
                        if line in ("New Game", "Load Game", "Options", "Exit")]

        # One press of an arrow held as a person holds it is one step.
        before = len(highlights())
        hold("Down", 0.3)
        time.sleep(0.5)
        moved = highlights()[before:]
        hold("Up", 0.3)
        time.sleep(0.5)
        # The main menu takes "n" for a new game; then a few steps forward
        # and a turn.
        key("key", "--window", win, "n")
        wait_for(lambda: looks_rendered(area_colours(shot(env), 0, 320)), 30, "a rendered view")
        for keys in (["Up"], ["Left"], ["Up"]):
            key("keydown", "--window", win, *keys)
            time.sleep(0.7)
            key("keyup", "--window", win, *keys)
        if game.poll() is not None:
            raise RuntimeError("the program ended with status %d" % game.returncode)
        rows = shot(env)
        if args.shot:
            x_display_shot.write_png(args.shot, rows)

        # START (Return) opens the pause menu, on a black screen; the press
        # that opened it does not close it, the next one does.
        hold("Return", 0.25)
        time.sleep(1.5)
        pause_menu_stays = not looks_rendered(area_colours(shot(env), 0, 320))
        hold("Return", 0.2)
        time.sleep(1.5)
        game_resumed = looks_rendered(area_colours(shot(env), 0, 320))

        view = area_colours(rows, 0, 320)
        hud = area_colours(rows, 320, 480)
        print("view: %d colours, the commonest on %d of %d pixels" %
              (len(view), view.most_common(1)[0][1], sum(view.values())))
        print("HUD area: %d colours" % len(hud))
        failures = []
        if not looks_rendered(view):
            failures.append("the view is blank or nearly one colour")
        if len(area_colours(rows, 0, 480)) < 12:
            failures.append("the screen is blank or nearly one colour")
        # The view stops where the HUD area begins: the lowest view row and
        # the first HUD row do not continue each other.
        if rows[319] == rows[320]:
            failures.append("the view runs into the HUD area")
        if args.expect_hud and len(hud) < 4:
            failures.append("the HUD area is not drawn")
        if moved != ["Load Game"]:
            failures.append("one press of Down moved the main menu's highlight through %s" % moved)
        if not pause_menu_stays:
            failures.append("the pause menu did not stay open after the START that opened it")
        if not game_resumed:
            failures.append("START in the pause menu did not go back to the game")

        # SIGTERM ends the game as a quit does: its film is written whole.
        stop(game)
        if game.returncode != 0:
            failures.append("after SIGTERM the program ended with status %s" % game.returncode)
        if not film_is_whole(os.path.join(data, "Corvane Recording")):
            failures.append("after SIGTERM the film is not whole")
        # Start again: the preferences file still holds both changes.
        game, win = start_game("log-second-run")
        stop(game)
        after = preferences_text(data) or ""
        if stored_volume(after) != new_volume:
            failures.append("after a restart the volume is %s, not %d" % (stored_volume(after), new_volume))
        if stored_key(after, 0) != new_key_code:
            failures.append("after a restart Move Forward's key is %s, not %d" %
                            (stored_key(after, 0), new_key_code))
        for failure in failures:
            print("FAILED: " + failure)
        return 1 if failures else 0
    except (RuntimeError, subprocess.CalledProcessError) as error:
        log.seek(0)
        output = log.read()
        for name in ("log-first-run", "log-second-run"):
            path = os.path.join(work, name)
            if os.path.exists(path):
                with open(path) as text:
                    output += "--- %s ---\n%s" % (name, text.read()[-3000:])
        print("FAILED: %s\n--- log ---\n%s" % (error, output[-6000:]))
        return 1
    finally:
        for process in (game, server):
            stop(process)
        log.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
