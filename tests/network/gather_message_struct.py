#!/usr/bin/env python3
"""An encoder of the gathering messages' bodies written with struct alone.

Reads one case a line from the file named by the first argument and prints
the body as hex ("-" for an empty one). Texts are given as hex ("-" for an
empty text) and travel zero-terminated; addresses as dotted quads.

  hello TEXT
  joiner_info STREAM NAME VERSION COLOUR TEAM
  join_player IDENTIFIER
  capabilities [KEY=VALUE ...]            KEY hex; entries sorted by key bytes
  accept_join ACCEPTED PLAYER
  topology TAG COUNT NEXT SEED TYPE TIME KILLS OPTIONS DIFFICULTY SERVER MIC
           CHEATS LEVEL LEVELNAME SETTING0 SETTING1 PLAYER*8
  chat SENDER TARGETTYPE TARGET TEXT
  dataless
  change_colours COLOUR TEAM
  warning REASON TEXT
  client_info STREAM ACTION COLOUR TEAM NAME

PLAYER is 12 words: TCPHOST TCPPORT UDPHOST UDPPORT IDENTIFIER STREAM DEAD
NAME DESIRED TEAM COLOUR RESERVED (RESERVED 10 bytes of hex).
"""
import socket
import struct

from struct_cases import answer_cases

PLAYER_WORDS = 12


def text(word):
    data = b"" if word == "-" else bytes.fromhex(word)
    assert 0 not in data
    return data + b"\0"


def player(words):
    tcp_host, tcp_port, udp_host, udp_port = words[0:4]
    identifier, stream, dead = (int(w) for w in words[4:7])
    name = text(words[7])
    desired, team, colour = (int(w) for w in words[8:11])
    reserved = bytes.fromhex(words[11])
    assert len(reserved) == 10
    return (socket.inet_aton(tcp_host) + struct.pack(">H", int(tcp_port)) + socket.inet_aton(udp_host)
            + struct.pack(">H", int(udp_port)) + struct.pack(">hhB", identifier, stream, dead) + name
            + struct.pack(">hhh", desired, team, colour) + reserved)


def body(kind, words):
    if kind == "hello":
        return text(words[0])
    if kind == "joiner_info":
        return struct.pack(">H", int(words[0])) + text(words[1]) + text(words[2]) + struct.pack(
            ">hh", int(words[3]), int(words[4]))
    if kind == "join_player":
        return struct.pack(">h", int(words[0]))
    if kind == "capabilities":
        entries = []
        for word in words:
            key, value = word.split("=")
            entries.append((bytes.fromhex(key), int(value)))
        out = b""
        for key, value in sorted(entries):
            out += key + b"\0" + struct.pack(">I", value)
        return out
    if kind == "accept_join":
        assert len(words) == 1 + PLAYER_WORDS
        return struct.pack(">B", int(words[0])) + player(words[1:])
    if kind == "topology":
        assert len(words) == 16 + 8 * PLAYER_WORDS
        tag, count, next_identifier, seed, game_type, time_limit, kills, options, difficulty = (
            int(w) for w in words[0:9])
        server, mic, cheats, level = (int(w) for w in words[9:13])
        out = struct.pack(">hhhHhihhhBBhh", tag, count, next_identifier, seed, game_type, time_limit, kills,
                          options, difficulty, server, mic, cheats, level)
        out += text(words[13]) + struct.pack(">hh", int(words[14]), int(words[15]))
        for i in range(8):
            start = 16 + i * PLAYER_WORDS
            out += player(words[start:start + PLAYER_WORDS])
        return out
    if kind == "chat":
        return struct.pack(">hhh", int(words[0]), int(words[1]), int(words[2])) + text(words[3])
    if kind == "dataless":
        return b""
    if kind == "change_colours":
        return struct.pack(">hh", int(words[0]), int(words[1]))
    if kind == "warning":
        return struct.pack(">H", int(words[0])) + text(words[1])
    if kind == "client_info":
        return struct.pack(">hhhh", *(int(w) for w in words[0:4])) + text(words[4])
    raise ValueError(kind)


def answer(words):
    out = body(words[0], words[1:])
    return out.hex() if out else "-"


def main():
    answer_cases(answer)


if __name__ == "__main__":
    main()
