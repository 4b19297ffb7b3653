#!/usr/bin/env python3
"""The build's ProgramLauncher (as run.sh runs the program) through an update, beside stand-ins:
the program leaves a helper of its own behind (as D-Bus's autolaunch leaves its bus; this one
even bears the update helper's name, from another folder), hands the update to the helper in its
folder (started detached, so the launcher adopts it, naming the program's process to wait for)
and ends for it. The helper waits for the program to end, swaps the program folder (its own file
moves to "<folder>.previous"), starts the new version in a session of its own and ends once it
said it started; the new version then waits for the test. The launcher must keep the helper and
stay for the new version (run.sh keeps the services up for as long as it runs), end the left
helper only once both have ended, and end with the new version's status. A Ctrl-C (SIGTERM,
SIGHUP) that comes while only the helper lives ends the launcher with 128 + its number when no
version follows. The helper holds the launcher no longer than its own time limits, and only for
an update of an instance of this run: one that a leftover of the program starts (through a hard
link) holds nothing.

    program_launcher_update_test.py --launcher PATH
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

LAUNCHER = None

# The program: the first start leaves its helper ($FAKE_LEFT with $FAKE_LEFT_ARGS, default "600")
# and hands the update over (with $FAKE_HELPER_OPTIONS); with $FAKE_LEFT_FIRST it ends only once
# its leftover noted "$FAKE_LEFT_FIRST". The start after the update (the new version) says it
# started, then waits at the gate.
PROGRAM = '''#!/usr/bin/python3
import os, signal, sys, time
def note(text):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(text + "\\n")
here = os.path.dirname(os.path.abspath(sys.argv[0]))
if len(sys.argv) > 1 and sys.argv[1] == "again":
    signal.signal(signal.SIGINT, signal.default_int_handler)  # as the program handles Ctrl-C
    sys.stdout.write("started\\n")
    sys.stdout.flush()
    note("new %d" % os.getpid())
    while not os.path.exists(os.environ["FAKE_GATE"]):
        time.sleep(0.02)
    note("new ends")
    sys.exit(0)
me = os.getpid()
def detached(argv, label):
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            if label:
                note("%s %d" % (label, os.getpid()))
            gate = os.environ.get("FAKE_HELPER_EXEC_GATE") if not label else None
            if gate:
                note("child %d" % os.getpid())
                while not os.path.exists(gate):
                    time.sleep(0.02)
            os.execv(argv[0], argv)
        os._exit(0)
    os.wait()
detached([os.environ["FAKE_LEFT"]] + os.environ.get("FAKE_LEFT_ARGS", "600").split(), "left")
first = os.environ.get("FAKE_LEFT_FIRST")
while first and not any(line.startswith(first + " ") for line in open(os.environ["FAKE_LOG"])):
    time.sleep(0.02)
detached([here + "/veskpro-update", here + "/update.py", "--folder=" + here, "--pid=%d" % me] +
         os.environ.get("FAKE_HELPER_OPTIONS", "").split(), None)
note("program %d ends for the update" % me)
'''

# The update helper's work, run by the helper's executable (an interpreter under that name). With
# $FAKE_HELPER_STUCK it never ends; with $FAKE_NO_VERSION it starts no version.
UPDATE = '''import os, shutil, signal, subprocess, sys, time
def note(text):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(text + "\\n")
options = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--"))
folder, pid = options["folder"], int(options["pid"])
note("helper %d" % os.getpid())
if os.environ.get("FAKE_HELPER_STUCK"):
    note("helper: stuck")
    while True:
        signal.pause()
def ended(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True
while not ended(pid):
    time.sleep(0.02)
if os.environ.get("FAKE_SWAP_GATE"):
    note("helper: waits to swap")
    while not os.path.exists(os.environ["FAKE_SWAP_GATE"]):
        time.sleep(0.02)
if os.environ.get("FAKE_NO_VERSION"):
    note("helper: no version")
    os._exit(1)
shutil.copytree(folder, folder + ".new", symlinks=True)
os.rename(folder, folder + ".previous")
os.rename(folder + ".new", folder)
new = subprocess.Popen([folder + "/VeskPro", "again"], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, start_new_session=True)
if new.stdout.readline() == b"started\\n":
    note("helper: new version started")
os._exit(0)
'''

# A leftover of the program that starts the program folder's helper by itself, through a hard
# link (argv[1]), detached, so that the launcher adopts it; that helper waits for the process
# $FAKE_LINGER_PID names ("self": this leftover; "": none), then stays. The leftover stays too.
LINGERER = '''#!/usr/bin/python3
import os, signal, sys
def note(text):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(text + "\\n")
claim = os.environ["FAKE_LINGER_PID"]
options = ["--pid=%d" % os.getpid()] if claim == "self" else []
if os.fork() == 0:
    os.setsid()
    if os.fork() == 0:
        note("held %d" % os.getpid())
        os.execv(sys.argv[1], [sys.argv[1], sys.argv[2]] + options)
    os._exit(0)
os.wait()
while True:
    signal.pause()
'''

# The work of the helper a leftover starts: it stays.
HOLD = '''import signal
while True:
    signal.pause()
'''


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read()
    except OSError:
        return b""


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class LauncherThroughAnUpdate(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-launcher-")
        self.folder = os.path.join(self.dir, "VeskPro")
        os.makedirs(self.folder)
        write(os.path.join(self.folder, "VeskPro"), PROGRAM, 0o755)
        write(os.path.join(self.folder, "update.py"), UPDATE)
        # The helper is a program file of its own in the program folder, as the real one is.
        shutil.copy(os.path.realpath(sys.executable), os.path.join(self.folder, "veskpro-update"))
        # What the program leaves behind, under the helper's name but from elsewhere.
        os.makedirs(os.path.join(self.dir, "elsewhere"))
        self.left = os.path.join(self.dir, "elsewhere", "veskpro-update")
        shutil.copy(shutil.which("sleep"), self.left)
        self.log = os.path.join(self.dir, "calls")
        open(self.log, "w").close()
        self.gate = os.path.join(self.dir, "gate")

    def tearDown(self):
        # What a failing launcher left, in sessions of their own: the processes the stand-ins
        # noted, while they still run what they were started as.
        for label in ("left", "held", "helper", "new"):
            for pid in self.pids_of(label):
                if alive(pid) and self.dir.encode() in command_line(pid):
                    os.kill(pid, 9)
        shutil.rmtree(self.dir, ignore_errors=True)

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def pids_of(self, prefix):
        return [int(c.split()[1]) for c in self.calls() if c.startswith(prefix + " ") and c.split()[1].isdigit()]

    def pid_of(self, prefix):
        """The process last noted under prefix; 0 when none was."""
        found = self.pids_of(prefix)
        return found[-1] if found else 0

    def start_launcher(self, **extra):
        env = dict(os.environ, FAKE_LOG=self.log, FAKE_GATE=self.gate, FAKE_LEFT=self.left)
        env.update(extra)
        return subprocess.Popen([LAUNCHER, os.path.join(self.folder, "VeskPro")], env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)

    def end_launcher(self, launcher):
        """What a failing launcher leaves: ended by the process group it leads."""
        if launcher.poll() is None:
            os.killpg(launcher.pid, 9)
            launcher.wait()
        launcher.stderr.close()

    def program_pid(self):
        """The first program's process, once it noted that it ends for the update; 0 before."""
        found = [int(c.split()[1]) for c in self.calls() if c.startswith("program ") and c.endswith("update")]
        return found[-1] if found else 0

    def wait_until(self, done, seconds=120):
        deadline = time.monotonic() + seconds
        while not done() and time.monotonic() < deadline:
            time.sleep(0.05)
        return done()

    def test_the_launcher_keeps_the_update_and_stays_for_the_new_version(self):
        env = dict(os.environ, FAKE_LOG=self.log, FAKE_GATE=self.gate, FAKE_LEFT=self.left)
        launcher = subprocess.Popen([LAUNCHER, os.path.join(self.folder, "VeskPro")], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    start_new_session=True)
        try:
            # The new version runs, the helper that started it has ended: the launcher is still
            # there for it, and has ended nothing yet.
            self.wait_until(lambda: (self.pid_of("new") and "helper: new version started" in self.calls()
                                     and not alive(self.pid_of("helper"))) or launcher.poll() is not None)
            self.assertIsNone(launcher.poll(), self.calls())
            self.assertIn("helper: new version started", self.calls())
            self.assertTrue(os.path.isdir(self.folder + ".previous"))
            def lefts():
                return [int(line.split()[0]) for line in subprocess.run(
                    ["ps", "-o", "pid=,args=", "--ppid", str(launcher.pid)], capture_output=True, text=True).stdout
                    .splitlines() if line.split()[1] == self.left]
            # The leftover notes itself before it starts its file; on a loaded machine that start
            # may come after the update's steps: waited for, never ended by the launcher meanwhile.
            self.wait_until(lambda: len(lefts()) == 1 or launcher.poll() is not None)
            left = lefts()
            self.assertEqual(len(left), 1, self.calls())
            self.assertIsNone(launcher.poll(), self.calls())
            # The new version ends: so does the launcher, with its status, and nothing is left.
            open(self.gate, "w").close()
            self.assertEqual(launcher.wait(timeout=120), 0, launcher.stderr.read())
            self.assertIn("new ends", self.calls())
            for pid in left + [self.pid_of("new"), self.pid_of("helper")]:
                self.assertFalse(alive(pid), pid)
        finally:
            if launcher.poll() is None:
                os.killpg(launcher.pid, 9)
                launcher.wait()
            launcher.stderr.close()

    def test_ctrl_c_while_the_update_installs_ends_the_new_version(self):
        # Ctrl-C comes while the helper swaps the folder and no instance lives: the helper is
        # left to finish, and the version it starts is handed the Ctrl-C once the launcher has it.
        swap_gate = os.path.join(self.dir, "swap")
        env = dict(os.environ, FAKE_LOG=self.log, FAKE_GATE=self.gate, FAKE_LEFT=self.left, FAKE_SWAP_GATE=swap_gate)
        launcher = subprocess.Popen([LAUNCHER, os.path.join(self.folder, "VeskPro")], env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    start_new_session=True)
        try:
            self.assertTrue(self.wait_until(lambda: "helper: waits to swap" in self.calls()), self.calls())
            launcher.send_signal(2)
            open(swap_gate, "w").close()
            self.assertEqual(launcher.wait(timeout=120), 130, self.calls())
            self.assertIn("helper: new version started", self.calls())
            self.assertNotIn("new ends", self.calls())  # ended by the Ctrl-C, not by its gate
            for pid in (self.pid_of("new"), self.pid_of("helper")):
                self.assertFalse(alive(pid), pid)
        finally:
            if launcher.poll() is None:
                os.killpg(launcher.pid, 9)
                launcher.wait()
            for pid in (self.pid_of("new"),):  # in a session of its own
                if pid and alive(pid):
                    os.kill(pid, 9)
            launcher.stderr.close()

    def test_a_signal_while_only_the_helper_lives_ends_the_launcher_with_it_when_no_version_follows(self):
        # The helper, on its own, waits to swap; the signal comes; the helper ends without starting
        # a version (it failed before the swap).
        for signo, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(signal=signo):
                swap_gate = os.path.join(self.dir, "swap-%d" % signo)
                waiting = self.calls().count("helper: waits to swap")
                launcher = self.start_launcher(FAKE_SWAP_GATE=swap_gate, FAKE_NO_VERSION="1")
                try:
                    # Waiting to swap, and the program's end taken by the launcher: only the
                    # helper (and the leftover) live.
                    self.assertTrue(self.wait_until(
                        lambda: self.calls().count("helper: waits to swap") > waiting and
                        not os.path.exists("/proc/%d" % self.program_pid())), self.calls())
                    launcher.send_signal(signo)
                    open(swap_gate, "w").close()
                    self.assertEqual(launcher.wait(timeout=120), status, self.calls())
                    self.assertIn("helper: no version", self.calls())
                    for pid in (self.pid_of("helper"), self.pid_of("left")):
                        self.assertFalse(alive(pid), pid)
                finally:
                    self.end_launcher(launcher)

    def test_a_signal_after_the_helper_took_its_name_ends_the_launcher_with_it(self):
        # The helper's process is a child of the program, bearing the program's name, until it
        # starts the helper's file: the launcher counts it among the instances at first. The
        # signal comes once it is the helper waiting to swap, and no version follows.
        exec_gate = os.path.join(self.dir, "exec")
        swap_gate = os.path.join(self.dir, "swap")
        launcher = self.start_launcher(FAKE_SWAP_GATE=swap_gate, FAKE_NO_VERSION="1", FAKE_HELPER_EXEC_GATE=exec_gate)
        try:
            # The program has ended and the launcher has reaped it, and looked at its children then.
            self.assertTrue(self.wait_until(
                lambda: self.pid_of("child") and self.program_pid() and
                not os.path.exists("/proc/%d" % self.program_pid())), self.calls())
            open(exec_gate, "w").close()
            self.assertTrue(self.wait_until(lambda: "helper: waits to swap" in self.calls()), self.calls())
            launcher.send_signal(signal.SIGINT)
            open(swap_gate, "w").close()
            self.assertEqual(launcher.wait(timeout=120), 130, self.calls())
            self.assertIn("helper: no version", self.calls())
            for pid in (self.pid_of("helper"), self.pid_of("left")):
                self.assertFalse(alive(pid), pid)
        finally:
            self.end_launcher(launcher)

    def test_a_helper_past_its_own_time_limits_holds_the_launcher_no_longer(self):
        # The program's own helper, told to wait a millisecond for each of its two waits, never
        # ends: the launcher holds for those and the minute the install may take, then ends it.
        launcher = self.start_launcher(FAKE_HELPER_OPTIONS="--wait-ms=1 --stay-up-ms=1", FAKE_HELPER_STUCK="1")
        try:
            self.assertEqual(launcher.wait(timeout=240), 0, self.calls())
            self.assertIn("helper: stuck", self.calls())
            for pid in (self.pid_of("helper"), self.pid_of("left")):
                self.assertFalse(alive(pid), pid)
        finally:
            self.end_launcher(launcher)

    def test_a_helper_a_leftover_starts_holds_nothing(self):
        # A leftover of the program starts the folder's helper itself, through a hard link, and
        # the program ends only once that runs; the program's own update ends without a version.
        # The leftover's helper waits for no process, or for the leftover itself: no instance
        # of this run handed it an update.
        link = os.path.join(self.dir, "elsewhere", "linked-update")
        os.link(os.path.join(self.folder, "veskpro-update"), link)
        hold = os.path.join(self.dir, "elsewhere", "hold.py")
        write(hold, HOLD)
        lingerer = os.path.join(self.dir, "elsewhere", "lingerer")
        write(lingerer, LINGERER, 0o755)
        for waits_for in ("", "self"):
            with self.subTest(waits_for=waits_for):
                launcher = self.start_launcher(FAKE_LEFT=lingerer, FAKE_LEFT_ARGS=link + " " + hold,
                                               FAKE_LEFT_FIRST="held", FAKE_LINGER_PID=waits_for,
                                               FAKE_NO_VERSION="1")
                try:
                    self.assertEqual(launcher.wait(timeout=120), 0, self.calls())
                    self.assertIn("helper: no version", self.calls())
                    for pid in (self.pid_of("held"), self.pid_of("left"), self.pid_of("helper")):
                        self.assertFalse(alive(pid), pid)
                finally:
                    self.end_launcher(launcher)


if __name__ == "__main__":
    if "--launcher" in sys.argv:
        at = sys.argv.index("--launcher")
        LAUNCHER = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    if not LAUNCHER:
        sys.exit("usage: program_launcher_update_test.py --launcher PATH")
    unittest.main(argv=sys.argv, verbosity=2)
