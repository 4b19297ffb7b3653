#!/usr/bin/env python3
"""run.sh's own course, in a copy of its scripts beside stand-ins for what it starts (the package
query, cmake, the broker, devcloud, the program's launcher): a language the program does not
have is refused before anything is set up, built or started; a second run on a configured tree
leaves the build to ninja without configuring again; Ctrl-C ends run.sh with 130, and with the
services stopped, also when the program ends well on it; the launcher's ready file has a free
name, and what is no regular file there is no sign that the launcher is ready; with the build's own program launcher
(--launcher), Ctrl-C and a SIGTERM to run.sh alone end it with 130 and 143 and leave nothing of
the program running, not even a helper it started that went off on its own (as dbus-launch and
dbus-daemon do). With the build's programs (--bin, --certs): Ctrl-C typed on run.sh's terminal
(without a display) while the services start, while the program's data is set up, during the
build, at the sign-in window and signed in ends it with 130 and leaves nothing of the run; the
launcher hands on 130 for a program that ends well on a Ctrl-C. --tries N (default 2) tries
each moment N times.

    run_test.py [--launcher PATH] [--bin DIR --certs DIR [--tries N]]
"""
import os
import pty
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import traceback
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
# The broker: listens on the port of its configuration until it is ended; ends at once, as the
# broker does, when another program holds that port.
FAKE_MOSQUITTO = '''#!/usr/bin/python3
import os, signal, socket, sys
port = next(int(l.split()[1]) for l in open(sys.argv[2]) if l.startswith("listener "))
s = socket.socket()
try:
    s.bind(("127.0.0.1", port))
except OSError:
    print("Error: Address already in use", flush=True)
    sys.exit(1)
s.listen()
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("mosquitto %d\\n" % os.getpid())
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM])
signal.sigwait([signal.SIGTERM])
'''
# devcloud: listens on the ports it is given (0: ports the kernel picks, as devcloud takes
# them), says it is ready with them and a token, and stays until it is ended. A given port that
# another program listens on ends it at once with devcloud's message; nothing connects to a
# given port it merely names.
FAKE_DEVCLOUD = '''#!/bin/sh
echo "devcloud $$" >>"$FAKE_LOG"
exec /usr/bin/python3 - "$@" <<'PY'
import socket, sys, time
args = sys.argv[1:]
held, ports = [], []
for name in ("--http-port", "--https-port"):
    port = int(args[args.index(name) + 1]) if name in args else 0
    if port == 0:
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        s.listen()
        held.append(s)
        port = s.getsockname()[1]
    else:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
        except OSError:
            pass
        else:
            sys.stderr.write("devcloud: cannot listen on 127.0.0.1:%d: port %d is taken by another program; "
                             "devcloud needs a free one\\n" % (port, port))
            sys.exit(1)
    ports.append(port)
print("devcloud ready http=%d https=%d rtsp=3 media-http=4 control-token=0123456789abcdef" % tuple(ports))
print("devcloud: Ctrl+C stops.", flush=True)
time.sleep(600)
PY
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

# The build's launcher, slow to take its signals: it stands where run.sh starts the launcher and
# waits for the first signal run.sh passes on to it, which is lost as one that comes to the
# launcher before it has its signals is (the one a terminal sends the whole job too), then
# becomes the build's launcher ($REAL_LAUNCHER) as run.sh started it, with SIGINT ignored.
SLOW_LAUNCHER = '''#!/usr/bin/python3
import os, signal, sys
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("launcher-starting %d\\n" % os.getpid())
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT])
while signal.sigwaitinfo([signal.SIGINT]).si_pid != os.getppid():
    pass
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("launcher-lost-one\\n")
signal.signal(signal.SIGINT, signal.SIG_IGN)
signal.pthread_sigmask(signal.SIG_UNBLOCK, [signal.SIGINT])
os.execv(os.environ["REAL_LAUNCHER"], [os.environ["REAL_LAUNCHER"]] + sys.argv[1:])
'''

# The program's launcher, with something other than its ready file at that name: the name
# run.sh gives it is free and in a folder of this user's alone ("launcher-ready-name free"),
# unless READY_KIND makes a folder, a FIFO or a link to a file there, as if it were ready. Its
# first signal from run.sh is lost, as one that comes to a launcher before it has its signals
# is; it ends (with 0) on the next.
UNREADY_LAUNCHER = '''#!/usr/bin/python3
import os, signal, stat, sys
def note(text):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(text + "\\n")
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT, signal.SIGTERM])
ready = next(a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--ready-file="))
folder = os.lstat(os.path.dirname(ready))
private = stat.S_ISDIR(folder.st_mode) and folder.st_uid == os.geteuid() and folder.st_mode & 0o077 == 0
note("launcher-ready-name %s" % ("free" if private and not os.path.lexists(ready) else "taken"))
kind = os.environ.get("READY_KIND", "")
if kind == "folder":
    os.mkdir(ready)
elif kind == "fifo":
    os.mkfifo(ready)
elif kind == "link":
    os.symlink(os.environ["FAKE_LOG"], ready)
note("launcher %d" % os.getpid())
lost = False
while True:
    info = signal.sigwaitinfo([signal.SIGINT, signal.SIGTERM])
    if info.si_signo == signal.SIGTERM:
        sys.exit(143)
    if info.si_pid == os.getppid():
        if lost:
            note("launcher-got-it")
            sys.exit(0)
        lost = True
        note("launcher-lost-one")
'''

# The program's launcher, for a program that crashes: it writes the program's log and (with
# CRASH_REPORT) a crash report where the program writes them, in its data folder, and ends as
# the launcher ends after such a program (128 + SIGABRT).
CRASHING_LAUNCHER = '''#!/usr/bin/python3
import os, sys
data = os.environ["VESKPRO_DATA_DIR"]
os.makedirs(os.path.join(data, "log"), exist_ok=True)
with open(os.path.join(data, "log", "veskPro.log"), "w") as f:
    f.write("the program's own lines\\n")
if os.environ.get("CRASH_REPORT"):
    with open(os.path.join(data, "veskPro.dmp-20260101-120000-42.dmp"), "w") as f:
        f.write("signal 6\\n")
sys.stderr.write("Aborted\\n")
sys.exit(134)
'''

# devcloud, which also puts PLANT (a folder, a FIFO, a link to $VICTIM) at the name run.sh's
# launcher took its ready file at, in the run's folder.
PLANTING_DEVCLOUD = '''#!/bin/sh
while [ $# -gt 0 ]; do
  [ "$1" != --push-app-file ] || run_dir=$(dirname "$2")
  shift
done
case "$PLANT" in
  folder) mkdir "$run_dir/launcher-ready" ;;
  fifo) mkfifo "$run_dir/launcher-ready" ;;
  link) ln -s "$VICTIM" "$run_dir/launcher-ready" ;;
