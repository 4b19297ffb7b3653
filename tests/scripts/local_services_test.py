#!/usr/bin/env python3
"""The local services of run.sh and tools/gallery.sh (scripts/local-services.sh) on a machine
with other users: the control API's token never stands on a command line, the private X server
admits only clients with its cookie, the push broker never shares a port another program holds
(and names it, soon, also when it never answers) and outlasts a flood of connections that never
sign in, devcloud's media server takes free ports (a demo on the default ones may be running),
and the settings steps write nothing through what another program put at their new file's name.

    local_services_test.py --bin DIR     DIR holds devcloud
"""
import argparse
import os
import resource
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest


def read(*path):
    with open(os.path.join(*path), encoding="utf-8") as f:
        return f.read()

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = None


def mqtt_connect(port, user, password, timeout=30):
    """Signs in to the broker on port with MQTT 3.1.1 (client id "flood-test"); returns the
    CONNACK's return code (0: accepted), or None when the broker closed the connection first."""
    def text(value):
        data = value.encode()
        return struct.pack(">H", len(data)) + data
    body = text("MQTT") + bytes([4, 0xC2]) + struct.pack(">H", 60) + text("flood-test") + text(user) + text(password)
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        try:
            s.sendall(bytes([0x10, len(body)]) + body)
            answer = s.recv(4)
        except ConnectionResetError:
            return None
    return answer[3] if len(answer) == 4 and answer[0] == 0x20 else None


def closed(sockets):
    """How many of the sockets the other end has closed."""
    readable = select.select(sockets, [], [], 0)[0] if sockets else []
    count = 0
    for s in readable:
        try:
            count += s.recv(1, socket.MSG_DONTWAIT) == b""
        except ConnectionResetError:
            count += 1
        except BlockingIOError:
            pass
    return count


def x_connect(display, cookie=None, user=None):
    """Opens an X connection to :display as a client would (with the cookie or none) and
    returns the server's first answer byte: 1 admitted, 0 refused."""
    code = r'''
import socket, struct, sys
display, cookie = sys.argv[1], sys.argv[2]
name, data = (b"MIT-MAGIC-COOKIE-1", bytes.fromhex(cookie)) if cookie else (b"", b"")
pad = lambda b: b + b"\0" * ((4 - len(b) % 4) % 4)
s = socket.socket(socket.AF_UNIX)
s.connect("/tmp/.X11-unix/X" + display)
s.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, len(name), len(data)) + pad(name) + pad(data))
print(s.recv(1)[0])
'''
    # Another user runs the system's interpreter: the one running this test may live in a home
    # folder that user cannot enter.
    python = shutil.which("python3", path="/usr/bin:/bin") if user else sys.executable
    command = [python, "-c", code, display, cookie or ""]
    if user:
        command = ["runuser", "-u", user, "--"] + command
    return int(subprocess.check_output(command, cwd="/").decode().strip())


