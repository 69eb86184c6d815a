#!/usr/bin/env python3
"""An encoder of the lobby's message bodies written with struct alone, and
the frames that carry them. The stand-in lobby server builds its messages
with it too.

Run as a program, it reads one case a line from the file named by the first
argument and prints the body as hex ("-" for an empty one). Texts are given
as hex ("-" for an empty text); addresses as dotted quads; colours as three
numbers.

  login LOGIN PLAYER TEAM R G B TR TG TB PRODUCT DATE TIME
  localization
  room_login TOKEN LOGIN                 TOKEN 32 bytes of hex
  name_and_team PLAYER TEAM R G B TR TG TB
  password PASSWORD SALT                 SALT 16 bytes of hex
  create_game PORT GAME
  start_game VALUE
  chat R G B SENDER_ID SENDER TEXT
  room_list [ID N1 HOST PORT N2 N3 ...]
  player_list [VERB N1 ID N2 N3 N4 E1 E2 R G B TR TG TB NAME TEAM ...]
  game_list [ID HOST PORT VERB EXTRA N1 N2 N3 GAME ...]
  denial CODE TEXT
  salt VALUE SALT
  login_successful NUMBER SHORT TOKEN
  id_and_limit ID LIMIT
  broadcast TEXT

GAME is 11 words: TYPE TIME AUX DIFFICULTY MAX TEAMS CLOSED RUNNING COUNT
NAME MAP (TEAMS, CLOSED and RUNNING 0 or 1).
"""
import socket
import struct

FRAME_MAGIC = 0xDEAD
HEADER = struct.Struct(">HHI")

ROOM_LIST, PLAYER_LIST, GAME_LIST, DENIAL = 0, 1, 2, 3
SALT, LOGIN_SUCCESSFUL, SET_PLAYER_DATA, ID_AND_LIMIT, BROADCAST = 6, 7, 8, 9, 10
PASSWORD_ACCEPTED = 12
LOGIN_AND_PLAYER_INFO, ROOM_LOGIN, NAME_AND_TEAM, CREATE_GAME = 100, 101, 103, 104
PASSWORD, START_GAME, LOCALIZATION = 109, 114, 115
CHAT, KEEP_ALIVE = 200, 202

GAME_MARK = 0x43525631
GAME_WORDS = 11


def frame(kind, body=b""):
    """A whole frame: magic, type, 8 plus the body's length, the body."""
    return HEADER.pack(FRAME_MAGIC, kind, HEADER.size + len(body)) + body


def text(data):
    assert b"\0" not in data
    return data + b"\0"


def padded(data, width):
    return data[:width].ljust(width, b"\0")


def colour(rgb):
    return struct.pack(">HHH", *rgb)


def player_data_block(player, team, rgb, team_rgb):
    return (struct.pack(">BhB", 0, 0, 0) + colour(rgb) + struct.pack(">h", 0) + colour(team_rgb)
            + struct.pack(">hhh", 0, 0, 5000) + bytes(14) + text(player) + text(team))


def login(login_name, player, team, rgb, team_rgb, product, date, time):
    block = player_data_block(player, team, rgb, team_rgb)
    return (struct.pack(">iiihH", 1, 0, 0, 1, len(block)) + padded(product, 32) + padded(date, 32)
            + padded(time, 32) + padded(login_name, 32) + block)


def localization():
    return struct.pack(">iiii", 1, 2, 3, 0)


def room_login(token, login_name):
    assert len(token) == 32
    return token + text(login_name)


def password_block(password, salt):
    assert len(salt) == 16
    return bytes(a ^ b for a, b in zip(padded(password, 16), salt))


def game_info(game_type, time_limit, aux, difficulty, max_players, teams, closed, running, count, name, map_name):
    flags = (1 if running else 0) | (0x10 if closed else 0)
    return (struct.pack(">hhiIihhhH", 0, game_type, 0, time_limit, aux, difficulty, max_players, 0,
                        (max_players & 0xFFFF) if teams else 0xFFFF)
            + bytes(16) + bytes(6) + bytes(510)
            + struct.pack(">IiHBB", GAME_MARK, 0, flags, count, 0) + text(name) + text(map_name))


def create_game(port, game):
    return struct.pack(">Hh", port, 0) + game


def start_game(value):
    return struct.pack(">Iii", value, 0, 0)


def chat(rgb, sender_id, sender, line):
    return struct.pack(">hh", 0, 0) + colour(rgb) + struct.pack(">hhhIi", 0, 0, 0, sender_id, 0) + text(sender) + text(line)


