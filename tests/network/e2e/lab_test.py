#!/usr/bin/env python3
"""The lab itself (netns_lab.py), proved with a UDP and TCP echo between its
machines before any game runs on it.

  lab_test.py CASE      runs one case; exit 0 passed, 1 failed, 77 skipped
Cases: echo, echo_with_loss, cut_off, removed_after_failure,
removed_after_interrupt, parallel_labs.
"""
import os
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import netns_lab  # noqa: E402
from netns_lab import Lab, wait_for  # noqa: E402

PORT = 4226
ECHO = [sys.executable, os.path.join(HERE, "echo_peer.py")]


def namespaces_of(tag):
    listed = subprocess.run(["ip", "netns", "list"], stdout=subprocess.PIPE, text=True).stdout.split("\n")
    return [line.split()[0] for line in listed if line.startswith(tag + "-")]


def start_echo(lab, index):
    server = lab.start(index, ECHO + ["serve", str(PORT)], name="echo%d" % index)
    wait_for(lambda: "ready" in server.output() or not server.running(), 10, "the echo to start")
    assert server.running(), "the echo ended: " + server.errors()
    return server


def ask(lab, index, target, count):
    code, output = lab.run(index, ECHO + ["ask", lab.machines[target].address, str(PORT), str(count)], seconds=120)
    assert code == 0, output
    words = output.split()
    udp = int(words[words.index("udp") + 1])
    return udp, output


def case_echo():
    with Lab(3) as lab:
        start_echo(lab, 0)
        for asker in (1, 2):
            udp, output = ask(lab, asker, 0, 200)
            assert udp == 200, output
            assert "tcp ok" in output, output
        # The machines are apart from the host: the host has no such address.
        assert lab.machines[0].address not in subprocess.run(["ip", "-brief", "addr"], stdout=subprocess.PIPE,
                                                             text=True).stdout


def case_echo_with_loss():
    with Lab(2) as lab:
        start_echo(lab, 0)
        lab.set_loss(0, 30)
        udp, output = ask(lab, 1, 0, 400)
        # 30 % of the requests are dropped on their way in; the replies are
        # not.  400 datagrams put the count far inside these bounds.
        assert 200 < udp < 340, output
        assert "tcp ok" in output, output
        lab.set_loss(0, 0)
        udp, output = ask(lab, 1, 0, 200)
        assert udp == 200, output


def case_cut_off():
    with Lab(2) as lab:
        start_echo(lab, 0)
        lab.cut_off(0)
        udp, output = ask(lab, 1, 0, 20)
        assert udp == 0, output


def case_removed_after_failure():
    tag = None
    try:
        with Lab(2) as lab:
            tag = lab.tag
            assert len(lab.namespaces()) == 3
            start_echo(lab, 1)
            raise RuntimeError("a failing test")
    except RuntimeError:
        pass
    assert tag
    assert not namespaces_of(tag), namespaces_of(tag)


def case_removed_after_interrupt():
    # A lab in a child process, interrupted while its echo runs.
    child = subprocess.Popen([sys.executable, "-c", (
        "import signal, sys\n"
        "sys.path.insert(0, %r)\n"
        "from netns_lab import Lab\n"
        "with Lab(2) as lab:\n"
        "    lab.start(0, %r)\n"
        "    print(lab.tag, flush=True)\n"
        "    while True:\n"
        "        signal.pause()\n") % (HERE, ECHO + ["serve", str(PORT)])],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    tag = child.stdout.readline().strip()
    assert tag.startswith("cv"), tag
    assert len(namespaces_of(tag)) == 3
    child.send_signal(signal.SIGINT)
    child.wait(timeout=30)
    assert not namespaces_of(tag), namespaces_of(tag)
    # No echo of the lab is left running.
    ps = subprocess.run(["ps", "-eo", "args"], stdout=subprocess.PIPE, text=True).stdout
    assert tag not in ps


def case_parallel_labs():
    with Lab(2) as one, Lab(2) as two:
        assert one.tag != two.tag
        start_echo(one, 0)
        start_echo(two, 0)
        for lab in (one, two):
            udp, output = ask(lab, 1, 0, 50)
            assert udp == 50, output


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}


def main(words):
    if len(words) != 1 or words[0] not in CASES:
        print("usage: lab_test.py CASE (%s)" % ", ".join(sorted(CASES)), file=sys.stderr)
        return 2
    reason = netns_lab.lab_unavailable(need_loss=True)
    if reason:
        netns_lab.skip(reason)
    return netns_lab.run_case(CASES[words[0]])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
