#!/usr/bin/env python3
"""run.sh with a person's own settings files in build/run-data, as editors save them (a
byte-order mark, no line break after the last line, CRLF) or with a bad byte in a group line:
run.sh goes on, changes only the keys it sets and leaves every other line as it stands, comments
included; a damaged file is left to the program's own salvage. Beside stand-ins for what run.sh
starts (with a display), and with the build's programs (--bin, --certs: without a display, the
program signs in to the local cloud).

    run_settings_test.py [--bin DIR --certs DIR]
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_test  # noqa: E402  (run.sh's copy, its stand-ins and the terminal)

ROOT = run_test.ROOT
BIN = None  # the build's programs (--bin)
CERTS = None  # devcloud's certificates (--certs)
DEADLINE = 300  # seconds for a moment to come, and for the run to end after Ctrl-C

BOM = b"\xef\xbb\xbf"
NOTE = b"; my own note: the cloud of the office"  # a person's comment, kept by every step


def shipped(name):
    with open(os.path.join(ROOT, "resources", "ini", name), "rb") as f:
        return f.read()


def with_note(text):
    """text with the person's note above its first group line."""
    at = text.index(b"\n[") + 1
    return text[:at] + NOTE + b"\n" + text[at:]


def edited(name):
    """The shipped file as an editor saves it: a byte-order mark, no last line break."""
    return BOM + with_note(shipped(name))[:-1]


def bad_group_line(name, group):
    """The shipped file with a bad byte in the line of group."""
    text = with_note(shipped(name))
    line = b"[" + group + b"]\n"
    assert line in text, line
    return text.replace(line, line[:3] + b"\xff" + line[3:], 1)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def seed(root, settings, system_config):
    """The data folder of run.sh's checkout at root, holding the person's own files."""
    data = os.path.join(root, "build", "run-data")
    os.makedirs(data, mode=0o700)
    for name, content in (("Settings.ini", settings), ("SystemConfig.ini", system_config)):
        with open(os.path.join(data, name), "wb") as f:
            f.write(content)
    return data


