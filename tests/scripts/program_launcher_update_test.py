#!/usr/bin/env python3
"""The build's ProgramLauncher (as run.sh runs the program) through an update, beside stand-ins:
the program leaves a helper of its own behind (as D-Bus's autolaunch leaves its bus; this one
even bears the update helper's name, from another folder), hands the update to the helper in its
folder (started detached, so the launcher adopts it) and ends for it. The helper waits for the
program to end, swaps the program folder (its own file moves to "<folder>.previous"), starts the
new version in a session of its own and ends once it said it started; the new version then
waits for the test. The launcher must keep the helper and stay for the new version (run.sh keeps
the services up for as long as it runs), end the left helper only once both have ended, and end
with the new version's status.

    program_launcher_update_test.py --launcher PATH
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

LAUNCHER = None

# The program: the first start leaves its helper and hands the update over; the start after the
# update (the new version) says it started, then waits at the gate.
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
def detached(argv):
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            os.execv(argv[0], argv)
        os._exit(0)
    os.wait()
detached([os.environ["FAKE_LEFT"], "600"])
detached([here + "/veskpro-update", here + "/update.py", here, str(me)])
note("program %d ends for the update" % me)
'''

# The update helper's work, run by the helper's executable (an interpreter under that name).
UPDATE = '''import os, shutil, subprocess, sys, time
def note(text):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(text + "\\n")
folder, pid = sys.argv[1], int(sys.argv[2])
note("helper %d" % os.getpid())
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
shutil.copytree(folder, folder + ".new", symlinks=True)
os.rename(folder, folder + ".previous")
os.rename(folder + ".new", folder)
new = subprocess.Popen([folder + "/VeskPro", "again"], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, start_new_session=True)
if new.stdout.readline() == b"started\\n":
    note("helper: new version started")
os._exit(0)
'''


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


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
        # What a failing launcher left: the leftover it should have ended, in a session of its own.
        subprocess.run(["pkill", "-KILL", "-f", "^" + self.left], check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def pid_of(self, prefix):
        found = [int(c.split()[-1]) for c in self.calls() if c.startswith(prefix + " ") and c.split()[-1].isdigit()]
        return found[0] if found else 0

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
            left = [int(line.split()[0]) for line in subprocess.run(
                ["ps", "-o", "pid=,args=", "--ppid", str(launcher.pid)], capture_output=True, text=True).stdout
                .splitlines() if line.split()[1] == self.left]
            self.assertEqual(len(left), 1, self.calls())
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


if __name__ == "__main__":
    if "--launcher" in sys.argv:
        at = sys.argv.index("--launcher")
        LAUNCHER = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    if not LAUNCHER:
        sys.exit("usage: program_launcher_update_test.py --launcher PATH")
    unittest.main(argv=sys.argv, verbosity=2)
