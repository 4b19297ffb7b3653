#!/usr/bin/env python3
"""run.sh's own course, in a copy of its scripts beside stand-ins for what it starts (the package
query, cmake, the broker, devcloud, the program's launcher): a language the program does not
have is refused before anything is set up, built or started; a second run on a configured tree
leaves the build to ninja without configuring again; Ctrl-C ends run.sh with 130, and with the
services stopped, also when the program ends well on it; with the build's own program launcher
(--launcher), Ctrl-C and a SIGTERM to run.sh alone end it with 130 and 143 and leave nothing of
the program running, not even a helper it started that went off on its own (as dbus-launch and
dbus-daemon do).

    run_test.py [--launcher PATH]
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Every stand-in writes its name and arguments to $FAKE_LOG, one call a line.
LOG_CALL = 'printf "%s\\n" "$(basename "$0") $*" >>"$FAKE_LOG"\n'
# dpkg-query: every package installed.
FAKE_DPKG_QUERY = '#!/bin/sh\n' + LOG_CALL + '''shift 2
for p in "$@"; do echo "$p install ok installed"; done
'''
# cmake: configuring writes what run.sh looks at; building does nothing.
FAKE_CMAKE = '#!/bin/sh\n' + LOG_CALL + '''case "$1" in
  -S) mkdir -p build/release && touch build/release/build.ninja &&
      echo "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo" >build/release/CMakeCache.txt ;;
esac
'''
# The broker: listens on the port of its configuration until it is ended.
FAKE_MOSQUITTO = '''#!/usr/bin/python3
import os, signal, socket, sys
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("mosquitto %d\\n" % os.getpid())
port = next(int(l.split()[1]) for l in open(sys.argv[2]) if l.startswith("listener "))
s = socket.socket()
s.bind(("127.0.0.1", port))
s.listen()
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])
signal.sigwait([signal.SIGTERM])
'''
# devcloud: says it is ready, with a token, and stays until it is ended.
FAKE_DEVCLOUD = '''#!/bin/sh
echo "devcloud $$" >>"$FAKE_LOG"
echo "devcloud ready http=1 https=2 rtsp=3 media-http=4 control-token=0123456789abcdef"
echo "devcloud: Ctrl+C stops."
exec sleep 600
'''
# The program's launcher: a program that ends well (status 0) on Ctrl-C or SIGTERM.
FAKE_LAUNCHER = '''#!/usr/bin/python3
import os, signal
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("launcher %d\\n" % os.getpid())
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT, signal.SIGTERM])
signal.sigwait([signal.SIGINT, signal.SIGTERM])
'''


# The program, for the build's own launcher: starts a helper that goes off on its own (a
# session of its own, its parent gone, Ctrl-C and hang-ups ignored: as D-Bus's autolaunch
# leaves dbus-launch and dbus-daemon), then ends well (status 0) on Ctrl-C or SIGTERM.
FAKE_PROGRAM = '''#!/usr/bin/python3
import os, signal
def note(text):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(text + "\\n")
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT, signal.SIGTERM])
if os.fork() == 0:
    os.setsid()
    if os.fork() == 0:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        note("helper %d" % os.getpid())
        signal.pthread_sigmask(signal.SIG_UNBLOCK, [signal.SIGINT, signal.SIGTERM])
        os.execv("/bin/sleep", ["sleep", "600"])  # a helper of a name of its own
    os._exit(0)
os.wait()
note("program %d" % os.getpid())
signal.sigwait([signal.SIGINT, signal.SIGTERM])
'''

LAUNCHER = None  # the build's ProgramLauncher (--launcher)


def write_program(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def group_alive(pgid):
    """Whether a process of the group lives (zombies waiting for their parent aside)."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[2]) == pgid and fields[0] != "Z":
                return True
    return False


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] != "Z"


