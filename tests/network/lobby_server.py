#!/usr/bin/env python3
"""A stand-in lobby server for the tests: the lobby's login, the room list,
the room's login, its player and game lists, chat, broadcasts, keep-alives
and game announcements, on loopback only.

It listens on two ports of 127.0.0.1 chosen by the system: the lobby's and
one room's. The first line it prints is "lobby PORT room PORT". It stops when
its standard input closes or its lifetime ends, whichever comes first.

The lobby's answers, in order, each after the client's message of that type:
  salt (after 100), accepted (after 109), login_successful, set_player_data
  and room_list (after 115); the room's: id_and_limit and denial (after 103).

Faults for the client to meet:
  --stop-at NAME      send nothing from that answer on (the connection stays)
  --close-at NAME     close the connection in place of that answer
  --omit NAME         leave that one answer out
  --swap A,B          send the two answers in each other's place
  --interject KIND    send a broadcast, a keep_alive or a short_salt (one
                      that does not decode) before the salt
  --empty-room-list   a room list of no rooms
  --redirect HOST:PORT  the room list's address in place of the room's
  --password TEXT     the guest password expected (a wrong one is refused)

What the clients send is written one line a message to --record FILE:
"SERVER TYPE key=value ...", texts as hex.
"""
import argparse
import os
import selectors
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import metaserver_struct as ms  # noqa: E402

LOBBY_ANSWERS = [(ms.LOGIN_AND_PLAYER_INFO, "salt"), (ms.PASSWORD, "accepted"),
                 (ms.LOCALIZATION, "login_successful"), (ms.LOCALIZATION, "set_player_data"),
                 (ms.LOCALIZATION, "room_list")]
ROOM_ANSWERS = [(ms.NAME_AND_TEAM, "id_and_limit"), (ms.NAME_AND_TEAM, "denial")]
MAXIMUM_BODY = 65536
TOKEN = b"TOKEN-of-the-stand-in-lobby-0001"
SALT = bytes(range(0x51, 0x61))
WELCOME = b"Welcome to the |bstand-in|p lobby"
OTHER_PLAYER = (7, b"|bAnn", b"Reds")


def c_text(body, at):
    end = body.index(b"\0", at)
    return body[at:end], end + 1


class Connection:
    def __init__(self, server, sock, kind):
        self.server, self.sock, self.kind = server, sock, kind
        self.incoming = b""
        self.outgoing = b""
        self.silent = False
        self.closing = False
        self.player_id = 0
        self.player_name = b""
        self.colour = (0, 0, 0)
        self.in_room = False

    def send(self, kind, body=b""):
        if not self.silent:
            self.outgoing += ms.frame(kind, body)

    def messages(self):
        while len(self.incoming) >= ms.HEADER.size:
            magic, kind, length = ms.HEADER.unpack_from(self.incoming)
            if magic != ms.FRAME_MAGIC or length < ms.HEADER.size or length - ms.HEADER.size > MAXIMUM_BODY:
                self.closing = True
                return
            if len(self.incoming) < length:
                return
            body = self.incoming[ms.HEADER.size:length]
            self.incoming = self.incoming[length:]
            yield kind, body


