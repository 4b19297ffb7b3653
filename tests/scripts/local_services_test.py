#!/usr/bin/env python3
"""The local services of run.sh and tools/gallery.sh (scripts/local-services.sh) on a machine
with other users: the control API's token never stands on a command line, the private X server
admits only clients with its cookie, the push broker never shares a port another program holds
and outlasts a flood of connections that never sign in, and devcloud's media server takes free
ports (a demo on the default ones may be running).

    local_services_test.py --bin DIR     DIR holds devcloud
"""
import argparse
import os
import resource
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest


def read(*path):
    with open(os.path.join(*path), encoding="utf-8") as f:
        return f.read()

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
vesk_start_broker %d
vesk_start_devcloud %d %d %d
vesk_control /_control/update '{"version": "99.0.0", "detail": "test"}'
# What every process of the services shows to any user of the machine.
for pid in "${PIDS[@]}"; do tr '\\0' ' ' </proc/$pid/cmdline; echo; done >"$RUN_DIR/cmdlines"
# What tools/gallery.sh keeps of the services' output in its shared folder.
mkdir "$RUN_DIR/kept"
vesk_copy_logs "$RUN_DIR/kept"
''' % (free_port(), free_port(), free_port(), free_port()), env)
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
vesk_start_broker %d
vesk_start_devcloud %d %d %d
for name in rtsp media-http; do
  vesk_listener_pids "$(sed -n "1s/.* $name=\\([0-9]*\\).*/\\1/p" "$RUN_DIR/devcloud.out")"
done
echo "devcloud ${PIDS[-1]}"
''' % (free_port(), free_port(), free_port(), free_port()))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        ready = read(self.run_dir, "devcloud.out").split("\n")[0]
        ports = dict(word.split("=", 1) for word in ready.split()[2:])
        # The kernel's choice, not the default ones (18554, 18081) a demo holds.
        self.assertNotIn(int(ports["rtsp"]), (0, 18554))
        self.assertNotIn(int(ports["media-http"]), (0, 18081))
        words = result.stdout.split()
        devcloud = words[words.index("devcloud") + 1]
        self.assertEqual(words.count(devcloud), 3, result.stdout)  # it listens on both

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
        port = free_port()
        script = '''
%s
vesk_start_broker %d
touch "$RUN_DIR/broker-ready"
for _ in $(seq 1 1200); do [ -e "$RUN_DIR/done" ] && break; sleep 0.1; done
''' % (limit, port)
        server = subprocess.Popen(["bash", "-c", self.prelude() + script], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        ready = os.path.join(self.run_dir, "broker-ready")
        done = os.path.join(self.run_dir, "done")
        sockets = []
        try:
            while not os.path.exists(ready) and server.poll() is None:
                subprocess.run(["sleep", "0.1"])
            self.assertTrue(os.path.exists(ready), "the broker did not start")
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

    def test_a_taken_broker_port_is_an_error(self):
        with socket.socket() as squatter:
            squatter.bind(("127.0.0.1", 0))
            squatter.listen()
            port = squatter.getsockname()[1]
            result = self.bash('vesk_start_broker %d\necho started\n' % port)
        self.assertNotEqual(result.returncode, 0)
        self.assertNotIn("started", result.stdout)
        self.assertIn("port %d is taken" % port, result.stderr)

    def test_the_broker_is_listening_when_it_returns(self):
        port = free_port()
        result = self.bash('vesk_start_broker %d\nvesk_listener_pids %d\necho "broker ${PIDS[-1]}"\n' % (port, port))
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.split("\n")
        broker = [l.split()[1] for l in lines if l.startswith("broker ")][0]
        self.assertIn(broker, lines)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    args, rest = parser.parse_known_args()
    BIN = os.path.abspath(args.bin)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
