#!/usr/bin/env python3
"""run.sh with a person's own settings files in build/run-data, as editors save them (a
byte-order mark, no line break after the last line, CRLF) or with a bad byte in a group line:
run.sh goes on, changes only the keys it sets and leaves every other line as it stands, comments
included; a damaged file is left to the program's own salvage. A link there leads to the person's
own file, written where it is with its mode; a second name (a hard link) of the person's file is
written into that very file, its inode, mode and names kept; a folder, a link that leads nowhere, an unreadable
file, or another program's links at the names of run.sh's new files are refused in one line with
everything as it was. Beside stand-ins for what run.sh starts (with a display), and with the
build's programs (--bin, --certs: without a display, the program signs in to the local cloud).

    run_settings_test.py [--bin DIR --certs DIR]
"""
import os
import re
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


def as_run_sh_leaves_them():
    """Settings.ini and SystemConfig.ini as shipped, with the keys run.sh writes in these tests
    (ports, language, account) changed: what the person's own files hold after a run."""
    pointed = shipped("Settings.ini")
    for old, new in ((b"ServerPort=18443\n", b"ServerPort=1443\n"), (b"ApiName=127.0.0.1:18080\n", b"ApiName=127.0.0.1:1080\n"),
                     (b"CurrentLanguage=1\n", b"CurrentLanguage=2\n")):
        pointed = pointed.replace(old, new, 1)
    named = shipped("SystemConfig.ini").replace(b"CurrentAccount=\n", b"CurrentAccount=demo\n", 1)
    return pointed, named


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

    def run_to_the_program(self, prefix=()):
        """run.sh (started through prefix, a command that runs the next) up to the program's
        start, then Ctrl-C; its status, output and errors."""
        open(self.log, "w").close()
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, DISPLAY=":1",
                   TMPDIR=self.dir, VESK_HTTP_PORT="1080", VESK_HTTPS_PORT="1443")
        for name in ("VESK_LANGUAGE", "VESK_BROKER_PORT"):
            env.pop(name, None)
        run = subprocess.Popen(list(prefix) + ["bash", os.path.join(self.root, "run.sh")], env=env,
                               start_new_session=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + DEADLINE
        while run.poll() is None and time.monotonic() < deadline:
            with open(self.log) as f:
                if any(line.startswith("launcher ") for line in f):
                    break
            subprocess.run(["sleep", "0.1"])
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGINT)  # Ctrl-C reaches the whole foreground job
        output, errors = run.communicate(timeout=DEADLINE)
        return run.returncode, output.decode(errors="replace"), errors.decode(errors="replace")

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def run_on_a_terminal(self):
        """run.sh on a terminal of its own, as a person starts it, up to the program's start,
        then Ctrl-C typed; its status and what the terminal showed."""
        open(self.log, "w").close()
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, DISPLAY=":1",
                   TMPDIR=self.dir, VESK_HTTP_PORT="1080", VESK_HTTPS_PORT="1443")
        for name in ("VESK_LANGUAGE", "VESK_BROKER_PORT"):
            env.pop(name, None)
        terminal = run_test.Terminal(["/bin/bash", os.path.join(self.root, "run.sh")], env, self.root)
        try:
            deadline = time.monotonic() + DEADLINE
            while terminal.status(time.monotonic()) is None and time.monotonic() < deadline:
                with open(self.log) as f:
                    if any(line.startswith("launcher ") for line in f):
                        terminal.ctrl_c()
                        break
                subprocess.run(["sleep", "0.1"])
            return terminal.status(time.monotonic() + DEADLINE), terminal.text()
        finally:
            terminal.close()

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
                    status, output, errors = self.run_to_the_program()
                    output += errors
                    self.assertEqual(status, 130, output)
                    self.assertNotIn("Traceback", output)
                    self.assertEqual(read(os.path.join(data, "Settings.ini")), settings_expected, output)
                    self.assertEqual(read(os.path.join(data, "SystemConfig.ini")), config_expected, output)
                    for name in ("Settings.ini", "SystemConfig.ini"):
                        self.assertEqual(os.stat(os.path.join(data, name)).st_mode & 0o777, 0o600, name)
                finally:
                    shutil.rmtree(data)


    def test_a_settings_file_that_is_a_link_is_the_persons_own(self):
        # Settings.ini or SystemConfig.ini a link to the person's own file elsewhere (0644): run.sh
        # writes its keys there, the link kept, the mode as the person set it; a file that needs
        # no change is left byte for byte.
        pointed, named = as_run_sh_leaves_them()
        cases = [
            # (what, the linked file's name, what it holds, what it holds after)
            ("Settings.ini, changed", "Settings.ini", shipped("Settings.ini"), pointed),
            ("Settings.ini, as run.sh would leave it", "Settings.ini", pointed, pointed),
            ("SystemConfig.ini, changed", "SystemConfig.ini", shipped("SystemConfig.ini"), named),
            ("SystemConfig.ini, as run.sh would leave it", "SystemConfig.ini", named, named),
        ]
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        mine = os.path.join(home, "my-settings.ini")
        for what, name, before, expected in cases:
            with self.subTest(what):
                data = seed(self.root, shipped("Settings.ini"), shipped("SystemConfig.ini"))
                try:
                    with open(mine, "wb") as f:
                        f.write(before)
                    os.chmod(mine, 0o644)
                    link = os.path.join(data, name)
                    os.remove(link)
                    os.symlink(mine, link)
                    status, output, errors = self.run_to_the_program()
                    self.assertEqual(status, 130, output + errors)
                    self.assertEqual(os.readlink(link), mine)
                    self.assertEqual(read(mine), expected)
                    self.assertEqual(os.stat(mine).st_mode & 0o777, 0o644)
                    self.assertEqual(sorted(os.listdir(home)), ["my-settings.ini"])
                finally:
                    shutil.rmtree(data)

    def test_a_settings_file_with_a_second_name_stays_the_persons_own(self):
        # Settings.ini or SystemConfig.ini a second name (a hard link) of the person's own file
        # elsewhere (0644), or a link to a file of theirs that has one: run.sh writes its keys
        # into that very file, which keeps its inode, its mode and both names; a file that needs
        # no change is left byte for byte. Another user's such file is refused in one line,
        # nothing changed.
        pointed, named = as_run_sh_leaves_them()
        home = os.path.join(self.dir, "home")
        mine = os.path.join(home, "my-settings.ini")
        mine_too = os.path.join(home, "my-settings-too.ini")

        def hard(data, name):
            os.link(mine, os.path.join(data, name))
            return [mine]

        def through_a_link(data, name):
            os.link(mine, mine_too)
            os.symlink(mine_too, os.path.join(data, name))
            return [mine, mine_too]

        cases = [
            # (what, the name in the data folder, how it reaches the person's file, what it holds,
            #  what it holds after)
            ("Settings.ini a second name, changed", "Settings.ini", hard, shipped("Settings.ini"), pointed),
            ("Settings.ini a second name, as run.sh would leave it", "Settings.ini", hard, pointed, pointed),
            ("SystemConfig.ini a second name, changed", "SystemConfig.ini", hard, shipped("SystemConfig.ini"), named),
            ("SystemConfig.ini a second name, as run.sh would leave it", "SystemConfig.ini", hard, named, named),
            ("Settings.ini a link to a file with a second name", "Settings.ini", through_a_link,
             shipped("Settings.ini"), pointed),
            ("SystemConfig.ini a link to a file with a second name", "SystemConfig.ini", through_a_link,
             shipped("SystemConfig.ini"), named),
        ]
        for what, name, reach, before, expected in cases:
            with self.subTest(what):
                data = seed(self.root, shipped("Settings.ini"), shipped("SystemConfig.ini"))
                os.makedirs(home)
                try:
                    with open(mine, "wb") as f:
                        f.write(before)
                    os.chmod(mine, 0o644)
                    inode = os.stat(mine).st_ino
                    os.remove(os.path.join(data, name))
                    names = reach(data, name)
                    status, text = self.run_on_a_terminal()
                    self.assertEqual(status, 130, text)
                    self.assertNotIn("Traceback", text)
                    at = os.path.join(data, name)
                    for path in names + [at]:
                        self.assertEqual(os.stat(path).st_ino, inode, path)
                        self.assertEqual(read(path), expected, path)
                    self.assertEqual(os.stat(mine).st_mode & 0o777, 0o644)
                    self.assertEqual(os.stat(mine).st_nlink, len(names) + (not os.path.islink(at)))
                    self.assertEqual(sorted(os.listdir(home)), sorted(os.path.basename(n) for n in names))
                finally:
                    shutil.rmtree(data)
                    shutil.rmtree(home)

    @unittest.skipUnless(os.geteuid() == 0, "only root makes a file of another user")
    def test_another_users_file_with_a_second_name_is_refused(self):
        home = os.path.join(self.dir, "home")
        for name in ("Settings.ini", "SystemConfig.ini"):
            with self.subTest(name):
                data = seed(self.root, edited("Settings.ini"), edited("SystemConfig.ini"))
                os.makedirs(home)
                try:
                    theirs = os.path.join(home, "their-settings.ini")
                    with open(theirs, "wb") as f:
                        f.write(shipped(name))
                    os.chmod(theirs, 0o644)
                    os.chown(theirs, 65534, 65534)
                    at = os.path.join(data, name)
                    os.remove(at)
                    os.link(theirs, at)
                    before = [snapshot(folder) for folder in (data, home)]
                    status, text = self.run_on_a_terminal()
                    self.assertEqual(status, 1, text)
                    lines = [l for l in text.splitlines() if l.strip() and not l.startswith("[terminal:")]
                    self.assertEqual(len(lines), 1, text)
                    self.assertTrue(lines[0].startswith("run: %s is another user's file with a second name; " % at),
                                    text)
                    self.assertEqual([snapshot(folder) for folder in (data, home)], before)
                    self.assertEqual(self.calls(), [])
                finally:
                    shutil.rmtree(data)
                    shutil.rmtree(home)

    def test_a_read_only_file_of_the_persons_is_refused_however_it_is_reached(self):
        # The person's own file, read-only (0444), reached through a link or as a second name
        # (a hard link): run.sh needs to change it and stops with one line that names it; the
        # file keeps its bytes, inode and mode, the link stays, nothing is put beside it. One that
        # needs no change is left alone and the run goes on.
        pointed, _ = as_run_sh_leaves_them()
        home = os.path.join(self.dir, "home")
        mine = os.path.join(home, "my-settings.ini")
        # Root writes any file whatever its mode: run.sh then runs without that power.
        prefix = ()
        if os.geteuid() == 0:
            setpriv = shutil.which("setpriv")
            if not setpriv:
                self.skipTest("running as root without setpriv: no file is read-only to run.sh")
            prefix = (setpriv, "--inh-caps=-dac_override,-fowner", "--bounding-set=-dac_override,-fowner", "--")
        cases = [
            # (what, how the data folder's Settings.ini reaches the person's file, what it holds,
            #  run.sh's status)
            ("a link, needing a change", os.symlink, shipped("Settings.ini"), 1),
            ("a second name, needing a change", os.link, shipped("Settings.ini"), 1),
            ("a link, as run.sh would leave it", os.symlink, pointed, 130),
            ("a second name, as run.sh would leave it", os.link, pointed, 130),
        ]
        for what, reach, before, expected_status in cases:
            with self.subTest(what):
                data = seed(self.root, shipped("Settings.ini"), shipped("SystemConfig.ini"))
                os.makedirs(home)
                try:
                    with open(mine, "wb") as f:
                        f.write(before)
                    os.chmod(mine, 0o444)
                    inode = os.stat(mine).st_ino
                    at = os.path.join(data, "Settings.ini")
                    os.remove(at)
                    reach(mine, at)
                    status, output, errors = self.run_to_the_program(prefix)
                    self.assertEqual(status, expected_status, output + errors)
                    if expected_status == 1:
                        named = "%s (a link to %s)" % (at, mine) if reach is os.symlink else at
                        self.assertEqual(errors.splitlines(),
                                         ["run: %s cannot be written (Permission denied); give it back its write "
                                          "permission or move it aside" % named])
                    self.assertEqual(os.path.islink(at), reach is os.symlink)
                    for path in (mine, at):
                        self.assertEqual(os.stat(path).st_ino, inode, path)
                        self.assertEqual(read(path), before, path)
                    self.assertEqual(os.stat(mine).st_mode & 0o777, 0o444)
                    self.assertEqual(sorted(os.listdir(home)), ["my-settings.ini"])
                finally:
                    shutil.rmtree(data)
                    shutil.rmtree(home)

    def test_a_settings_file_run_sh_cannot_use_is_refused_before_anything_changes(self):
        # A folder, a link that leads nowhere, a file that cannot be read: one line that names it
        # and says why, before anything is set up, built or started; the person's file or folder
        # as it was, byte for byte and mode for mode.
        def folder(path):
            os.mkdir(path, 0o755)
            with open(os.path.join(path, "notes.txt"), "wb") as f:
                f.write(NOTE)

        def dangling(path):
            os.symlink(os.path.join(self.dir, "moved-away.ini"), path)

        def unreadable(path):
            with open(path, "wb") as f:
                f.write(edited("Settings.ini"))
            os.chmod(path, 0o200)

        # Root reads any file whatever its mode: run.sh then runs without that power.
        unprivileged = ()
        if os.geteuid() == 0:
            setpriv = shutil.which("setpriv")
            unprivileged = (setpriv, "--inh-caps=-dac_override,-dac_read_search",
                            "--bounding-set=-dac_override,-dac_read_search", "--") if setpriv else None
        cases = [
            # (what, the file's name, how it is made, how run.sh runs, what the line says)
            ("Settings.ini a folder", "Settings.ini", folder, (), "is no regular file but a folder"),
            ("SystemConfig.ini a folder", "SystemConfig.ini", folder, (), "is no regular file but a folder"),
            ("Settings.ini a link that leads nowhere", "Settings.ini", dangling, (),
             "is a link to %s, which is not there" % os.path.join(self.dir, "moved-away.ini")),
            ("SystemConfig.ini a link that leads nowhere", "SystemConfig.ini", dangling, (),
             "is a link to %s, which is not there" % os.path.join(self.dir, "moved-away.ini")),
            ("Settings.ini unreadable", "Settings.ini", unreadable, unprivileged, "cannot be read (Permission denied)"),
        ]
        for what, name, make, prefix, reason in cases:
            with self.subTest(what):
                if prefix is None:
                    self.skipTest("running as root without setpriv: no file is unreadable to run.sh")
                data = seed(self.root, edited("Settings.ini"), edited("SystemConfig.ini"))
                try:
                    path = os.path.join(data, name)
                    os.remove(path)
                    make(path)
                    before = snapshot(data)
                    status, output, errors = self.run_to_the_program(prefix)
                    self.assertEqual(status, 1, output + errors)
                    lines = errors.splitlines()
                    self.assertEqual(len(lines), 1, errors)  # no false second line
                    self.assertTrue(lines[0].startswith("run: %s %s; " % (path, reason)), errors)
                    self.assertEqual(snapshot(data), before)
                    self.assertEqual(self.calls(), [])
                finally:
                    shutil.rmtree(data)

    def test_what_stands_at_a_new_files_name_is_never_written_through(self):
        # Another program put links to its files at the names of the new files run.sh writes
        # its settings through, or the person has a file of that name beside their own settings
        # file that Settings.ini links to: run.sh stops with one line, and every file is as it was.
        others = os.path.join(self.dir, "another-program")
        home = os.path.join(self.dir, "home")

        def linked(how):
            def plant(data):
                for name in ("Settings.ini", "SystemConfig.ini"):
                    other = os.path.join(others, name)
                    with open(other, "wb") as f:
                        f.write(b"another program's file\n")
                    os.chmod(other, 0o644)
                    how(other, os.path.join(data, name + ".new"))
                return os.path.join(data, "Settings.ini.new")
            return plant

        def beside_the_persons_own(data):
            mine = os.path.join(home, "my-settings.ini")
            os.rename(os.path.join(data, "Settings.ini"), mine)
            os.symlink(mine, os.path.join(data, "Settings.ini"))
            with open(mine + ".new", "wb") as f:
                f.write(NOTE)
            return mine + ".new"

        cases = [
            # (what, how it is put there, what run.sh calls it)
            ("links", linked(os.symlink), "a link that run.sh did not leave"),
            ("hard links", linked(os.link), "a second name of another file that run.sh did not leave"),
            ("the person's file beside their own", beside_the_persons_own,
             "a file beside your own, which run.sh leaves alone"),
        ]
        for what, plant, called in cases:
            with self.subTest(what):
                data = seed(self.root, edited("Settings.ini"), edited("SystemConfig.ini"))
                for folder in (others, home):
                    os.makedirs(folder)
                try:
                    in_the_way = plant(data)
                    before = [snapshot(folder) for folder in (data, others, home)]
                    status, output, errors = self.run_to_the_program()
                    self.assertEqual(status, 1, output + errors)
                    self.assertEqual(errors.splitlines(),
                                     ["run: %s is in the way (%s); move it aside and run again" % (in_the_way, called)])
                    self.assertEqual([snapshot(folder) for folder in (data, others, home)], before)
                finally:
                    for folder in (data, others, home):
                        shutil.rmtree(folder)


def snapshot(folder):
    """{name: (mode, what it holds: bytes, a link's target, or a folder's names)} of folder and
    what is in it, links not followed."""
    found = {}
    for at, folders, files in os.walk(folder):
        for name in [""] + folders + files:
            path = os.path.join(at, name) if name else at
            info = os.lstat(path)
            if os.path.islink(path):
                held = os.readlink(path)
            elif os.path.isdir(path):
                held = sorted(os.listdir(path))
            else:
                held = read(path)
            found[os.path.relpath(path, folder)] = (info.st_mode, held)
    return found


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
        # devcloud takes its ports itself; run.sh shows them (and points the settings there).
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=self.log, TMPDIR=self.dir,
                   VESK_HTTP_PORT="0", VESK_HTTPS_PORT="0",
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
            shown = re.search(r"devcloud: REST on http://127\.0\.0\.1:(\d+) and https://127\.0\.0\.1:(\d+)",
                              terminal.output.decode(errors="replace"))
            self.assertIsNotNone(shown, terminal.text())
            self.http_port, self.https_port = int(shown.group(1)), int(shown.group(2))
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
