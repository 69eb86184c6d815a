#!/usr/bin/env python3
"""A UDP and TCP echo, to prove the lab's machines reach each other.

  echo_peer.py serve PORT
      echoes every UDP datagram and every TCP connection's bytes on PORT;
      prints "ready" once both sockets are bound.
  echo_peer.py ask HOST PORT COUNT
      sends COUNT numbered datagrams (20 at a time in flight), prints
      "udp R of COUNT" with the replies that came back, then sends 64 KiB
      over one TCP connection and prints "tcp ok" when the same bytes came
      back (else "tcp failed: WHY").
"""
import socket
import sys
import threading
import time


def serve(port):
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("0.0.0.0", port))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("0.0.0.0", port))
    listener.listen(4)

    def echo_udp():
        while True:
            data, sender = udp.recvfrom(2048)
            udp.sendto(data, sender)

    def echo_tcp(connection):
        with connection:
            while True:
                data = connection.recv(65536)
                if not data:
                    return
                connection.sendall(data)

    threading.Thread(target=echo_udp, daemon=True).start()
    print("ready", flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=echo_tcp, args=(connection,), daemon=True).start()


def ask(host, port, count):
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.settimeout(0.2)
    replies = set()
    window = 20
    for first in range(0, count, window):
        batch = range(first, min(first + window, count))
        for n in batch:
            udp.sendto(b"datagram %06d" % n, (host, port))
        # Replies to this batch, until a quiet spell.
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline and not all(n in replies for n in batch):
            try:
                data, _ = udp.recvfrom(2048)
            except socket.timeout:
                break
            if data.startswith(b"datagram "):
                replies.add(int(data[9:]))
    print("udp %d of %d" % (len(replies), count), flush=True)

    payload = bytes((i * 7) & 0xFF for i in range(65536))
    try:
        with socket.create_connection((host, port), timeout=20) as tcp:
            tcp.sendall(payload)
            tcp.shutdown(socket.SHUT_WR)
            back = b""
            while len(back) < len(payload):
                data = tcp.recv(65536)
                if not data:
                    break
                back += data
        print("tcp ok" if back == payload else "tcp failed: %d bytes came back" % len(back), flush=True)
    except OSError as error:
        print("tcp failed: %s" % error, flush=True)


def main(words):
    if len(words) == 2 and words[0] == "serve":
        serve(int(words[1]))
    elif len(words) == 4 and words[0] == "ask":
        ask(words[1], int(words[2]), int(words[3]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
