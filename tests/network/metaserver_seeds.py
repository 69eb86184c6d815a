#!/usr/bin/env python3
"""Writes the seeds of the lobby messages' fuzz target: one byte naming the
type (its place among the twelve the client decodes), then a body packed by
metaserver_struct.py, whole or cut short.

  metaserver_seeds.py DIRECTORY
"""
import os
import sys

import metaserver_struct as ms

# The fuzz target's order of the types.
ROOM_LIST, PLAYER_LIST, GAME_LIST, DENIAL, SALT, LOGIN_SUCCESSFUL = range(6)
SET_PLAYER_DATA, ID_AND_LIMIT, BROADCAST, ACCEPTED, CHAT, KEEP_ALIVE = range(6, 12)

GAME = ms.game_info(1, 18000, 0, 2, 8, True, False, True, 3, b"Night", b"Cistern")


def seeds():
    rooms = ms.room_entry(0, 1, "127.0.0.1", 6321, 2, 3) + ms.room_entry(29, 0, "10.0.0.1", 1, 0, 0)
    players = (ms.player_entry(0, 0, 7, 0, 0, 0, 0, 0, (1, 2, 3), (4, 5, 6), b"|bAnn", b"Reds")
               + ms.player_entry(2, 0, 0xFFFFFFFF, 0, 0, 0, 0, 0, (0, 0, 0), (0, 0, 0), b"", b""))
    games = ms.game_entry(100, "192.0.2.1", 4226, 0, 0, 0, 0, 0, GAME)
    token = bytes(range(32))
    return {
        "room-list": (ROOM_LIST, rooms),
        "room-list-cut": (ROOM_LIST, rooms[:30]),
        "room-list-empty": (ROOM_LIST, b""),
        "player-list": (PLAYER_LIST, players),
        "player-list-cut": (PLAYER_LIST, players[:63]),
        "game-list": (GAME_LIST, games + games),
        "game-list-cut": (GAME_LIST, games[:-1]),
        "denial": (DENIAL, ms.denial(3, b"no")),
        "salt": (SALT, ms.salt(1, bytes(range(16))) + b"\1\2"),
        "salt-cut": (SALT, ms.salt(1, bytes(range(16)))[:17]),
        "login-successful": (LOGIN_SUCCESSFUL, ms.login_successful(1, 2, token)),
        "set-player-data": (SET_PLAYER_DATA, b"\1\2\3"),
        "id-and-limit": (ID_AND_LIMIT, ms.id_and_limit(1000, 8)),
        "broadcast": (BROADCAST, ms.broadcast(b"||pp |iNews")),
        "broadcast-open": (BROADCAST, b"no end"),
        "accepted": (ACCEPTED, b""),
        "accepted-body": (ACCEPTED, b"\0"),
        "chat": (CHAT, ms.chat((65535, 0, 0), 7, b"|bAnn", b"hello |pthere")),
        "keep-alive": (KEEP_ALIVE, b""),
    }


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for name, (kind, body) in sorted(seeds().items()):
        with open(os.path.join(directory, "seed-" + name), "wb") as out:
            out.write(bytes([kind]) + body)


if __name__ == "__main__":
    main()