def room_entry(room_id, number_1, host, port, number_2, number_3):
    return (struct.pack(">HH", room_id, number_1) + socket.inet_aton(host) + struct.pack(">H", port)
            + struct.pack(">HH", number_2, number_3) + bytes(10))


def player_entry(verb, number_1, player_id, number_2, number_3, number_4, extra_1, extra_2, rgb, team_rgb, name,
                 team):
    return (struct.pack(">HHiIIBHHiBBB", verb, number_1, 0, player_id, number_2, 0, number_3, number_4, 0,
                        extra_1, 0, extra_2)
            + colour(rgb) + bytes(2) + colour(team_rgb) + bytes(20) + text(name) + text(team))


def game_entry(game_id, host, port, verb, extra, number_1, number_2, number_3, game):
    return (struct.pack(">I", game_id) + socket.inet_aton(host) + struct.pack(">HBBIIHiih", port, verb, extra,
                                                                              number_1, number_2, number_3, 0, 0, 0)
            + game)


def denial(code, line):
    return struct.pack(">i", code) + text(line)


def salt(value, salt_bytes):
    assert len(salt_bytes) == 16
    return struct.pack(">h", value) + salt_bytes


def login_successful(number, short, token):
    assert len(token) == 32
    return struct.pack(">ihh", number, short, 0) + token


def id_and_limit(player_id, limit):
    return struct.pack(">Ihh", player_id, limit, 0)


def broadcast(line):
    return text(line)


# The case words.

def word_text(word):
    return b"" if word == "-" else bytes.fromhex(word)


def word_rgb(words):
    return tuple(int(w) for w in words)


def word_game(words):
    game_type, time_limit, aux, difficulty, max_players, teams, closed, running, count = (int(w) for w in words[:9])
    return game_info(game_type, time_limit, aux, difficulty, max_players, teams, closed, running, count,
                     word_text(words[9]), word_text(words[10]))


def chunks(words, size):
    assert len(words) % size == 0
    return [words[i:i + size] for i in range(0, len(words), size)]


def body(kind, w):
    if kind == "login":
        return login(word_text(w[0]), word_text(w[1]), word_text(w[2]), word_rgb(w[3:6]), word_rgb(w[6:9]),
                     word_text(w[9]), word_text(w[10]), word_text(w[11]))
    if kind == "localization":
        return localization()
    if kind == "room_login":
        return room_login(bytes.fromhex(w[0]), word_text(w[1]))
    if kind == "name_and_team":
        return player_data_block(word_text(w[0]), word_text(w[1]), word_rgb(w[2:5]), word_rgb(w[5:8]))
    if kind == "password":
        return password_block(word_text(w[0]), bytes.fromhex(w[1]))
    if kind == "create_game":
        return create_game(int(w[0]), word_game(w[1:]))
    if kind == "start_game":
        return start_game(int(w[0]))
    if kind == "chat":
        return chat(word_rgb(w[0:3]), int(w[3]), word_text(w[4]), word_text(w[5]))
    if kind == "room_list":
        return b"".join(room_entry(int(e[0]), int(e[1]), e[2], int(e[3]), int(e[4]), int(e[5]))
                        for e in chunks(w, 6))
    if kind == "player_list":
        return b"".join(player_entry(*(int(x) for x in e[0:8]), word_rgb(e[8:11]), word_rgb(e[11:14]),
                                     word_text(e[14]), word_text(e[15]))
                        for e in chunks(w, 16))
    if kind == "game_list":
        return b"".join(game_entry(int(e[0]), e[1], *(int(x) for x in e[2:8]), word_game(e[8:]))
                        for e in chunks(w, 8 + GAME_WORDS))
    if kind == "denial":
        return denial(int(w[0]), word_text(w[1]))
    if kind == "salt":
        return salt(int(w[0]), bytes.fromhex(w[1]))
    if kind == "login_successful":
        return login_successful(int(w[0]), int(w[1]), bytes.fromhex(w[2]))
    if kind == "id_and_limit":
        return id_and_limit(int(w[0]), int(w[1]))
    if kind == "broadcast":
        return broadcast(word_text(w[0]))
    raise ValueError(kind)


def answer(words):
    data = body(words[0], words[1:])
    return data.hex() if data else "-"


if __name__ == "__main__":
    from struct_cases import answer_cases
    answer_cases(answer)