class Server:
    def __init__(self, options):
        self.options = options
        self.selector = selectors.DefaultSelector()
        self.record = open(options.record, "a", buffering=1) if options.record else None
        self.lobby = self.listen()
        self.room = self.listen()
        self.connections = []
        self.games = []
        self.next_player_id = 1000
        self.next_game_id = 100
        plan = LOBBY_ANSWERS + ROOM_ANSWERS
        names = [name for _, name in plan]
        if options.swap:
            a, b = options.swap.split(",")
            i, j = names.index(a), names.index(b)
            names[i], names[j] = names[j], names[i]
        self.plan = [(trigger, name, index < len(LOBBY_ANSWERS))
                     for index, ((trigger, _), name) in enumerate(zip(plan, names))]

    def listen(self):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", 0))
        sock.listen(8)
        sock.setblocking(False)
        self.selector.register(sock, selectors.EVENT_READ, None)
        return sock

    def note(self, connection, kind, **fields):
        if self.record:
            words = [connection.kind, str(kind)] + ["%s=%s" % item for item in fields.items()]
            self.record.write(" ".join(words) + "\n")

    def answers(self, connection, trigger):
        lobby = connection.kind == "lobby"
        for planned_trigger, name, in_lobby_part in self.plan:
            if planned_trigger == trigger and in_lobby_part == lobby:
                self.answer(connection, name)

    def answer(self, connection, name):
        if name == self.options.close_at:
            connection.closing = True
            connection.silent = True
        if name == self.options.stop_at:
            connection.silent = True
        if connection.silent or name in self.options.omit:
            return
        if name == "salt":
            connection.send(ms.SALT, ms.salt(-2, SALT))
        elif name == "accepted":
            connection.send(ms.PASSWORD_ACCEPTED)
        elif name == "login_successful":
            connection.send(ms.LOGIN_SUCCESSFUL, ms.login_successful(11, 22, TOKEN))
        elif name == "set_player_data":
            connection.send(ms.SET_PLAYER_DATA, b"\x01\x02\x03")
        elif name == "room_list":
            connection.send(ms.ROOM_LIST, self.room_list())
        elif name == "id_and_limit":
            connection.send(ms.ID_AND_LIMIT, ms.id_and_limit(connection.player_id, 8))
        elif name == "denial":
            connection.send(ms.DENIAL, ms.denial(0, b"you are in"))
            connection.in_room = True
            self.welcome(connection)

    def room_list(self):
        if self.options.empty_room_list:
            return b""
        host, port = "127.0.0.1", self.room.getsockname()[1]
        if self.options.redirect:
            host, port = self.options.redirect.rsplit(":", 1)
            port = int(port)
        return ms.room_entry(0, 1, host, port, 2, 3) + ms.room_entry(5, 0, "127.0.0.1", 1, 0, 0)

    def player_rows(self, verb, connections):
        rows = b""
        for other in connections:
            rows += ms.player_entry(verb, 0, other.player_id, 0, 0, 0, 0, 0, other.colour, (0, 0, 0),
                                    other.player_name, b"")
        return rows

    def welcome(self, connection):
        others = [c for c in self.connections if c.in_room and c is not connection]
        ann_id, ann_name, ann_team = OTHER_PLAYER
        rows = ms.player_entry(0, 0, ann_id, 0, 0, 0, 0, 0, (65535, 0, 0), (0, 0, 65535), ann_name, ann_team)
        connection.send(ms.PLAYER_LIST, rows + self.player_rows(0, others + [connection]))
        for other in others:
            other.send(ms.PLAYER_LIST, self.player_rows(0, [connection]))
        connection.send(ms.GAME_LIST, b"".join(self.game_row(0, game) for game in self.games))
        connection.send(ms.BROADCAST, ms.broadcast(WELCOME))
        connection.send(ms.CHAT, ms.chat((65535, 0, 0), ann_id, ann_name, b"hello |pthere"))
        connection.send(ms.KEEP_ALIVE)

    def game_row(self, verb, game):
        game_id, host, port, description = game
        return ms.game_entry(game_id, host, port, verb, 0, 0, 0, 0, description)

    def handle(self, connection, kind, body):
        try:
            self.take(connection, kind, body)
        except (ValueError, struct.error):
            self.note(connection, kind, malformed=body.hex() or "-")
            connection.closing = True

    def take(self, connection, kind, body):
        if kind == ms.LOGIN_AND_PLAYER_INFO:
            one, zero_1, zero_2, version, block_length = struct.unpack_from(">iiihH", body)
            product, date, clock, login = (body[16 + 32 * i:48 + 32 * i].rstrip(b"\0") for i in range(4))
            block = body[144:]
            player, at = c_text(block, 38)
            team, _ = c_text(block, at)
            connection.player_name = player
            connection.colour = struct.unpack_from(">HHH", block, 4)
            self.note(connection, kind, login=login.hex() or "-", player=player.hex() or "-",
                      team=team.hex() or "-", product=product.decode(), block=len(block),
                      length=block_length, head="%d,%d,%d,%d" % (one, zero_1, zero_2, version))
        elif kind == ms.PASSWORD:
            expected = ms.password_block(self.options.password.encode(), SALT)
            good = body == expected
            self.note(connection, kind, password="ok" if good else "wrong")
            if not good:
                connection.send(ms.DENIAL, ms.denial(1, b"bad password"))
                connection.silent = connection.closing = True
                return
        elif kind == ms.LOCALIZATION:
            self.note(connection, kind, body=body.hex())
        elif kind == ms.ROOM_LOGIN:
            login, _ = c_text(body, 32)
            good = body[:32] == TOKEN
            self.note(connection, kind, token="ok" if good else "wrong", login=login.hex() or "-")
            if not good:
                connection.silent = connection.closing = True
                return
        elif kind == ms.NAME_AND_TEAM:
            player, at = c_text(body, 38)
            team, _ = c_text(body, at)
            connection.player_name = player
            connection.colour = struct.unpack_from(">HHH", body, 4)
            connection.player_id = self.next_player_id
            self.next_player_id += 1
            self.note(connection, kind, player=player.hex() or "-", team=team.hex() or "-",
                      id=connection.player_id)
        elif kind == ms.CHAT:
            rgb = struct.unpack_from(">HHH", body, 4)
            sender_id = struct.unpack_from(">I", body, 16)[0]
            sender, at = c_text(body, 24)
            line, _ = c_text(body, at)
            self.note(connection, kind, sender=sender_id, name=sender.hex() or "-", text=line.hex() or "-",
                      colour="%d,%d,%d" % rgb)
            for other in self.connections:
                if other.in_room:
                    other.send(ms.CHAT, ms.chat(rgb, sender_id, sender, line))
        elif kind == ms.CREATE_GAME:
            port = struct.unpack_from(">H", body)[0]
            description = body[4:]
            name, at = c_text(description, 568)
            map_name, _ = c_text(description, at)
            game = (self.next_game_id, connection.sock.getpeername()[0], port, description)
            self.next_game_id += 1
            self.games.append(game)
            self.note(connection, kind, port=port, name=name.hex() or "-", map=map_name.hex() or "-",
                      size=len(body))
            for other in self.connections:
                if other.in_room:
                    other.send(ms.GAME_LIST, self.game_row(0, game))
        else:
            self.note(connection, kind, body=body.hex() or "-")
        self.answers(connection, kind)

    def accept(self, listener):
        sock, _ = listener.accept()
        sock.setblocking(False)
        connection = Connection(self, sock, "lobby" if listener is self.lobby else "room")
        self.connections.append(connection)
        self.selector.register(sock, selectors.EVENT_READ, connection)
        self.note(connection, "connect")
        if connection.kind == "lobby" and self.options.interject:
            kind, body = {"broadcast": (ms.BROADCAST, ms.broadcast(b"early news")),
                          "keep_alive": (ms.KEEP_ALIVE, b""),
                          "short_salt": (ms.SALT, b"\x00\x01\x02")}[self.options.interject]
            connection.send(kind, body)

    def close(self, connection):
        self.note(connection, "closed")
        self.selector.unregister(connection.sock)
        connection.sock.close()
        self.connections.remove(connection)

    def step(self, timeout):
        for key, _ in self.selector.select(timeout):
            if key.data is None:
                if key.fileobj is sys.stdin:
                    if not os.read(sys.stdin.fileno(), 4096):
                        return False
                else:
                    self.accept(key.fileobj)
                continue
            connection = key.data
            try:
                data = connection.sock.recv(65536)
            except OSError:
                data = b""
            if not data:
                self.close(connection)
                continue
            connection.incoming += data
            for kind, body in list(connection.messages()):
                self.handle(connection, kind, body)
        for connection in list(self.connections):
            while connection.outgoing:
                try:
                    sent = connection.sock.send(connection.outgoing)
                except BlockingIOError:
                    break
                except OSError:
                    connection.outgoing = b""
                    connection.closing = True
                    break
                connection.outgoing = connection.outgoing[sent:]
            if connection.closing and not connection.outgoing:
                self.close(connection)
        return True

    def run(self, lifetime):
        self.selector.register(sys.stdin, selectors.EVENT_READ, None)
        print("lobby %d room %d" % (self.lobby.getsockname()[1], self.room.getsockname()[1]), flush=True)
        end = time.monotonic() + lifetime
        while time.monotonic() < end:
            if not self.step(0.05):
                break


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    names = [name for _, name in LOBBY_ANSWERS + ROOM_ANSWERS]
    parser.add_argument("--stop-at", choices=names)
    parser.add_argument("--close-at", choices=names)
    parser.add_argument("--omit", action="append", default=[], choices=names)
    parser.add_argument("--swap")
    parser.add_argument("--interject", choices=["broadcast", "keep_alive", "short_salt"])
    parser.add_argument("--empty-room-list", action="store_true")
    parser.add_argument("--redirect")
    parser.add_argument("--password", default="")
    parser.add_argument("--record")
    parser.add_argument("--lifetime", type=float, default=120.0)
    options = parser.parse_args()
    if options.swap:
        for name in options.swap.split(","):
            if name not in names:
                parser.error("no answer %s" % name)
    Server(options).run(options.lifetime)


if __name__ == "__main__":
    main()
