#!/usr/bin/env python3
"""The build's ProgramLauncher (as run.sh runs the program) with a stand-in program: a Ctrl-C
(SIGTERM, SIGHUP) that comes while the program is starting itself again reaches the instance
that follows, and the ready file run.sh waits for is the launcher's own, whatever another
program put at its name first.

The stand-in signs out at once: it starts itself again detached (a session of its own), through
a start that is slow to reach the program (it waits at a gate under another name), takes the
signals as the program does (it ends in order on them) and ends once the new instance runs. The
signal comes while the new instance is still on its way, so the launcher passes it to the old
one alone; the new one must get it too once it is the launcher's.

    program_launcher_signals_test.py --launcher PATH
"""
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_launcher_update_test import alive, write  # noqa: E402  (the stand-ins' files, the processes)

LAUNCHER = None
DEADLINE = 60  # seconds: generous, every wait ends as soon as its condition holds

# The program. First start: notes its signals, starts itself again through the slow start and
# ends once the new instance noted itself. The instance started again ("again") waits at
# $FAKE_GATE with the default handling of the signals (killed by them).
PROGRAM = '''#!/usr/bin/python3
import os, signal, sys, time
def note(text):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(text + "\\n")
def noted(prefix):
    with open(os.environ["FAKE_LOG"]) as log:
        return any(line.startswith(prefix) for line in log)
if len(sys.argv) > 1 and sys.argv[1] == "again":
    note("new %d" % os.getpid())
    while not os.path.exists(os.environ["FAKE_GATE"]):
        time.sleep(0.02)
    note("new ends")
    sys.exit(0)
for signo in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(signo, lambda signo, frame: note("program got %d" % signo))
me = sys.argv[0]
loaded, told = os.pipe()  # closed on exec: the slow start no longer runs the program's code
if os.fork() == 0:
    os.setsid()
    if os.fork() == 0:
        slow = "until [ -e \\"$1\\" ]; do sleep 0.02; done; exec \\"$0\\" again"
        os.execv("/bin/sh", ["/bin/sh", "-c", slow, me, os.environ["FAKE_START_GATE"]])
    os._exit(0)
os.close(told)
os.wait()
os.read(loaded, 1)
note("program %d restarts" % os.getpid())
while not noted("new "):
    time.sleep(0.02)
note("program ends")
'''

# A program that notes that it started and ends.
STARTED = '''#!/bin/sh
echo started >> "$FAKE_LOG"
'''


def wait_until(done, seconds=DEADLINE):
    deadline = time.monotonic() + seconds
    while not done() and time.monotonic() < deadline:
        time.sleep(0.02)
    return done()