class LocalServices(unittest.TestCase):
    def setUp(self):
        self.run_dir = tempfile.mkdtemp(prefix="vesk-local-services-")
        os.chmod(self.run_dir, 0o700)

    def tearDown(self):
        shutil.rmtree(self.run_dir, ignore_errors=True)

    def prelude(self):
        """A bash script's start: local-services.sh sourced, its services stopped at the end."""
        return ('set -euo pipefail\nROOT=%s\nBIN=%s\nRUN_DIR=%s\nPIDS=()\nVESK_WHO=test\n'
                'source "$ROOT/scripts/local-services.sh"\ntrap vesk_stop_services EXIT\n'
                % (ROOT, BIN, self.run_dir))

    def bash(self, script, env=None):
        """Runs script after the prelude."""
        return subprocess.run(["bash", "-c", self.prelude() + script], capture_output=True, text=True,
                              env=env or os.environ.copy(), timeout=300)

    def test_the_control_token_stands_on_no_command_line_nor_in_kept_output(self):
        # A curl on the PATH that writes down its arguments, then does the real work.
        tools = os.path.join(self.run_dir, "tools")
        os.mkdir(tools)
        real_curl = shutil.which("curl")
        with open(os.path.join(tools, "curl"), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >>%s/curl-args\nexec %s "$@"\n' % (self.run_dir, real_curl))
        os.chmod(os.path.join(tools, "curl"), 0o755)
        env = os.environ.copy()
        env["PATH"] = tools + ":" + env["PATH"]
        result = self.bash('''
vesk_start_broker 0
vesk_start_devcloud 0 0 "$BROKER_PORT"
vesk_control /_control/update '{"version": "99.0.0", "detail": "test"}'
# What every process of the services shows to any user of the machine.
for pid in "${PIDS[@]}"; do tr '\\0' ' ' </proc/$pid/cmdline; echo; done >"$RUN_DIR/cmdlines"
# What tools/gallery.sh keeps of the services' output in its shared folder.
mkdir "$RUN_DIR/kept"
vesk_copy_logs "$RUN_DIR/kept"
''', env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        token = read(self.run_dir, "control-token").strip()
        self.assertRegex(token, "^[0-9a-f]{16,}$")
        for name in ("control-token", "control-header"):
            self.assertEqual(os.stat(os.path.join(self.run_dir, name)).st_mode & 0o777, 0o600, name)
        curl_args = read(self.run_dir, "curl-args")
        self.assertIn("/_control/update", curl_args)  # the call was made, and answered 200 above
        self.assertNotIn(token, curl_args)
        secrets = [token, read(self.run_dir, "broker", "publisher-password").strip(),
                   read(self.run_dir, "push-app").split()[1]]
        cmdlines = read(self.run_dir, "cmdlines")
        self.assertIn("devcloud", cmdlines)
        for secret in secrets:
            self.assertNotIn(secret, cmdlines)
        kept = os.path.join(self.run_dir, "kept")
        self.assertIn("devcloud ready", read(kept, "devcloud.out"))
        self.assertIn("broker.log", os.listdir(kept))
        for name in os.listdir(kept):
            self.assertNotIn(token, read(kept, name), name)

    def test_the_private_display_admits_only_its_cookie(self):
        script = '''
vesk_start_xvfb 320x240
xauth -f "$XAUTHORITY" list | awk '{print $3}' >"$RUN_DIR/cookie"
echo "${DISPLAY#:}" >"$RUN_DIR/display.tmp" && mv "$RUN_DIR/display.tmp" "$RUN_DIR/display"
for _ in $(seq 1 1200); do [ -e "$RUN_DIR/done" ] && break; sleep 0.1; done
'''
        server = subprocess.Popen(["bash", "-c", self.prelude() + script])
        try:
            display_file = os.path.join(self.run_dir, "display")
            for _ in range(1200):
                if os.path.exists(display_file) or server.poll() is not None:
                    break
                subprocess.run(["sleep", "0.1"])
            self.assertTrue(os.path.exists(display_file), "the X server did not start")
            display = read(display_file).strip()
            cookie = read(self.run_dir, "cookie").strip()
            self.assertRegex(cookie, "^[0-9a-f]{32}$")
            self.assertEqual(x_connect(display, cookie), 1)  # the program, with the cookie
            self.assertEqual(x_connect(display), 0)          # a client without it
            if os.geteuid() == 0:                            # another user of the machine
                self.assertEqual(x_connect(display, user="nobody"), 0)
        finally:
            with open(os.path.join(self.run_dir, "done"), "w"):
                pass
            server.wait(timeout=120)

    def test_devcloud_takes_free_media_ports(self):
        result = self.bash('''
vesk_start_broker 0
vesk_start_devcloud 0 0 "$BROKER_PORT"
for name in rtsp media-http; do
  vesk_listener_pids "$(sed -n "1s/.* $name=\\([0-9]*\\).*/\\1/p" "$RUN_DIR/devcloud.out")"
done
vesk_listener_pids "$DEVCLOUD_HTTP_PORT"
vesk_listener_pids "$DEVCLOUD_HTTPS_PORT"
echo "devcloud ${PIDS[-1]}"
''')
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        ready = read(self.run_dir, "devcloud.out").split("\n")[0]
        ports = dict(word.split("=", 1) for word in ready.split()[2:])
        # The kernel's choice, not the default ones (18554, 18081) a demo holds.
        self.assertNotIn(int(ports["rtsp"]), (0, 18554))
        self.assertNotIn(int(ports["media-http"]), (0, 18081))
        words = result.stdout.split()
        devcloud = words[words.index("devcloud") + 1]
        self.assertEqual(words.count(devcloud), 5, result.stdout)  # it listens on all four, read back

    def test_the_broker_outlasts_a_flood_of_connections_that_never_sign_in(self):
        # (the file limit set before the broker starts, idle connections opened, how many of
        # them the broker turns away at once, whether the publisher signs in meanwhile)
        cases = [
            # A soft limit below the flood (1024 is a common default) is raised for the broker.
            ("ulimit -S -n 256", 300, 0, True),
            # A hard limit of 64 leaves 32 connections (the broker keeps 32 descriptors for
            # itself): the rest are turned away at once, and new ones while the flood lasts.
            ("ulimit -n 64", 40, 8, False),
        ]
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != resource.RLIM_INFINITY and hard < 512:
            self.skipTest("the hard file limit %d is too low for the flood" % hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (4096 if hard == resource.RLIM_INFINITY else min(4096, hard), hard))
        try:
            for limit, flood, turned_away, signs_in in cases:
                with self.subTest(limit=limit):
                    self.flood_broker(limit, flood, turned_away, signs_in)
        finally:
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))

    def flood_broker(self, limit, flood, turned_away, signs_in):
        script = '''
%s
vesk_start_broker 0
echo "$BROKER_PORT" >"$RUN_DIR/broker-port"
touch "$RUN_DIR/broker-ready"
for _ in $(seq 1 1200); do [ -e "$RUN_DIR/done" ] && break; sleep 0.1; done
''' % limit
        server = subprocess.Popen(["bash", "-c", self.prelude() + script], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        ready = os.path.join(self.run_dir, "broker-ready")
        done = os.path.join(self.run_dir, "done")
        sockets = []
        try:
            while not os.path.exists(ready) and server.poll() is None:
                subprocess.run(["sleep", "0.1"])
            self.assertTrue(os.path.exists(ready), "the broker did not start")
            port = int(read(self.run_dir, "broker-port"))
            password = read(self.run_dir, "broker", "publisher-password").strip()
            for _ in range(flood):
                sockets.append(socket.create_connection(("127.0.0.1", port), timeout=30))
            # The broker takes connections in their order: once it has answered this one, it
            # has taken or turned away every connection of the flood.
            self.assertEqual(mqtt_connect(port, "devcloud", password) == 0, signs_in)
            self.assertEqual(closed(sockets), turned_away)
            for s in sockets:
                s.close()
            sockets = []
            if not signs_in:  # the flood gone (once the broker has seen it go), the publisher signs in
                for _ in range(300):
                    if mqtt_connect(port, "devcloud", password) == 0:
                        break
                    subprocess.run(["sleep", "0.1"])
                self.assertEqual(mqtt_connect(port, "devcloud", password), 0)
        finally:
            for s in sockets:
                s.close()
            with open(done, "w"):
                pass
            output = server.communicate(timeout=120)[0]
            for name in (ready, done):
                if os.path.exists(name):
                    os.remove(name)
        self.assertEqual(server.returncode, 0, output)

    def test_a_taken_broker_port_is_an_error_that_names_its_holder(self):
        # A listener that takes its connections, and one that never does (its queue full: the
        # kernel would try to connect for minutes). The check gives up after its limit (5 s);
        # the step ends well within a minute either way.
        with open("/proc/self/comm") as f:
            me = f.read().strip()
        for backlog, waiting in ((16, 0), (0, 1)):
            with self.subTest(backlog=backlog), socket.socket() as squatter:
                squatter.bind(("127.0.0.1", 0))
                squatter.listen(backlog)
                port = squatter.getsockname()[1]
                queued = [socket.create_connection(("127.0.0.1", port), timeout=30) for _ in range(waiting)]
                try:
                    result = subprocess.run(["bash", "-c", self.prelude() +
                                             'vesk_start_broker %d VESK_BROKER_PORT\necho started\n' % port],
                                            capture_output=True, text=True, timeout=60)
                finally:
                    for s in queued:
                        s.close()
                self.assertNotEqual(result.returncode, 0)
                self.assertNotIn("started", result.stdout)
                self.assertEqual(result.stderr.splitlines(),
                                 ["test: port %d is taken by another program (%s, pid %d); the push broker needs a "
                                  "free one; choose another with VESK_BROKER_PORT=PORT (0: any free one)"
                                  % (port, me, os.getpid())])

    def test_the_broker_takes_a_port_no_connection_can_take(self):
        # Without a port of the caller's, the broker is started on a port outside the kernel's
        # range for outgoing connections; one that another program took first (a listener, or a
        # connection's socket bound there, as a flood of connections holds them) makes it try
        # the next, and the holder keeps what it holds.
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = map(int, f.read().split())

        def listener():
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            s.listen()
            return s, None

        def still_held(held, other):
            """The holder's port still does its work: the listener takes a connection, the
            connection carries a byte."""
            if other is None:
                with socket.create_connection(("127.0.0.1", held.getsockname()[1]), timeout=30):
                    held.settimeout(30)
                    held.accept()[0].close()
            else:
                held.sendall(b"x")
                other.settimeout(30)
                peer = other.accept()[0]
                with peer:
                    peer.settimeout(30)
                    self.assertEqual(peer.recv(1), b"x")

        def connection():
            # A connection's own socket on a port of its choosing: the port is in use, though
            # nothing listens there.
            server = socket.socket()
            server.bind(("127.0.0.1", 0))
            server.listen()
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            s.connect(server.getsockname())
            return s, server

        cases = [("nothing", None), ("a listener", listener), ("a connection's socket", connection)]
        for what, hold in cases:
            with self.subTest(first_candidate_held_by=what):
                held, other = hold() if hold else (None, None)
                try:
                    script = 'vesk_listener_pids "$BROKER_PORT"\necho "broker $BROKER_PORT ${PIDS[-1]}"\n'
                    if held:
                        # The first candidate is the held port; the later ones are the script's own.
                        script = ('''own_candidate=$(declare -f vesk_port_candidate | tail -n +2)
eval "own_port_candidate() $own_candidate"
vesk_port_candidate() {
  if [ ! -e "$RUN_DIR/first-given" ]; then : >"$RUN_DIR/first-given"; echo %d; else own_port_candidate; fi
}
vesk_start_broker 0
''' % held.getsockname()[1]) + script
                    else:
                        script = 'vesk_start_broker 0\n' + script
                    result = self.bash(script)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertEqual(result.stderr, "")
                    lines = result.stdout.split("\n")
                    _, port, broker = [l for l in lines if l.startswith("broker ")][0].split()
                    self.assertIn(broker, lines)  # it listens there
                    port = int(port)
                    self.assertFalse(low <= port <= high, port)
                    if held:
                        self.assertNotEqual(port, held.getsockname()[1])
                        self.assertTrue(os.path.exists(os.path.join(self.run_dir, "first-given")))
                        still_held(held, other)
                finally:
                    for s in (held, other):
                        if s:
                            s.close()
                    for name in ("first-given",):
                        if os.path.exists(os.path.join(self.run_dir, name)):
                            os.remove(os.path.join(self.run_dir, name))

    def test_a_taken_devcloud_port_names_the_variable_that_chooses_another(self):
        with open("/proc/self/comm") as f:
            me = f.read().strip()
        for variable, ports in (("VESK_HTTP_PORT", "%d 0"), ("VESK_HTTPS_PORT", "0 %d")):
            with self.subTest(variable), socket.socket() as holder:
                holder.bind(("127.0.0.1", 0))
                holder.listen()
                port = holder.getsockname()[1]
                result = self.bash('vesk_start_broker 0\nvesk_start_devcloud %s "$BROKER_PORT" VESK_HTTP_PORT '
                                   'VESK_HTTPS_PORT\necho started\n' % (ports % port))
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertNotIn("started", result.stdout)
                self.assertEqual(result.stderr.splitlines(),
                                 ["test: port %d is taken by another program (%s, pid %d); devcloud needs a free one; "
                                  "choose another with %s=PORT (0: any free one)" % (port, me, os.getpid(), variable)])

    def test_the_broker_is_listening_when_it_returns(self):
        result = self.bash('vesk_start_broker 0\nvesk_listener_pids "$BROKER_PORT"\necho "broker ${PIDS[-1]}"\n')
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.split("\n")
        broker = [l.split()[1] for l in lines if l.startswith("broker ")][0]
        self.assertIn(broker, lines)


SHIPPED_SETTINGS = os.path.join(ROOT, "resources", "ini", "Settings.ini")
SHIPPED_SYSTEM_CONFIG = os.path.join(ROOT, "resources", "ini", "SystemConfig.ini")
BOM = b"\xef\xbb\xbf"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def replaced_once(data, old, new):
    """data with the first old replaced by new; old must be there."""
    assert old in data, old
    return data.replace(old, new, 1)


class SettingsFileSteps(unittest.TestCase):
    """The steps of run.sh and tools/gallery.sh that read or change the program's settings files
    read them as the program does and change only the keys they set, every other byte as it
    stands."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-settings-steps-")
        # The program's folder, with its shipped files.
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        shutil.copy(SHIPPED_SETTINGS, self.bin)
        shutil.copy(SHIPPED_SYSTEM_CONFIG, self.bin)
        self.file = os.path.join(self.dir, "data.ini")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def step(self, content, command, new_left=False):
        """Runs command (a step of local-services.sh, the file as "$F") on a file holding content
        (None: no file, or the one there), as run.sh runs it; returns (status, stdout, stderr,
        the file after). No new file of the step's is left beside it (new_left: what was put at
        its name stays)."""
        if content is not None:
            with open(self.file, "wb") as f:
                f.write(content)
            os.chmod(self.file, 0o644)
        script = ('set -euo pipefail\nROOT=%s\nBIN=%s\nVESK_WHO=test\nF=%s\nsource "$ROOT/scripts/local-services.sh"\n%s\n'
                  % (ROOT, self.bin, self.file, command))
        result = subprocess.run(["bash", "-c", script], capture_output=True, timeout=300)
        self.assertNotIn(b"Traceback", result.stderr)
        self.assertEqual(os.path.lexists(self.file + ".new"), new_left)
        after = read_bytes(self.file) if os.path.isfile(self.file) else None
        return result.returncode, result.stdout.decode(), result.stderr.decode(), after

    def test_pointing_settings_at_the_local_cloud_changes_only_its_keys(self):
        shipped = read_bytes(SHIPPED_SETTINGS)

        def at_local_cloud(text, eol=b"\n"):
            text = replaced_once(text, b"ServerPort=18443" + eol, b"ServerPort=1443" + eol)
            return replaced_once(text, b"ApiName=127.0.0.1:18080" + eol, b"ApiName=127.0.0.1:1080" + eol)

        def in_english(text, eol=b"\n"):
            return replaced_once(text, b"CurrentLanguage=1" + eol, b"CurrentLanguage=2" + eol)

        def pointed(text, eol=b"\n"):
            return in_english(at_local_cloud(text, eol), eol)

        crlf = shipped.replace(b"\n", b"\r\n")
        bad_group = replaced_once(shipped, b"[Function]", b"[Func\xfftion]")
        flawed_domain = replaced_once(shipped, b"[Domain]\n", b"[Do\xffmain]\n")
        open_language = replaced_once(shipped, b"[Language]\n", b"[Language\n")
        no_api_name = replaced_once(shipped, b"ApiName=127.0.0.1:18080\n", b"")
        domain = (b"\n[Domain]\nServerAddress=127.0.0.1\nServerPort=1443\nHttps=1\nApiPrefix=http://\n"
                  b"ApiName=127.0.0.1:1080\n")
        cases = [
            # (what, the person's file, the file after)
            ("as the program ships it", shipped, pointed(shipped)),
            ("a byte-order mark, no last line break", BOM + shipped[:-1], BOM + pointed(shipped)[:-1]),
            ("CRLF line breaks", crlf, pointed(crlf, b"\r\n")),
            ("a bad byte in a group line", bad_group, pointed(bad_group)),
            # The program leaves out the settings under a flawed group line: those set here go
            # to a sound group of their own.
            ("a bad byte in the [Domain] line", flawed_domain, in_english(flawed_domain) + domain),
            # The program takes the languages of the shipped file then: English is still the 2nd.
            ("[Language] without its ']'", open_language,
             at_local_cloud(open_language) + b"\n[Language]\nCurrentLanguage=2\n"),
            ("a key its group lacks", no_api_name,
             replaced_once(pointed(shipped), b"ApiName=127.0.0.1:1080\n", b"")
             .replace(b"P2PPort=0\n", b"P2PPort=0\nApiName=127.0.0.1:1080\n", 1)),
        ]
        for what, before, expected in cases:
            with self.subTest(what):
                status, _, stderr, after = self.step(before, 'vesk_point_settings "$F" 1443 1080 en')
                self.assertEqual(status, 0, stderr)
                self.assertEqual(after, expected)
                self.assertEqual(os.stat(self.file).st_mode & 0o777, 0o600)

    def test_the_language_is_looked_up_as_the_program_reads_the_file(self):
        own = BOM + b"[Language]\r\nLanguageCode1=en\r\nLanguageCode2=zh_CN"
        flawed = b"; mine\n[Lang\xffuage]\nLanguageCode1=fr\n[Native]\nNative=1\n"
        cases = [
            # (what, the person's file, language, status, the number printed)
            ("a byte-order mark, CRLF, no last line break", own, "zh_CN", 0, "2"),
            ("the same, the other language", own, "en", 0, "1"),
            # Settings under a flawed group line are none; the shipped file's fill in.
            ("a bad byte in [Language]", flawed, "en", 0, "2"),
            ("a bad byte in [Language], its own language", flawed, "fr", 1, ""),
        ]
        for what, before, language, expected_status, number in cases:
            with self.subTest(what, language=language):
                status, stdout, stderr, _ = self.step(before, 'vesk_language_number "$F" %s "$BIN/Settings.ini"' % language)
                self.assertEqual((status, stdout.strip()), (expected_status, number), stderr)
                if status:
                    self.assertIn("the language %s is none of Settings.ini's languages; choose one of: zh_CN, en"
                                  % language, stderr)

    def test_setting_a_system_config_key_changes_only_that_key(self):
        shipped = read_bytes(SHIPPED_SYSTEM_CONFIG)
        editor = BOM + shipped.replace(b"\n", b"\r\n")[:-2]  # as an editor may save it
        alice = editor.replace(b"CurrentAccount=\r\n", b"CurrentAccount=alice\r\n")
        bad_group = replaced_once(shipped, b"[FileConfig]", b"[File\xfe\xffConfig]")
        cases = [
            # (what, the person's file, the step, the file after)
            ("a byte-order mark, CRLF, no last line break", editor,
             "vesk_set_ini \"$F\" LoginConfig CurrentAccount demo unset-only",
             editor.replace(b"CurrentAccount=\r\n", b"CurrentAccount=demo\r\n")),
            ("a person's own account stands", alice,
             "vesk_set_ini \"$F\" LoginConfig CurrentAccount demo unset-only", alice),
            ("a bad byte in a group line", bad_group, "vesk_set_ini \"$F\" NormalConfig MessagePrompt 1 always",
             replaced_once(bad_group, b"MessagePrompt=0\n", b"MessagePrompt=1\n")),
            ("no file yet", None, "vesk_set_ini \"$F\" NormalConfig MessagePrompt 1 always",
             b"[NormalConfig]\nMessagePrompt=1\n"),
        ]
        for what, before, command, expected in cases:
            with self.subTest(what):
                if os.path.exists(self.file):
                    os.remove(self.file)
                status, _, stderr, after = self.step(before, command)
                self.assertEqual(status, 0, stderr)
                self.assertEqual(after, expected)
                self.assertEqual(os.stat(self.file).st_mode & 0o777, 0o600)

    def test_a_file_larger_than_the_program_reads_is_refused(self):
        bound = 64 << 20  # what the program reads of a damaged file at most
        shipped = read_bytes(SHIPPED_SYSTEM_CONFIG)
        comment = b";" + b"x" * (1 << 20) + b"\n"
        for size, expected_status in ((bound, 0), (bound + 1, 1)):
            with self.subTest(size=size):
                filler = bound - len(shipped)
                before = shipped + comment * (filler // len(comment)) + b";" * (filler % len(comment))
                before += b";" * (size - bound)
                self.assertEqual(len(before), size)
                status, _, stderr, after = self.step(before, 'vesk_set_ini "$F" NormalConfig MessagePrompt 1 always')
                self.assertEqual(status, expected_status, stderr)
                if expected_status:
                    self.assertIn("larger than %d bytes" % bound, stderr)
                    self.assertTrue(after == before)
                else:
                    self.assertTrue(after == replaced_once(before, b"MessagePrompt=0\n", b"MessagePrompt=1\n"))

    def test_what_is_no_regular_file_is_refused(self):
        os.mkdir(self.file)
        status, _, stderr, _ = self.step(None, 'vesk_point_settings "$F" 1443 1080 en')
        self.assertEqual(status, 1)
        self.assertIn("is no regular file", stderr)
        self.assertEqual(len(stderr.splitlines()), 1, stderr)  # the reason alone, no list of languages

    def test_what_stands_at_the_new_files_name_is_never_written_through(self):
        # Something put at "<file>.new" before the step: a link to another file, a second name
        # of another file (a hard link), a link that leads nowhere, a folder: the step stops
        # with one line and leaves it, the other file and the settings file as they are. A plain
        # file of this user's with no other name is a new file of the step's own that a run cut
        # short left: it is removed and the step does its work.
        shipped_settings = read_bytes(SHIPPED_SETTINGS)
        shipped_config = read_bytes(SHIPPED_SYSTEM_CONFIG)
        steps = [
            # (the step, the settings file, the file after it)
            ('vesk_point_settings "$F" 1443 1080 en', shipped_settings,
             replaced_once(replaced_once(replaced_once(shipped_settings, b"ServerPort=18443\n", b"ServerPort=1443\n"),
                                         b"ApiName=127.0.0.1:18080\n", b"ApiName=127.0.0.1:1080\n"),
                           b"CurrentLanguage=1\n", b"CurrentLanguage=2\n")),
            ('vesk_set_ini "$F" NormalConfig MessagePrompt 1 always', shipped_config,
             replaced_once(shipped_config, b"MessagePrompt=0\n", b"MessagePrompt=1\n")),
        ]
        other = os.path.join(self.dir, "another-file")
        new = self.file + ".new"
        plants = [
            # (what, how it is put there, what the step calls it; None: not refused)
            ("a link to another file", lambda: os.symlink(other, new), "a link"),
            ("a hard link to another file", lambda: os.link(other, new), "a second name of another file"),
            ("a link that leads nowhere", lambda: os.symlink(os.path.join(self.dir, "nowhere"), new), "a link"),
            ("a folder", lambda: os.mkdir(new), "a folder"),
            ("a stale new file of the step's own", lambda: write_bytes(new, b"[Half\n"), None),
        ]
        for command, before, expected in steps:
            for what, plant, refused in plants:
                with self.subTest(what, step=command.split()[0]):
                    if os.path.exists(other):
                        os.remove(other)  # a file of its own in each case, whatever the last did
                    write_bytes(other, b"another program's file\n")
                    os.chmod(other, 0o644)
                    plant()
                    try:
                        status, _, stderr, after = self.step(before, command, new_left=refused is not None)
                        self.assertEqual(read_bytes(other), b"another program's file\n")
                        self.assertEqual(os.stat(other).st_mode & 0o777, 0o644)
                        if refused:
                            self.assertEqual(status, 1)
                            self.assertEqual(stderr.splitlines(),
                                             ["test: %s is in the way (%s that run.sh did not leave); move it aside and "
                                              "run again" % (new, refused)])
                            self.assertEqual(after, before)
                        else:
                            self.assertEqual((status, stderr), (0, ""))
                            self.assertEqual(after, expected)
                            self.assertEqual(os.stat(self.file).st_mode & 0o777, 0o600)
                    finally:
                        if os.path.isdir(new) and not os.path.islink(new):
                            os.rmdir(new)
                        elif os.path.lexists(new):
                            os.remove(new)


class QuietOnCtrlC(unittest.TestCase):
    def test_making_the_broker_configuration_ends_quietly_on_ctrl_c(self):
        folder = tempfile.mkdtemp(prefix="vesk-broker-config-")
        try:
            # The password file is a pipe nobody reads: the script waits there until Ctrl-C.
            os.mkfifo(os.path.join(folder, "publisher-password"), 0o600)
            plugin = os.path.join(folder, "plugin.so")
            open(plugin, "w").close()
            config = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "scripts", "make-broker-config.py"),
                                       folder, "--port", "1883", "--plugin", plugin],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # The script asleep: waiting for a reader of the pipe (nothing else it does sleeps).
            deadline = time.monotonic() + 120
            state = None
            while state != "S" and config.poll() is None and time.monotonic() < deadline:
                subprocess.run(["sleep", "0.05"])
                with open("/proc/%d/cmdline" % config.pid, "rb") as f:
                    if b"make-broker-config.py" not in f.read():
                        continue
                with open("/proc/%d/stat" % config.pid) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            self.assertEqual(state, "S", config.stderr.read() if config.poll() is not None else "")
            config.send_signal(signal.SIGINT)
            stdout, stderr = config.communicate(timeout=60)
            self.assertEqual(config.returncode, -signal.SIGINT, stderr)
            self.assertEqual((stdout, stderr), (b"", b""))
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
