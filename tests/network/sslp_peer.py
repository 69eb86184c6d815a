"""Service location's 80-byte packets written with struct, independently of
the program: as a case encoder (one packet a case line, see struct_cases.py)
and as a peer on the loopback address.

Cases: KIND PORT TYPE NAME, TYPE and NAME in hexadecimal ("-" for none),
answered by the packet's bytes in hexadecimal.

Peer: sslp_peer.py --peer PORT binds a UDP socket on 127.0.0.1 at a port the
kernel picks, prints "port N" and then answers one line per command line:
  send KIND TYPE NAME PORT   a packet to 127.0.0.1:PORT ("sent")
  raw HEX PORT               the bytes to 127.0.0.1:PORT ("sent")
  receive SECONDS            the next datagram: "got LENGTH FROM-PORT HEX", or
                             "none" after SECONDS
  decode HEX                 "MAGIC VERSION KIND PORT RESERVED TYPE NAME" of an
                             80-byte packet, TYPE and NAME in hexadecimal
  quit
Command words are split as a shell splits them, so that texts may hold
spaces when quoted.
"""
import os
import select
import shlex
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from struct_cases import answer_cases  # noqa: E402

PACKET = struct.Struct(">4sI4sHH32s32s")
assert PACKET.size == 80


def packet(kind, port, service_type, name):
    return PACKET.pack(b"sslp", 1, kind.encode(), port, 0, service_type[:32], name[:32])


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def hexed(data):
    return data.hex() if data else "-"


def encode_case(words):
    kind, port, service_type, name = words
    return packet(kind, int(port), unhex(service_type), unhex(name)).hex()


def decode(data):
    magic, version, kind, port, reserved, service_type, name = PACKET.unpack(data)
    return "%s %d %s %d %d %s %s" % (magic.decode("latin-1"), version, kind.decode("latin-1"), port, reserved,
                                     hexed(service_type), hexed(name))


def serve(module_port):
    peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    peer.bind(("127.0.0.1", 0))
    print("port %d" % peer.getsockname()[1], flush=True)
    for line in sys.stdin:
        words = shlex.split(line)
        if not words:
            continue
        command = words[0]
        if command == "send":
            kind, service_type, name, port = words[1:5]
            peer.sendto(packet(kind, int(port), service_type.encode(), name.encode()), ("127.0.0.1", module_port))
            answer = "sent"
        elif command == "raw":
            peer.sendto(unhex(words[1]), ("127.0.0.1", int(words[2]) if len(words) > 2 else module_port))
            answer = "sent"
        elif command == "receive":
            ready, _, _ = select.select([peer], [], [], float(words[1]))
            if ready:
                data, source = peer.recvfrom(65536)
                answer = "got %d %d %s" % (len(data), source[1], hexed(data))
            else:
                answer = "none"
        elif command == "decode":
            answer = decode(unhex(words[1]))
        elif command == "quit":
            break
        else:
            answer = "unknown command %s" % command
        print(answer, flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--peer":
        serve(int(sys.argv[2]))
    else:
        answer_cases(encode_case)
