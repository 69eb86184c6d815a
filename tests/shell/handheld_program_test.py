#!/usr/bin/env python3
"""The device's program, with the handheld's own layers, under the emulator.

The emulator looks up the program's absolute paths under its -L directory
first, so a sparse file at DIR/dev/mem stands for the memory device: the
program maps its register window from it, and the test holds buttons by
writing the registers there, as a person holds them. X from the main menu
begins a game (its first entry), which starts the film; a SIGTERM then ends
the game and the program as a quit does, with status 0 and the film whole.

  handheld_program_test.py --emulator qemu-arm,-cpu,ti925t --program corvane --builder build_scenario
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

WINDOW_BASE = 0xC0000000
WINDOW_SIZE = 0x10000
BUTTONS_REGISTER = 0x1184
X_BUTTON = 1 << 14
TAP_S, GAP_S = 0.12, 0.13


def set_buttons(descriptor, word):
    # Active-low, little-endian; the low byte of the register is not read.
    value = ~word & 0xFFFF | 0x00FF
    os.pwrite(descriptor, bytes([value & 0xFF, value >> 8]), WINDOW_BASE + BUTTONS_REGISTER)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", required=True, help="the emulator's words, separated by commas")
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    args = parser.parse_args()
    emulator = [word for word in args.emulator.split(",") if word]

    with tempfile.TemporaryDirectory() as work:
        subprocess.run(emulator + [args.builder, os.path.join(work, "data")], check=True,
                       stdout=subprocess.DEVNULL)
        root = os.path.join(work, "root")
        os.makedirs(os.path.join(root, "dev"))
        registers = os.path.join(root, "dev", "mem")
        descriptor = os.open(registers, os.O_RDWR | os.O_CREAT, 0o600)
        os.ftruncate(descriptor, WINDOW_BASE + WINDOW_SIZE)
        os.pwrite(descriptor, b"\xff" * WINDOW_SIZE, WINDOW_BASE)  # nothing pressed

        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        output = open(os.path.join(work, "output.txt"), "w")
        program = subprocess.Popen(emulator + ["-L", root, args.program], cwd=work, env=env,
                                   stdout=output, stderr=subprocess.STDOUT)
        film = os.path.join(work, "data", "Corvane Recording")
        failures = []
        try:
            deadline = time.monotonic() + 240
            while not os.path.exists(film) and program.poll() is None and time.monotonic() < deadline:
                set_buttons(descriptor, X_BUTTON)
                time.sleep(TAP_S)
                set_buttons(descriptor, 0)
                time.sleep(GAP_S)
            if not os.path.exists(film):
                failures.append("X from the main menu began no game (no film)")
            if program.poll() is None:
                program.send_signal(signal.SIGTERM)
            status = program.wait(timeout=120)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait()
            output.close()
            os.close(descriptor)

        if status != 0:
            failures.append("the program ended with status %d" % status)
        if os.path.exists(film):
            with open(film, "rb") as f:
                written = f.read()
            if len(written) <= 352 or int.from_bytes(written[:4], "big") != len(written):
                failures.append("the film is not whole: %d bytes" % len(written))
        log_path = os.path.join(work, "Corvane Log.txt")
        log = open(log_path, errors="replace").read() if os.path.exists(log_path) else ""
        if "/dev/mem" in log:
            failures.append("the register window was not mapped: " + log)
        if failures:
            print("\n".join(failures))
            print(open(os.path.join(work, "output.txt"), errors="replace").read())
            return 1
    print("the main menu took X from the register window; the game's film is whole")
    return 0


if __name__ == "__main__":
    sys.exit(main())