esac
''' + FAKE_DEVCLOUD.split("\n", 1)[1]

LAUNCHER = None  # the build's ProgramLauncher (--launcher)
BIN = None  # the build's programs: devcloud, ProgramLauncher, VeskProDriver (--bin)
CERTS = None  # devcloud's certificates (--certs)
TRIES = 2  # Ctrl-C at each moment (--tries)
DEADLINE = 300  # seconds for a moment to come, and for the run to end after Ctrl-C


def take_options(argv, names):
    """Takes each `--name value` of names out of argv; answers {name: value} for those given."""
    taken = {}
    for name in names:
        if name in argv:
            at = argv.index(name)
            taken[name] = argv[at + 1]
            del argv[at:at + 2]
    return taken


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


def copy_run_sh_and_its_files(root):
    """Copies run.sh and the files it reads into a checkout of its own at root."""
    for path in ("run.sh", "scripts/setup.sh", "scripts/local-services.sh", "scripts/make-broker-config.py",
                 "resources/ini/Settings.ini", "resources/ini/SystemConfig.ini", "devcloud/fixtures/demo.json"):
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        shutil.copy2(os.path.join(ROOT, path), os.path.join(root, path))


class Run(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-run-")
        self.root = os.path.join(self.dir, "checkout")
        copy_run_sh_and_its_files(self.root)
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
        # The services take ports of their own, told back.
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, DISPLAY=":1",
                   TMPDIR=self.dir, VESK_HTTP_PORT="0", VESK_HTTPS_PORT="0")
        env.pop("VESK_LANGUAGE", None)
        env.pop("VESK_BROKER_PORT", None)
        env.update(extra)
        return env

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def assert_nothing_left(self, run, output):
        """What the stand-ins started has ended, and nothing else of run.sh's job (its helpers,
        the program's launcher) is left: what is still there is on its way out (waited for with
        a deadline)."""
        left = [c for c in self.calls() if c.split()[0] in ("program", "helper", "mosquitto", "devcloud")
                and alive(int(c.split()[1]))]
        self.assertEqual(left, [], output)
        deadline = time.monotonic() + 30
        while group_alive(run.pid) and time.monotonic() < deadline:
            subprocess.run(["sleep", "0.1"])
        self.assertFalse(group_alive(run.pid), output)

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
                self.assert_nothing_left(run, output)

    @unittest.skipUnless(LAUNCHER or "--launcher" in sys.argv, "needs --launcher")
    def test_ctrl_c_while_the_launcher_starts_is_not_lost(self):
        # Ctrl-C typed on the terminal (the whole job gets it) or sent to run.sh alone, while the
        # launcher is still on its way to its signals: the one run.sh passes on is lost there.
        bin_dir = os.path.join(self.root, "build", "release", "bin")
        real = os.path.join(bin_dir, "ProgramLauncher.build")
        shutil.copy2(LAUNCHER, real)
        write_program(os.path.join(bin_dir, "ProgramLauncher"), SLOW_LAUNCHER)
        write_program(os.path.join(bin_dir, "VeskPro"), FAKE_PROGRAM)
        for to_group in (True, False):
            with self.subTest(group=to_group):
                open(self.log, "w").close()
                run = self.run_until_program(self.env(REAL_LAUNCHER=real), "launcher-starting")
                try:
                    self.assertIsNone(run.poll(), run.communicate(timeout=60)[0] if run.poll() is not None else "")
                    if to_group:
                        os.killpg(run.pid, signal.SIGINT)
                    else:
                        os.kill(run.pid, signal.SIGINT)
                    output = run.communicate(timeout=120)[0]
                    self.assertEqual(run.returncode, 130, output)
                    self.assertIn("launcher-lost-one", self.calls())
                    self.assert_nothing_left(run, output)
                finally:
                    if run.poll() is None:  # the Ctrl-C was lost: SIGTERM ends the run as well
                        os.killpg(run.pid, signal.SIGTERM)
                        run.communicate(timeout=120)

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

    def test_the_launchers_ready_file_is_fresh_and_trusted_only_as_a_regular_file(self):
        # The launcher gets a ready-file name that is free, in a folder of this user's alone,
        # whatever stands at the names of the run's folder; a folder, a FIFO or a link at that
        # name is no sign that the launcher is ready: Ctrl-C is passed on again until it has it.
        bin_dir = os.path.join(self.root, "build", "release", "bin")
        write_program(os.path.join(bin_dir, "ProgramLauncher"), UNREADY_LAUNCHER)
        write_program(os.path.join(bin_dir, "devcloud"), PLANTING_DEVCLOUD)
        victim = os.path.join(self.dir, "victim")
        for plant in ("folder", "fifo", "link"):
            for kind in ("", "folder", "fifo", "link"):
                with self.subTest(planted=plant, ready=kind):
                    with open(victim, "wb") as f:
                        f.write(b"another program's file\n")
                    open(self.log, "w").close()
                    run = self.run_until_program(self.env(PLANT=plant, VICTIM=victim, READY_KIND=kind))
                    try:
                        self.assertIn("launcher-ready-name free", self.calls(),
                                      run.communicate(timeout=60)[0] if run.poll() is not None else "")
                        os.killpg(run.pid, signal.SIGINT)  # Ctrl-C reaches the whole foreground job
                        output = run.communicate(timeout=120)[0]
                        self.assertEqual(run.returncode, 130, output)
                        self.assertEqual(self.calls().count("launcher-lost-one"), 1)
                        self.assertIn("launcher-got-it", self.calls())
                        with open(victim, "rb") as f:
                            self.assertEqual(f.read(), b"another program's file\n")
                    finally:
                        if run.poll() is None:  # the Ctrl-C was never passed on again
                            os.killpg(run.pid, signal.SIGTERM)
                            run.communicate(timeout=120)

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

    def test_a_taken_port_is_told_with_the_variable_that_chooses_another(self):
        # Each port run.sh is given, held by a listener of this test's: run.sh stops with one
        # line that names the holder and the variable to set; nothing it started is left.
        with open("/proc/self/comm") as f:
            me = f.read().strip()
        cases = [
            # (the variable, which service needs the port)
            ("VESK_HTTP_PORT", "devcloud"),
            ("VESK_HTTPS_PORT", "devcloud"),
            ("VESK_BROKER_PORT", "the push broker"),
        ]
        for variable, who in cases:
            with self.subTest(variable), socket.socket() as holder:
                holder.bind(("127.0.0.1", 0))
                holder.listen()
                port = holder.getsockname()[1]
                open(self.log, "w").close()
                result = subprocess.run(["bash", os.path.join(self.root, "run.sh")],
                                        env=self.env(**{variable: str(port)}), capture_output=True, text=True,
                                        timeout=DEADLINE)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertEqual(result.stderr.splitlines(),
                                 ["run: port %d is taken by another program (%s, pid %d); %s needs a free one; "
                                  "choose another with %s=PORT (0: any free one)" % (port, me, os.getpid(), who,
                                                                                    variable)])
                self.assertEqual([c for c in self.calls() if c.split()[0] in ("mosquitto", "devcloud", "launcher")
                                  and alive(int(c.split()[1]))], [])

    def test_a_port_setting_that_is_no_port_is_refused_before_anything_starts(self):
        for variable in ("VESK_HTTP_PORT", "VESK_HTTPS_PORT", "VESK_BROKER_PORT"):
            for value in ("80x", "65536", "-1", " 1"):
                with self.subTest(variable=variable, value=value):
                    open(self.log, "w").close()
                    result = subprocess.run(["bash", os.path.join(self.root, "run.sh")],
                                            env=self.env(**{variable: value}), capture_output=True, text=True,
                                            timeout=120)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.splitlines(),
                                     ["run: %s=%s is no port; set it to one from 1 to 65535, or to 0 for any free "
                                      "one" % (variable, value)])
                    self.assertEqual(self.calls(), [])
        # The ports at both ends are ports (0: any free one).
        for value in ("0", "1", "65535", "08080"):
            with self.subTest(value=value):
                result = subprocess.run(["bash", "-c", 'VESK_WHO=run; source "$1"; vesk_port_setting VESK_HTTP_PORT "$2"',
                                         "check", os.path.join(self.root, "scripts", "local-services.sh"), value],
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_after_a_crash_run_sh_names_the_crash_report_and_the_programs_log(self):
        # The program ends on a signal (its launcher with 134) having written its crash report
        # and its log in its data folder: run.sh's line names both, and its standard error. A
        # report an earlier run left is not this run's.
        bin_dir = os.path.join(self.root, "build", "release", "bin")
        write_program(os.path.join(bin_dir, "ProgramLauncher"), CRASHING_LAUNCHER)
        data = os.path.join(self.root, "build", "run-data")
        logs = os.path.join(self.root, "build", "run-logs")
        earlier = os.path.join(data, "veskPro.dmp-20200101-000000-7.dmp")
        cases = [
            # (whether the program writes a report, what the line names)
            (True, "; its crash report: %s/veskPro.dmp-20260101-120000-42.dmp; its log: %s/log/veskPro.log; what "
                   "it wrote on standard error: %s/program.log.err" % (data, data, logs)),
            (False, "; its log: %s/log/veskPro.log; what it wrote on standard error: %s/program.log.err"
                    % (data, logs)),
        ]
        for reports, named in cases:
            with self.subTest(reports=reports):
                os.makedirs(data, mode=0o700, exist_ok=True)
                with open(earlier, "w") as f:
                    f.write("an earlier run's report\n")
                os.utime(earlier, (1577836800, 1577836800))
                result = subprocess.run(["bash", os.path.join(self.root, "run.sh")],
                                        env=self.env(CRASH_REPORT="1" if reports else ""), capture_output=True,
                                        text=True, timeout=DEADLINE)
                self.assertEqual(result.returncode, 134, result.stdout + result.stderr)
                self.assertEqual(result.stderr.splitlines(),
                                 ["run: VeskPro ended abnormally (status 134)" + named], result.stdout)


class ClosedPort:
    """A loopback port that refuses every connection for as long as the object is open: a socket
    of this test's is bound there and never listens, so no other program takes the port."""

    def __enter__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.port = self.socket.getsockname()[1]
        return self

    def __exit__(self, *_):
        self.socket.close()


def marked(mark):
    """The processes (zombies aside) whose environment holds mark."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if mark.encode() not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/stat" % entry) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                found.append("%s %s" % (entry, f.read().replace(b"\0", b" ").decode(errors="replace")[:120]))
        except OSError:
            continue
    return found


class Terminal:
    """A command in the foreground of a pseudo-terminal of its own, as a person's shell starts
    it: a process group of its own, which gets the terminal's signals. The terminal's session
    leader stays until close(), so that the command's end sends no hang-up to what it left."""

    ENDED = b"[terminal: the command ended]"  # the leader's line once the command has ended

    def __init__(self, argv, env, cwd):
        self.output = bytearray()
        status_read, status_write = os.pipe()
        hold_read, self._hold = os.pipe()
        self.leader, self.fd = pty.fork()
        if self.leader == 0:
            try:
                os.close(status_read)
                os.close(self._hold)
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                child = os.fork()
                if child == 0:
                    os.setpgid(0, 0)
                    os.tcsetpgrp(0, os.getpgrp())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    os.chdir(cwd)
                    os.execve(argv[0], argv, env)
                # The child does both itself; once it has started the command the kernel
                # refuses setpgid here (EACCES), which is then already done.
                try:
                    os.setpgid(child, child)
                except PermissionError:
                    pass
                os.tcsetpgrp(0, child)
                status = os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])
                # After all the command wrote: once the reader has it, it has the rest too.
                os.write(1, b"\n" + Terminal.ENDED + b"\n")
                os.write(status_write, b"%d\n" % status)
                os.read(hold_read, 1)  # until close()
            except BaseException:
                traceback.print_exc()  # on the terminal, where the failed check shows it
            finally:
                os._exit(0)
        os.close(status_write)
        os.close(hold_read)
        self._status = status_read
        self._ended = None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            self.output.extend(data)

    def wait_for(self, text, deadline):
        """Whether the terminal shows text by the deadline (no longer once the command ended)."""
        while text.encode() not in self.output and time.monotonic() < deadline and self.status(0) is None:
            subprocess.run(["sleep", "0.05"])
        return text.encode() in self.output

    def ctrl_c(self):
        """Types the terminal's interrupt character: its foreground group gets SIGINT."""
        os.write(self.fd, termios.tcgetattr(self.fd)[6][termios.VINTR])

    def status(self, deadline):
        """The command's exit status (minus the signal's number when a signal ended it); None
        when it has not ended by the deadline. Read once, kept for later calls."""
        if self._ended is None:
            if not select.select([self._status], [], [], max(0, deadline - time.monotonic()))[0]:
                return None
            self._ended = int(os.read(self._status, 16).decode().strip() or "-1")
            # What the command wrote last may still wait in the terminal for the reader.
            while Terminal.ENDED not in self.output and self._reader.is_alive():
                self._reader.join(0.05)
        return self._ended

    def close(self):
        os.close(self._hold)
        os.waitpid(self.leader, 0)
        os.close(self.fd)
        os.close(self._status)

    def text(self):
        return self.output.decode(errors="replace")[-4000:]


# cmake for the build's programs: configuring writes what run.sh looks at; with SLOW_BUILD the
# build is ninja's in that folder, a step that lasts until it is ended.
FAKE_CMAKE_SLOW = '#!/bin/sh\n' + LOG_CALL + '''case "$1" in
  -S) mkdir -p build/release && touch build/release/build.ninja &&
      echo "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo" >build/release/CMakeCache.txt ;;
  --build) [ -z "$SLOW_BUILD" ] || exec ninja -C "$SLOW_BUILD" ;;
