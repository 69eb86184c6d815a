"""A small network of machines for end-to-end tests, each machine a network
namespace of its own.

    with Lab(3) as lab:            # three machines on 10.66.0.0/24
        lab.set_loss(1, 10)         # machine 1 drops 10 % of the UDP it receives
        peer = lab.start(0, ["python3", "echo_peer.py", "serve"])
        ...

The machines are namespaces named after the run ("cv" and a random tag), so
that parallel runs do not collide.  Each has one veth pair whose other end is
a port of one bridge; the bridge lives in a namespace of its own, so that the
host's network is never touched.  Machine i has the address 10.66.0.(i + 1).
Loss is an nftables rule in the machine's namespace: a share of the UDP
datagrams it receives is dropped (numgen random mod 100 < P drop).

Everything is removed when the lab closes: the processes it started are
killed, the namespaces deleted (which takes their links along).  A Ctrl-C or
a SIGTERM closes the lab first too.  On a machine that cannot make network
namespaces, lab_unavailable() says why, and the tests report themselves
skipped (exit code SKIP) with that reason.
"""

import argparse
import json
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
SUBNET = "10.66.0"


def _run(words, check=True):
    return subprocess.run(words, check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def lab_unavailable(need_loss=False):
    """Why this machine cannot run the labs, or None when it can."""
    if os.geteuid() != 0:
        return "network namespaces need root"
    for tool in ["ip"] + (["nft"] if need_loss else []):
        if not shutil.which(tool):
            return "the tool %r is missing (tools/install-deps.sh installs it)" % tool
    probe = "cvprobe" + secrets.token_hex(3)
    made = _run(["ip", "netns", "add", probe], check=False)
    if made.returncode != 0:
        return "cannot make a network namespace: " + made.stderr.strip()
    try:
        veth = _run(["ip", "-n", probe, "link", "add", "p0", "type", "veth", "peer", "name", "p1"], check=False)
        if veth.returncode != 0:
            return "cannot make a veth pair: " + veth.stderr.strip()
        bridge = _run(["ip", "-n", probe, "link", "add", "b0", "type", "bridge"], check=False)
        if bridge.returncode != 0:
            return "cannot make a bridge: " + bridge.stderr.strip()
        if need_loss:
            rules = _run(["ip", "netns", "exec", probe, "nft", "add", "table", "inet", "probe"], check=False)
            if rules.returncode != 0:
                return "nftables does not work in a namespace: " + rules.stderr.strip()
    finally:
        _run(["ip", "netns", "del", probe], check=False)
    return None


def skip(reason):
    """Reports the test skipped with the reason and leaves with SKIP.  The
    reason also goes where ./test.sh's summary reads it (CORVANE_SKIP_NOTES,
    a directory), under the test's name."""
    name = os.path.basename(sys.argv[0])
    print("skipped: " + reason, flush=True)
    notes = os.environ.get("CORVANE_SKIP_NOTES")
    test = os.environ.get("CORVANE_TEST_NAME", name)
    if notes:
        os.makedirs(notes, exist_ok=True)
        with open(os.path.join(notes, test + ".txt"), "w") as note:
            note.write("%s: %s\n" % (test, reason))
    sys.exit(SKIP)


class Process:
    """A program run in a machine's namespace, its output kept in files."""

    def __init__(self, machine, words, directory, name, stdin=None, cwd=None):
        self.machine = machine
        self.words = words
        self.out_path = os.path.join(directory, name + ".out")
        self.err_path = os.path.join(directory, name + ".err")
        self._out = open(self.out_path, "wb")
        self._err = open(self.err_path, "wb")
        # ip netns exec enters the namespace and executes the program in its
        # own process: the pid is the program's, for signals.
        self.popen = subprocess.Popen(["ip", "netns", "exec", machine.namespace] + list(words),
                                      stdin=subprocess.DEVNULL if stdin is None else stdin,
                                      stdout=self._out, stderr=self._err, start_new_session=True, cwd=cwd)

    @property
    def pid(self):
        return self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def wait(self, seconds):
        """The exit code, or None when it still runs after the seconds."""
        try:
            return self.popen.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def signal(self, number):
        if self.running():
            os.kill(self.popen.pid, number)

    def kill(self):
        """Kills the process group (a stopped process too) and reaps it."""
        if self.running():
            try:
                os.killpg(self.popen.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.popen.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        self._out.close()
        self._err.close()

    def output(self):
        self._out.flush()
        with open(self.out_path, "r", errors="replace") as f:
            return f.read()

    def errors(self):
        self._err.flush()
        with open(self.err_path, "r", errors="replace") as f:
            return f.read()


class Machine:
    def __init__(self, index, namespace):
        self.index = index
        self.namespace = namespace
        self.address = "%s.%d" % (SUBNET, index + 1)


class Lab:
    def __init__(self, machines, keep_output=None):
        if machines < 1 or machines > 200:
            raise ValueError("a lab has 1 to 200 machines")
        self.count = machines
        self.tag = "cv" + secrets.token_hex(3)
        self.switch = self.tag + "-sw"
        self.machines = []
        self.processes = []
        self.made = []
        self.directory = tempfile.mkdtemp(prefix=self.tag + "-")
        self.keep_output = keep_output
        self._kept_handlers = {}

    # ---- Setting up and taking down ----

    def __enter__(self):
        for number in (signal.SIGINT, signal.SIGTERM):
            self._kept_handlers[number] = signal.signal(number, self._interrupted)
        try:
            self._build()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def _interrupted(self, number, frame):
        # The with-statement's exit closes the lab on the way out.
        raise KeyboardInterrupt("signal %d" % number)

    def _ip(self, *words):
        _run(["ip"] + list(words))

    def _build(self):
        self._ip("netns", "add", self.switch)
        self.made.append(self.switch)
        self._ip("-n", self.switch, "link", "add", "br0", "type", "bridge")
        self._ip("-n", self.switch, "link", "set", "br0", "up")
        for i in range(self.count):
            namespace = "%s-m%d" % (self.tag, i)
            self._ip("netns", "add", namespace)
            self.made.append(namespace)
            machine = Machine(i, namespace)
            port = "p%d" % i
            # Made in the machine's namespace, its peer moved to the switch.
            self._ip("-n", namespace, "link", "add", "eth0", "type", "veth", "peer", "name", port)
            self._ip("-n", namespace, "link", "set", port, "netns", self.switch)
            self._ip("-n", self.switch, "link", "set", port, "master", "br0")
            self._ip("-n", self.switch, "link", "set", port, "up")
            self._ip("-n", namespace, "addr", "add", machine.address + "/24", "dev", "eth0")
            self._ip("-n", namespace, "link", "set", "eth0", "up")
            self._ip("-n", namespace, "link", "set", "lo", "up")
            self.machines.append(machine)
        # The links come up asynchronously: wait until every machine's link
        # is up and every port of the bridge forwards.
        wait_for(self._links_ready, 10, "the lab's links to come up")

    def _links_ready(self):
        for machine in self.machines:
            shown = _run(["ip", "-n", machine.namespace, "-j", "link", "show", "eth0"], check=False)
            if shown.returncode != 0 or json.loads(shown.stdout)[0].get("operstate") != "UP":
                return False
        for i in range(self.count):
            shown = _run(["ip", "-n", self.switch, "-d", "-j", "link", "show", "p%d" % i], check=False)
            if shown.returncode != 0:
                return False
            slave = json.loads(shown.stdout)[0].get("linkinfo", {}).get("info_slave_data", {})
            if slave.get("state") != "forwarding":
                return False
        return True

    def close(self):
        for process in self.processes:
            process.kill()
        self.processes = []
        for namespace in reversed(self.made):
            _run(["ip", "netns", "del", namespace], check=False)
        self.made = []
        for number, handler in self._kept_handlers.items():
            signal.signal(number, handler)
        self._kept_handlers = {}
        if self.keep_output and os.path.isdir(self.directory):
            shutil.rmtree(self.keep_output, ignore_errors=True)
            shutil.copytree(self.directory, self.keep_output)
        shutil.rmtree(self.directory, ignore_errors=True)

    def namespaces(self):
        """The namespaces of this lab that exist now."""
        listed = _run(["ip", "netns", "list"], check=False).stdout.split("\n")
        return [line.split()[0] for line in listed if line.startswith(self.tag + "-")]

    # ---- Running ----

    def start(self, index, words, name=None, cwd=None):
        """Starts a program on machine index; its output is kept in the lab's
        directory.  cwd: where it runs (the lab's directory)."""
        process = Process(self.machines[index], words, self.directory, name or "m%d-%d" % (index, len(self.processes)),
                          cwd=cwd or self.directory)
        self.processes.append(process)
        return process

    def run(self, index, words, seconds=30):
        """Runs a program on the machine to its end: (exit code, output)."""
        result = subprocess.run(["ip", "netns", "exec", self.machines[index].namespace] + list(words),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=seconds)
        return result.returncode, result.stdout

    def set_loss(self, index, percent):
        """Machine index drops percent % of the UDP datagrams it receives
        (0 removes the rule)."""
        namespace = self.machines[index].namespace
        _run(["ip", "netns", "exec", namespace, "nft", "delete", "table", "inet", "corvane_loss"], check=False)
        if percent <= 0:
            return
        rules = ("table inet corvane_loss {\n"
                 "  chain input {\n"
                 "    type filter hook input priority 0;\n"
                 "    meta l4proto udp numgen random mod 100 < %d drop;\n"
                 "  }\n"
                 "}\n") % int(percent)
        subprocess.run(["ip", "netns", "exec", namespace, "nft", "-f", "-"], input=rules, text=True, check=True,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def listening(self, index, port):
        """Whether a TCP socket listens on the port on machine index."""
        shown = _run(["ip", "netns", "exec", self.machines[index].namespace, "ss", "-Hltn", "sport = :%d" % port],
                     check=False)
        return shown.returncode == 0 and bool(shown.stdout.strip())

    def cut_off(self, index):
        """Takes machine index off the network: its link goes down."""
        self._ip("-n", self.machines[index].namespace, "link", "set", "eth0", "down")


def wait_for(condition, seconds, what):
    """The condition's first true value, polled until the deadline."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def run_case(case):
    """Runs one case: prints "passed" and answers 0, or prints why it failed
    and answers 1."""
    try:
        case()
    except AssertionError as failure:
        print("FAILED: %s" % (failure,), flush=True)
        return 1
    print("passed", flush=True)
    return 0


def case_arguments(cases, add_more=None):
    """The command line of a game case: the case's name, one of cases, the
    driver's and the scenario builder's paths, and what add_more(parser)
    adds."""
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--driver", required=True)
    parser.add_argument("--builder", required=True)
    if add_more:
        add_more(parser)
    return parser.parse_args()


def run_lab_case(case, need_loss=False):
    """Runs the case as run_case does, or reports the test skipped when the
    lab cannot be made here."""
    reason = lab_unavailable(need_loss=need_loss)
    if reason:
        skip(reason)
    return run_case(case)
