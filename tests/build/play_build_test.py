#!/usr/bin/env python3
"""./play.sh builds the game and the scenario builder, nothing of the tests,
benchmarks or fuzzers: the targets its build step names, followed through
every input ninja knows of in a configured build tree, reach none of them."""

import argparse
import os
import re
import shlex
import subprocess
import sys

SKIP = 77
# Sources and programs a player has no use for.
NOT_FOR_PLAYING = [re.compile(p) for p in (
    r"/tests/", r"/bench/", r"/fuzz/", r"/tools/world_trace/", r"/tools/render_view/",
    r"/tools/dialog_view/", r"gtest", r"gmock", r"benchmark")]


def build_targets(script):
    """The targets of the script's `cmake --build` line; None when it names none (all)."""
    with open(script) as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if words[:2] == ["cmake", "--build"]:
                if "--target" not in words:
                    return None
                at = words.index("--target") + 1
                names = []
                for word in words[at:]:
                    if word.startswith("-"):
                        break
                    names.append(word)
                return names
    raise SystemExit("no `cmake --build` line in " + script)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--build", required=True, help="a configured Ninja build tree")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.build, "build.ninja")):
        print("skipped: not a Ninja build tree")
        return SKIP

    targets = build_targets(args.script)
    if targets is None:
        targets = ["all"]
    print("play.sh builds: " + " ".join(targets))
    # Programs of the top directory by their names; the tools' under tools/.
    found = subprocess.run(["ninja", "-C", args.build, "-t", "targets", "all"], check=True,
                           stdout=subprocess.PIPE, text=True).stdout
    known = {line.split(":")[0] for line in found.splitlines()}
    paths = []
    for name in targets:
        for candidate in (name, "tools/" + name):
            if candidate in known:
                paths.append(candidate)
                break
        else:
            print("play.sh names an unknown target: " + name)
            return 1
    inputs = subprocess.run(["ninja", "-C", args.build, "-t", "inputs"] + paths, check=True,
                            stdout=subprocess.PIPE, text=True).stdout.splitlines()
    unwanted = sorted({i for i in inputs if any(p.search(i) for p in NOT_FOR_PLAYING)})
    if unwanted:
        print("play.sh builds what playing does not need, %d inputs, among them:" % len(unwanted))
        for item in unwanted[:15]:
            print("  " + item)
        return 1
    print("%d inputs, all the game's" % len(inputs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