esac
'''


# xauth: with HOLD_XAUTH, a helper that catches Ctrl-C and ends by itself (with 0) once it comes,
# as many programs do; else the system's.
FAKE_XAUTH = '#!/usr/bin/python3\n' + '''import os, signal, sys
if not os.environ.get("HOLD_XAUTH"):
    os.execv("/usr/bin/xauth", ["xauth"] + sys.argv[1:])
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT])
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("xauth-held\\n")
signal.sigwait([signal.SIGINT])
'''


@unittest.skipUnless(BIN or "--bin" in sys.argv, "needs --bin and --certs")
class CtrlCThroughATerminal(unittest.TestCase):
    """run.sh without a display, with the build's programs and the system's broker and X server
    (the set-up and cmake are stand-ins), Ctrl-C typed on its terminal."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-run-tty-")
        self.root = os.path.join(self.dir, "checkout")
        copy_run_sh_and_its_files(self.root)
        os.makedirs(os.path.join(self.root, "build", "release", "devcloud"))
        os.symlink(BIN, os.path.join(self.root, "build", "release", "bin"))
        os.symlink(CERTS, os.path.join(self.root, "build", "release", "devcloud", "certs"))
        self.tools = os.path.join(self.dir, "tools")
        write_program(os.path.join(self.tools, "dpkg-query"), FAKE_DPKG_QUERY)
        write_program(os.path.join(self.tools, "cmake"), FAKE_CMAKE_SLOW)
        write_program(os.path.join(self.tools, "xauth"), FAKE_XAUTH)
        self.ninja = os.path.join(self.dir, "ninja")
        os.makedirs(self.ninja)
        with open(os.path.join(self.ninja, "build.ninja"), "w") as f:
            f.write("rule step\n  command = echo build-step >>\"$$FAKE_LOG\" && exec sleep 600\nbuild out: step\n")
        self.log = os.path.join(self.dir, "calls")
        open(self.log, "w").close()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def env(self, mark, **extra):
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, TMPDIR=self.dir,
                   VESK_HTTP_PORT="0", VESK_HTTPS_PORT="0", VESK_RUN_TEST_MARK=mark)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "VESK_LANGUAGE", "VESK_BROKER_PORT", "XAUTHORITY"):
            env.pop(name, None)
        # A runtime folder of its own: the program's single-instance lock and control channel
        # live there, so a VeskPro the person or another test runs is not this run's instance.
        env["XDG_RUNTIME_DIR"] = os.path.join(self.dir, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        env.update(extra)
        return env

    def logged(self, text):
        with open(self.log) as f:
            return text in f.read()

    def ctrl_c_at(self, moment, seen, held=None, **extra):
        """Starts run.sh on a terminal, types Ctrl-C once the terminal shows seen (or once the
        stand-in that logs held runs, with extra in the environment) and checks the status and
        that nothing of the run is left."""
        mark = "%d-%d" % (os.getpid(), time.monotonic_ns())
        open(self.log, "w").close()
        terminal = Terminal(["/bin/bash", os.path.join(self.root, "run.sh")], self.env(mark, **extra), self.root)
        try:
            deadline = time.monotonic() + DEADLINE
            if held:
                while not self.logged(held) and terminal.status(time.monotonic()) is None \
                        and time.monotonic() < deadline:
                    subprocess.run(["sleep", "0.05"])
                self.assertTrue(self.logged(held), terminal.text())
            else:
                self.assertTrue(terminal.wait_for(seen, deadline), terminal.text())
            terminal.ctrl_c()
            status = terminal.status(time.monotonic() + DEADLINE)
            self.assertEqual(status, 130, "%s: %s" % (moment, terminal.text()))
            # What is still there is on its way out (waited for with a deadline).
            deadline = time.monotonic() + 30
            while marked(mark) and time.monotonic() < deadline:
                subprocess.run(["sleep", "0.1"])
            self.assertEqual(marked(mark), [], "%s: %s" % (moment, terminal.text()))
        finally:
            terminal.status(time.monotonic() + DEADLINE)
            for line in marked(mark):
                os.kill(int(line.split()[0]), signal.SIGKILL)
            terminal.close()

    def test_ctrl_c_at_every_moment_ends_run_sh_with_130_and_leaves_nothing(self):
        # The build and the private X server's set-up are held by a step that catches Ctrl-C and
        # ends by itself once it comes (ninja does so, and many helpers).
        moments = (("the services starting", "run: 3/4 services", None, {}),
                   ("the program's data set up", "devcloud: REST on", None, {}),
                   ("the build", None, "build-step", {"SLOW_BUILD": self.ninja}),
                   ("the private X server starting", None, "xauth-held", {"HOLD_XAUTH": "1"}),
                   ("the sign-in window", "driver: sign-in-window done", None, {}),
                   ("signed in", "driver: main-window done", None, {}))
        for moment, seen, held, extra in moments:
            for attempt in range(TRIES):
                with self.subTest(moment=moment, attempt=attempt):
                    self.ctrl_c_at(moment, seen, held, **extra)

    def test_the_launcher_hands_on_130_for_a_program_that_ends_well_on_ctrl_c(self):
        # The driver at the sign-in window (no cloud needed) on a private X server, under the
        # launcher alone on the terminal: the Ctrl-C reaches both.
        mark = "%d-%d" % (os.getpid(), time.monotonic_ns())
        os.makedirs(os.path.join(self.dir, "data"))
        for name in ("Settings.ini", "SystemConfig.ini"):
            shutil.copy(os.path.join(BIN, name), os.path.join(self.dir, "data"))
        # The cloud it would talk to is a closed loopback port.
        closed = ClosedPort().__enter__()
        self.addCleanup(closed.__exit__)
        settings = os.path.join(self.dir, "data", "Settings.ini")
        subprocess.run(["bash", "-c", 'VESK_WHO=test; source "$1"; vesk_point_settings "$2" "$3" "$3" en',
                        "point", os.path.join(ROOT, "scripts", "local-services.sh"), settings, str(closed.port)],
                       check=True)
        # The X server in a session of its own: the Ctrl-C is the launcher's and the program's,
        # and the program must not end instead on its display going away.
        script = ('setsid Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$1/display" 2>/dev/null & x=$!\n'
                  'trap "kill $x" EXIT\n'
                  'while [ ! -s "$1/display" ]; do sleep 0.05; done\n'
                  'export DISPLAY=:$(head -n1 "$1/display") QT_QPA_PLATFORM=xcb VESKPRO_DATA_DIR="$1/data"\n'
                  'status=0; "$2/ProgramLauncher" "$2/VeskProDriver" --drive=sign-in-window || status=$?\n'
                  'echo "launcher status $status"\n')
        terminal = Terminal(["/bin/bash", "-c", script, "launch", self.dir, BIN], self.env(mark), self.dir)
        try:
            self.assertTrue(terminal.wait_for("driver: all steps done", time.monotonic() + DEADLINE), terminal.text())
            terminal.ctrl_c()
            self.assertTrue(terminal.wait_for("launcher status", time.monotonic() + DEADLINE), terminal.text())
            self.assertIn("launcher status 130", terminal.text())
        finally:
            terminal.status(time.monotonic() + DEADLINE)
            for line in marked(mark):
                os.kill(int(line.split()[0]), signal.SIGKILL)
            terminal.close()


if __name__ == "__main__":
    options = take_options(sys.argv, ("--launcher", "--bin", "--certs", "--tries"))
    LAUNCHER = options.get("--launcher", LAUNCHER)
    BIN = options.get("--bin", BIN)
    CERTS = options.get("--certs", CERTS)
    TRIES = int(options.get("--tries", TRIES))
    unittest.main(argv=sys.argv, verbosity=2)