class Run(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-run-")
        self.root = os.path.join(self.dir, "checkout")
        for path in ("run.sh", "scripts/setup.sh", "scripts/local-services.sh", "scripts/make-broker-config.py",
                     "resources/ini/Settings.ini", "resources/ini/SystemConfig.ini", "devcloud/fixtures/demo.json"):
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, path), os.path.join(self.root, path))
        bin_dir = os.path.join(self.root, "build", "release", "bin")
        os.makedirs(bin_dir)
        for name in ("Settings.ini", "SystemConfig.ini"):
            shutil.copy(os.path.join(ROOT, "resources", "ini", name), bin_dir)
        open(os.path.join(bin_dir, "vesk-broker-guard.so"), "w").close()
        write_program(os.path.join(bin_dir, "devcloud"), FAKE_DEVCLOUD)
        write_program(os.path.join(bin_dir, "ProgramLauncher"), FAKE_LAUNCHER)
        self.tools = os.path.join(self.dir, "tools")
        for name, text in (("dpkg-query", FAKE_DPKG_QUERY), ("cmake", FAKE_CMAKE), ("mosquitto", FAKE_MOSQUITTO)):
            write_program(os.path.join(self.tools, name), text)
        self.log = os.path.join(self.dir, "calls")
        open(self.log, "w").close()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def env(self, **extra):
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, DISPLAY=":1",
                   TMPDIR=self.dir, **extra)
        env.pop("VESK_LANGUAGE", None)
        env.pop("VESK_BROKER_PORT", None)
        env.update(extra)
        return env

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def started(self, name):
        """The pids of the stand-ins called name that have started."""
        return [int(c.split()[1]) for c in self.calls() if c.startswith(name + " ")]

    def run_until_program(self, env, *names):
        """Starts run.sh in a process group of its own, as a terminal's foreground job is, and
        waits until the stand-ins called names (the launcher's by default) run; returns that
        run.sh."""
        names = names or ("launcher",)
        before = {name: len(self.started(name)) for name in names}
        run = subprocess.Popen(["bash", os.path.join(self.root, "run.sh")], env=env, start_new_session=True,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        while any(len(self.started(n)) == before[n] for n in names) and run.poll() is None:
            subprocess.run(["sleep", "0.1"])
        return run

    @unittest.skipUnless(LAUNCHER or "--launcher" in sys.argv, "needs --launcher")
    def test_nothing_of_the_program_outlives_run_sh(self):
        bin_dir = os.path.join(self.root, "build", "release", "bin")
        shutil.copy2(LAUNCHER, os.path.join(bin_dir, "ProgramLauncher"))
        write_program(os.path.join(bin_dir, "VeskPro"), FAKE_PROGRAM)
        # Ctrl-C reaches the whole foreground job; a SIGTERM may be sent to run.sh alone.
        for to_group, signo, status in ((True, signal.SIGINT, 130), (False, signal.SIGTERM, 143),
                                        (True, signal.SIGTERM, 143)):
            with self.subTest(signal=signo, group=to_group):
                open(self.log, "w").close()
                run = self.run_until_program(self.env(), "program", "helper")
                self.assertIsNone(run.poll(), run.communicate(timeout=60)[0] if run.poll() is not None else "")
                if to_group:
                    os.killpg(run.pid, signo)
                else:
                    os.kill(run.pid, signo)
                output = run.communicate(timeout=120)[0]
                self.assertEqual(run.returncode, status, output)
                left = [c for c in self.calls() if c.split()[0] in ("program", "helper", "mosquitto", "devcloud")
                        and alive(int(c.split()[1]))]
                self.assertEqual(left, [], output)
                # Nothing else of run.sh's job either (its helpers, the program's launcher): what
                # is still there is on its way out (waited for with a deadline).
                deadline = time.monotonic() + 30
                while group_alive(run.pid) and time.monotonic() < deadline:
                    subprocess.run(["sleep", "0.1"])
                self.assertFalse(group_alive(run.pid), output)

    def test_a_language_the_program_lacks_is_refused_before_anything_starts(self):
        result = subprocess.run(["bash", os.path.join(self.root, "run.sh")], env=self.env(VESK_LANGUAGE="zh"),
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 1)
        self.assertIn("the language zh is none of Settings.ini's languages; choose one of: zh_CN, en", result.stderr)
        self.assertEqual(self.calls(), [])
        self.assertFalse(os.path.exists(os.path.join(self.root, "build", "run-logs")))

    def test_ctrl_c_ends_run_sh_with_130_and_stops_the_services(self):
        for signo, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=signo):
                open(self.log, "w").close()
                run = self.run_until_program(self.env())
                self.assertTrue(self.started("launcher"), run.communicate(timeout=60)[0] if run.poll() is not None else "")
                os.killpg(run.pid, signo)  # Ctrl-C reaches the whole foreground job
                output = run.communicate(timeout=120)[0]
                self.assertEqual(run.returncode, status, output)
                for pid in self.started("mosquitto") + self.started("devcloud"):
                    self.assertFalse(alive(pid), output)

    def test_a_second_run_leaves_the_build_to_ninja(self):
        for _ in range(2):
            run = self.run_until_program(self.env())
            os.killpg(run.pid, signal.SIGINT)
            run.communicate(timeout=120)
        cmake = [c.split()[1:] for c in self.calls() if c.startswith("cmake ")]
        configure = [c for c in cmake if c[0] == "-S"]
        builds = [c for c in cmake if c[0] == "--build"]
        self.assertEqual(len(builds), 2, cmake)
        self.assertEqual(len(configure), 1, cmake)  # the first run's: the tree was new


if __name__ == "__main__":
    if "--launcher" in sys.argv:
        at = sys.argv.index("--launcher")
        LAUNCHER = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    unittest.main(argv=sys.argv, verbosity=2)