class BesideStandIns(unittest.TestCase):
    """With a display: run.sh points Settings.ini at the local cloud and names the demo account
    in SystemConfig.ini before the program (the launcher's stand-in) starts."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-run-settings-")
        self.root = os.path.join(self.dir, "checkout")
        run_test.copy_run_sh_and_its_files(self.root)
        bin_dir = os.path.join(self.root, "build", "release", "bin")
        os.makedirs(bin_dir)
        for name in ("Settings.ini", "SystemConfig.ini"):
            shutil.copy(os.path.join(ROOT, "resources", "ini", name), bin_dir)
        open(os.path.join(bin_dir, "vesk-broker-guard.so"), "w").close()
        run_test.write_program(os.path.join(bin_dir, "devcloud"), run_test.FAKE_DEVCLOUD)
        run_test.write_program(os.path.join(bin_dir, "ProgramLauncher"), run_test.FAKE_LAUNCHER)
        self.tools = os.path.join(self.dir, "tools")
        for name, text in (("dpkg-query", run_test.FAKE_DPKG_QUERY), ("cmake", run_test.FAKE_CMAKE),
                           ("mosquitto", run_test.FAKE_MOSQUITTO)):
            run_test.write_program(os.path.join(self.tools, name), text)
        self.log = os.path.join(self.dir, "calls")
        open(self.log, "w").close()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_to_the_program(self):
        """run.sh up to the program's start, then Ctrl-C; its status and output."""
        open(self.log, "w").close()
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, DISPLAY=":1",
                   TMPDIR=self.dir, VESK_HTTP_PORT="1080", VESK_HTTPS_PORT="1443")
        for name in ("VESK_LANGUAGE", "VESK_BROKER_PORT"):
            env.pop(name, None)
        run = subprocess.Popen(["bash", os.path.join(self.root, "run.sh")], env=env, start_new_session=True,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + DEADLINE
        while run.poll() is None and time.monotonic() < deadline:
            with open(self.log) as f:
                if any(line.startswith("launcher ") for line in f):
                    break
            subprocess.run(["sleep", "0.1"])
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGINT)  # Ctrl-C reaches the whole foreground job
        output = run.communicate(timeout=DEADLINE)[0]
        return run.returncode, output.decode(errors="replace")

    def test_only_the_keys_run_sh_sets_change(self):
        def settings_after(text, eol=b"\n"):
            for old, new in ((b"ServerPort=18443", b"ServerPort=1443"), (b"ApiName=127.0.0.1:18080", b"ApiName=127.0.0.1:1080"),
                             (b"CurrentLanguage=1", b"CurrentLanguage=2")):
                assert old + eol in text, old
                text = text.replace(old + eol, new + eol, 1)
            return text

        def config_after(text, eol=b"\n"):
            assert b"CurrentAccount=" + eol in text
            return text.replace(b"CurrentAccount=" + eol, b"CurrentAccount=demo" + eol, 1)

        crlf_settings = BOM + with_note(shipped("Settings.ini")).replace(b"\n", b"\r\n")
        crlf_config = BOM + shipped("SystemConfig.ini").replace(b"\n", b"\r\n")[:-2]
        bad_settings = bad_group_line("Settings.ini", b"Function")
        bad_domain = bad_group_line("Settings.ini", b"Domain")
        bad_config = bad_group_line("SystemConfig.ini", b"FileConfig")
        cases = [
            # (what, Settings.ini, SystemConfig.ini, Settings.ini after, SystemConfig.ini after)
            ("a byte-order mark, no last line break", edited("Settings.ini"), edited("SystemConfig.ini"),
             settings_after(edited("Settings.ini")), config_after(edited("SystemConfig.ini"))),
            ("CRLF line breaks", crlf_settings, crlf_config, settings_after(crlf_settings, b"\r\n"),
             config_after(crlf_config, b"\r\n")),
            ("a bad byte in a group line", bad_settings, bad_config, settings_after(bad_settings),
             config_after(bad_config)),
            # The program leaves out what stands under a flawed group line: run.sh's keys go to
            # a sound [Domain] of their own.
            ("a bad byte in the [Domain] line", bad_domain, bad_config,
             bad_domain.replace(b"CurrentLanguage=1\n", b"CurrentLanguage=2\n", 1)
             + b"\n[Domain]\nServerAddress=127.0.0.1\nServerPort=1443\nHttps=1\nApiPrefix=http://\n"
               b"ApiName=127.0.0.1:1080\n", config_after(bad_config)),
        ]
        for what, settings, config, settings_expected, config_expected in cases:
            with self.subTest(what):
                data = seed(self.root, settings, config)
                try:
                    status, output = self.run_to_the_program()
                    self.assertEqual(status, 130, output)
                    self.assertNotIn("Traceback", output)
                    self.assertEqual(read(os.path.join(data, "Settings.ini")), settings_expected, output)
                    self.assertEqual(read(os.path.join(data, "SystemConfig.ini")), config_expected, output)
                    for name in ("Settings.ini", "SystemConfig.ini"):
                        self.assertEqual(os.stat(os.path.join(data, name)).st_mode & 0o777, 0o600, name)
                finally:
                    shutil.rmtree(data)


# xauth: the first call (the private X server's set-up, after run.sh's settings steps and before
# the program starts) waits until the test has looked at the settings files (RELEASE_XAUTH
# exists), then every call is the system's.
FAKE_XAUTH_HELD = '#!/usr/bin/python3\n' + """import os, sys, time
release = os.environ["RELEASE_XAUTH"]
if not os.path.exists(release):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write("xauth-held\\n")
    deadline = time.monotonic() + 600
    while not os.path.exists(release) and time.monotonic() < deadline:
        time.sleep(0.05)
os.execv("/usr/bin/xauth", ["xauth"] + sys.argv[1:])
"""