class LauncherSignals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-launcher-signals-")
        self.log = os.path.join(self.dir, "calls")
        open(self.log, "w").close()

    def tearDown(self):
        for pid in self.pids_of("new "):
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def pids_of(self, prefix):
        return [int(c.split()[1]) for c in self.calls() if c.startswith(prefix) and c.split()[1].isdigit()]

    def start(self, argv, **extra):
        env = dict(os.environ, FAKE_LOG=self.log)
        env.update(extra)
        return subprocess.Popen([LAUNCHER] + argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, start_new_session=True)

    def finish(self, launcher):
        """The launcher's status and standard error; a launcher still running after the deadline
        is ended with what it leads and the instances noted in a session of their own (None for
        its status)."""
        try:
            status = launcher.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            os.killpg(launcher.pid, signal.SIGKILL)
            launcher.wait()
            status = None
        for pid in self.pids_of("new "):  # they hold the launcher's standard error too
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
        err = launcher.stderr.read().decode(errors="replace")
        launcher.stderr.close()
        return status, err

    def test_a_signal_while_the_program_starts_again_reaches_the_instance_that_follows(self):
        folder = os.path.join(self.dir, "VeskPro")
        os.makedirs(folder)
        write(os.path.join(folder, "VeskPro"), PROGRAM, 0o755)
        for signo, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            with self.subTest(signal=signo):
                open(self.log, "w").close()
                start_gate = os.path.join(self.dir, "start-%d" % signo)
                launcher = self.start([os.path.join(folder, "VeskPro")], FAKE_START_GATE=start_gate,
                                      FAKE_GATE=os.path.join(self.dir, "never"))
                # The program is starting itself again; the new instance waits to be loaded.
                self.assertTrue(wait_until(lambda: any(c.endswith(" restarts") for c in self.calls())),
                                self.calls())
                launcher.send_signal(signo)
                self.assertTrue(wait_until(lambda: "program got %d" % signo in self.calls()), self.calls())
                # Now the new instance reaches the program; the old one ends once it runs.
                open(start_gate, "w").close()
                got, err = self.finish(launcher)
                self.assertEqual(got, status, (self.calls(), err))
                self.assertIn("program ends", self.calls())
                self.assertNotIn("new ends", self.calls())  # ended by the signal, not by its gate
                for pid in self.pids_of("new "):
                    self.assertFalse(alive(pid), pid)

    def test_the_ready_file_is_made_fresh(self):
        program = os.path.join(self.dir, "program")
        write(program, STARTED, 0o755)
        target = os.path.join(self.dir, "persons-file")
        ready = os.path.join(self.dir, "ready")

        def plant_symlink():
            os.symlink(target, ready)

        def plant_dangling():
            os.symlink(os.path.join(self.dir, "no-such-file"), ready)

        def plant_hard_link():
            os.link(target, ready)

        def plant_fifo():
            os.mkfifo(ready, 0o600)

        def plant_folder():
            os.mkdir(ready)

        def plant_not_empty():
            write(ready, "someone's text\n", 0o600)

        def plant_stale():
            write(ready, "", 0o600)

        # (what stands at the name, how it is put there, what the launcher says: None when it
        # makes its own file and runs the program)
        cases = [
            ("nothing", lambda: None, None),
            ("a stale ready file of an earlier run", plant_stale, None),
            ("a symbolic link to a file", plant_symlink, "a symbolic link"),
            ("a dangling symbolic link", plant_dangling, "a symbolic link"),
            ("a hard link to a file", plant_hard_link, "a file with another name"),
            ("a FIFO", plant_fifo, "a FIFO"),
            ("a folder", plant_folder, "a folder"),
            ("a file that is not empty", plant_not_empty, "a file that is not empty"),
        ]
        def clear():
            if os.path.isdir(ready) and not os.path.islink(ready):
                os.rmdir(ready)
            elif os.path.lexists(ready):
                os.unlink(ready)

        for name, plant, refusal in cases:
            with self.subTest(at_the_name=name):
                clear()  # what an earlier case left, had it failed
                open(self.log, "w").close()
                write(target, "the person's own bytes\n", 0o640)
                plant()
                before = os.lstat(ready) if os.path.lexists(ready) else None
                launcher = self.start(["--ready-file=" + ready, program])
                status, err = self.finish(launcher)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), b"the person's own bytes\n")
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "no-such-file")))
                if refusal is None:
                    self.assertEqual(status, 0, err)
                    self.assertEqual(self.calls(), ["started"])
                    st = os.lstat(ready)
                    self.assertTrue(stat.S_ISREG(st.st_mode))
                    self.assertEqual((st.st_size, st.st_nlink, stat.S_IMODE(st.st_mode)), (0, 1, 0o600))
                    self.assertEqual(err, "")
                else:
                    self.assertEqual(status, 2, err)
                    self.assertEqual(self.calls(), [])  # the program was not started
                    self.assertIn("cannot make the ready file %s: %s" % (ready, refusal), err)
                    self.assertEqual(len(err.strip().splitlines()), 1, err)
                    # Left as it was.
                    after = os.lstat(ready)
                    self.assertEqual((after.st_ino, after.st_mode, after.st_size),
                                     (before.st_ino, before.st_mode, before.st_size))


if __name__ == "__main__":
    if "--launcher" in sys.argv:
        at = sys.argv.index("--launcher")
        LAUNCHER = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    if not LAUNCHER:
        sys.exit("usage: program_launcher_signals_test.py --launcher PATH")
    unittest.main(argv=sys.argv, verbosity=2)
