"""The lines the network game driver prints (tools/network_driver.cpp):
"TICK HASH [FLAGS...]" for each tick, "TICK - WHAT" for what happened."""
import re

TICK = re.compile(r"^(\d+) ([0-9a-f]{16})((?: [0-9a-f]{8})*)$")
EVENT = re.compile(r"^(\d+) - (.+)$")


def hash_lines(text):
    """Every tick's line as a tuple of its words (tick, hash, flags...)."""
    return [tuple(line.split()) for line in text.splitlines() if TICK.match(line)]


def event_lines(text):
    """Every event as (tick, what)."""
    found = []
    for line in text.splitlines():
        match = EVENT.match(line)
        if match:
            found.append((int(match.group(1)), match.group(2)))
    return found
