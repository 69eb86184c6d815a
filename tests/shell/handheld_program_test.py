#!/usr/bin/env python3
"""The device's program, with the handheld's own layers, under the emulator.

The emulator looks up the program's absolute paths under its -L directory
first, so a sparse file at DIR/dev/mem stands for the memory device: the
program maps its register window from it, and the test holds buttons by
writing the registers there, as a person holds them. X from the main menu
begins a game (its first entry), which starts the film; a SIGTERM then ends
the game and the program as a quit does, with status 0 and the film whole.

With --package, the program runs from the card's directory that the package
script makes, started by its start script from another directory, as the
handheld's menu starts it (the program behind a wrapper that runs it through
the emulator).

  handheld_program_test.py --emulator qemu-arm,-cpu,ti925t --program corvane --builder build_scenario
      [--package tools/device-package.sh --strip STRIP]
"""
import argparse
import os
import shlex
import signal
import stat
import struct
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


def package_faults(package):
    """What is wrong with the card's directory: its entries, the program's
    form (a stripped static 32-bit little-endian ARM executable), the start
    script and the scenario."""
    faults = []
    entries = sorted(os.listdir(package))
    if entries != ["corvane", "corvane.gpe", "data"]:
        faults.append("the card's directory holds %s" % entries)
        return faults
    with open(os.path.join(package, "corvane"), "rb") as f:
        elf = f.read()
    if elf[:4] != b"\x7fELF" or elf[4] != 1 or elf[5] != 1:
        return faults + ["the program is not a 32-bit little-endian ELF file"]
    e_type, e_machine = struct.unpack_from("<HH", elf, 16)
    phoff, shoff = struct.unpack_from("<II", elf, 28)
    phentsize, phnum, shentsize, shnum, shstrndx = struct.unpack_from("<HHHHH", elf, 42)
    if e_type != 2 or e_machine != 40:
        faults.append("the program is not an ARM executable (type %d, machine %d)" % (e_type, e_machine))
    for i in range(phnum):
        if struct.unpack_from("<I", elf, phoff + i * phentsize)[0] == 3:  # PT_INTERP
            faults.append("the program asks for a dynamic loader")
    for i in range(shnum):
        if struct.unpack_from("<I", elf, shoff + i * shentsize + 4)[0] == 2:  # SHT_SYMTAB
            faults.append("the program is not stripped")
    script = os.path.join(package, "corvane.gpe")
    if not os.stat(script).st_mode & stat.S_IXUSR:
        faults.append("the start script is not executable")
    if not open(script).read().startswith("#!/bin/sh\n"):
        faults.append("the start script is not a shell script")
    data = os.path.join(package, "data")
    for name in ["Map", "Shapes", "Sounds", "Images", "Fonts", "Physics Model", "Music", "Themes"]:
        if not os.path.exists(os.path.join(data, name)):
            faults.append("the scenario has no %s" % name)
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", required=True, help="the emulator's words, separated by commas")
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--package", help="the script that makes the card's directory")
    parser.add_argument("--strip", help="the toolchain's strip, for --package")
    args = parser.parse_args()
    emulator = [word for word in args.emulator.split(",") if word]

    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "root")
        if args.package:
            card = os.path.join(work, "card")
            made = subprocess.run([args.package, args.program, args.builder, args.strip, card]
                                  + emulator, stdout=subprocess.PIPE, text=True, check=True)
            home = made.stdout.strip().splitlines()[-1]
            faults = package_faults(home)
            if faults:
                print("\n".join(faults))
                return 1
            # This machine runs the program through the emulator.
            os.rename(os.path.join(home, "corvane"), os.path.join(home, "corvane.arm"))
            wrapper = os.path.join(home, "corvane")
            with open(wrapper, "w") as f:
                f.write("#!/bin/sh\nexec %s -L %s ./corvane.arm \"$@\"\n"
                        % (" ".join(shlex.quote(w) for w in emulator), shlex.quote(root)))
            os.chmod(wrapper, 0o755)
            command = [os.path.join(home, "corvane.gpe")]
            started_in = work
        else:
            home = work
            subprocess.run(emulator + [args.builder, os.path.join(work, "data")], check=True,
                           stdout=subprocess.DEVNULL)
            command = emulator + ["-L", root, args.program]
            started_in = work
        os.makedirs(os.path.join(root, "dev"))
        registers = os.path.join(root, "dev", "mem")
        descriptor = os.open(registers, os.O_RDWR | os.O_CREAT, 0o600)
        os.ftruncate(descriptor, WINDOW_BASE + WINDOW_SIZE)
        os.pwrite(descriptor, b"\xff" * WINDOW_SIZE, WINDOW_BASE)  # nothing pressed

        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        output = open(os.path.join(work, "output.txt"), "w")
        program = subprocess.Popen(command, cwd=started_in, env=env,
                                   stdout=output, stderr=subprocess.STDOUT)
        film = os.path.join(home, "data", "Corvane Recording")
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
        log_path = os.path.join(home, "Corvane Log.txt")
        log = open(log_path, errors="replace").read() if os.path.exists(log_path) else ""
        if "/dev/mem" in log:
            failures.append("the register window was not mapped: " + log)
        if failures:
            print("\n".join(failures))
            print(open(os.path.join(work, "output.txt"), errors="replace").read())
            return 1
    print("the main menu took X from the register window; the game's film is whole"
          + (" (started by the card's start script)" if args.package else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