@unittest.skipUnless(BIN or "--bin" in sys.argv, "needs --bin and --certs")
class SignsIn(unittest.TestCase):
    """Without a display, with the build's programs and the system's broker and X server (the
    set-up and cmake are stand-ins): the program signs in to the local cloud. The files are
    looked at once run.sh's settings steps are done and before the program starts, which saves
    them its own way once signed in."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-run-settings-tty-")
        self.root = os.path.join(self.dir, "checkout")
        run_test.copy_run_sh_and_its_files(self.root)
        os.makedirs(os.path.join(self.root, "build", "release", "devcloud"))
        os.symlink(BIN, os.path.join(self.root, "build", "release", "bin"))
        os.symlink(CERTS, os.path.join(self.root, "build", "release", "devcloud", "certs"))
        self.tools = os.path.join(self.dir, "tools")
        run_test.write_program(os.path.join(self.tools, "dpkg-query"), run_test.FAKE_DPKG_QUERY)
        run_test.write_program(os.path.join(self.tools, "cmake"), run_test.FAKE_CMAKE)
        run_test.write_program(os.path.join(self.tools, "xauth"), FAKE_XAUTH_HELD)
        self.release = os.path.join(self.dir, "release-xauth")
        self.log = os.path.join(self.dir, "calls")
        open(self.log, "w").close()

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def signs_in(self, settings, system_config):
        """Starts run.sh on a terminal with the person's files; once its settings steps are done,
        reads both files; waits until the program is signed in, then types Ctrl-C: run.sh ends
        with 130 and nothing of it is left. Returns the data folder, the files as run.sh left
        them and what the terminal showed."""
        data = seed(self.root, settings, system_config)
        mark = "%d-%d" % (os.getpid(), time.monotonic_ns())
        self.https_port, self.http_port = run_test.free_port(), run_test.free_port()
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, TMPDIR=self.dir,
                   VESK_HTTP_PORT=str(self.http_port), VESK_HTTPS_PORT=str(self.https_port),
                   VESK_RUN_TEST_MARK=mark, XDG_RUNTIME_DIR=os.path.join(self.dir, "runtime"),
                   RELEASE_XAUTH=self.release)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "VESK_LANGUAGE", "VESK_BROKER_PORT", "XAUTHORITY"):
            env.pop(name, None)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        terminal = run_test.Terminal(["/bin/bash", os.path.join(self.root, "run.sh")], env, self.root)
        try:
            deadline = time.monotonic() + DEADLINE
            while terminal.status(time.monotonic()) is None and time.monotonic() < deadline:
                with open(self.log) as f:
                    if "xauth-held\n" in f.read():
                        break
                subprocess.run(["sleep", "0.05"])
            self.assertIsNone(terminal.status(time.monotonic()), terminal.text())
            left = {name: read(os.path.join(data, name)) for name in ("Settings.ini", "SystemConfig.ini")}
            open(self.release, "w").close()
            self.assertTrue(terminal.wait_for("driver: main-window done", time.monotonic() + DEADLINE),
                            terminal.text())
            terminal.ctrl_c()
            self.assertEqual(terminal.status(time.monotonic() + DEADLINE), 130, terminal.text())
            deadline = time.monotonic() + 30
            while run_test.marked(mark) and time.monotonic() < deadline:
                subprocess.run(["sleep", "0.1"])
            self.assertEqual(run_test.marked(mark), [], terminal.text())
            self.assertNotIn("Traceback", terminal.text())
            return data, left, terminal.text()
        finally:
            open(self.release, "w").close()
            terminal.status(time.monotonic() + DEADLINE)
            for line in run_test.marked(mark):
                os.kill(int(line.split()[0]), signal.SIGKILL)
            terminal.close()

    def test_files_as_editors_save_them(self):
        settings, system_config = edited("Settings.ini"), edited("SystemConfig.ini")
        _, left, text = self.signs_in(settings, system_config)
        # run.sh pointed Settings.ini at this run's cloud, every other line as it stood: the
        # byte-order mark, the note, the last line without its line break.
        expected = settings.replace(b"ServerPort=18443\n", b"ServerPort=%d\n" % self.https_port, 1)
        expected = expected.replace(b"ApiName=127.0.0.1:18080\n", b"ApiName=127.0.0.1:%d\n" % self.http_port, 1)
        self.assertEqual(left["Settings.ini"], expected.replace(b"CurrentLanguage=1\n", b"CurrentLanguage=2\n", 1))
        self.assertEqual(left["SystemConfig.ini"], system_config)

    def test_a_bad_byte_in_a_group_line(self):
        # In [Domain] of Settings.ini: the program leaves out what stands under it, so that
        # run.sh's own keys reach the program only from a sound group of their own.
        settings = bad_group_line("Settings.ini", b"Domain")
        system_config = bad_group_line("SystemConfig.ini", b"FileConfig")
        data, left, text = self.signs_in(settings, system_config)
        expected = settings.replace(b"CurrentLanguage=1\n", b"CurrentLanguage=2\n", 1) + b"\n[Domain]\n"
        self.assertEqual(left["Settings.ini"][:len(expected)], expected, text)
        self.assertIn(NOTE + b"\n", left["Settings.ini"])
        self.assertEqual(left["SystemConfig.ini"], system_config)
        # The program kept both aside as run.sh left them, and signed in with what it salvaged.
        for name in ("Settings.ini", "SystemConfig.ini"):
            copies = [n for n in os.listdir(data) if n.startswith(name + ".damaged-")]
            self.assertEqual(len(copies), 1, sorted(os.listdir(data)))
            self.assertEqual(read(os.path.join(data, copies[0])), left[name])

if __name__ == "__main__":
    options = run_test.take_options(sys.argv, ("--bin", "--certs"))
    BIN = options.get("--bin", BIN)
    CERTS = options.get("--certs", CERTS)
    unittest.main(argv=sys.argv, verbosity=2)
