#!/usr/bin/env python3
"""Figures of devcloud under hostile clients, one per line, against a devcloud binary and the
broker plugin of a build (a release build for the memory figures):

    bench/devcloud/hostile_round.py --build build/release [--cases push,acks,bodies,tls]

  push    sign-ins of client kind "devcloud" (whose push id the broker's plugin refuses): their
          answer, how long the next normal client waits for its broker user, and how long a
          signed-out client's broker connection stays open afterwards
  acks    110,000 acknowledgements with a 4,000-byte reply from one client: devcloud's memory
          (VmRSS) before and after, what one listing answers and the peak (VmHWM) it causes;
          then 110,000 short ones: whether another client's acknowledgements are still listed
  bodies  16 clients sending large pre-login bodies at 70 KB/s: how many of a session's split
          bodies (HTTP, sent after 100 Continue) and 30 KB HTTPS bodies (one write) are answered;
          the split bodies again while 16 clients trickle small (4 KiB) pre-login bodies
  tls     which TLS 1.2 suites the HTTPS port takes, and the version a default client gets
  prompt  ordinary sign-ins beside connections that send a sign-in's head and never its body:
          over HTTP with 40, 200 and 600 such connections held, the median and worst time of a
          sign-in on a new connection (aim: median 100 ms or less); over HTTPS with 40 and 64
          such clients starting again once answered, how many one-write sign-ins and curl
          sign-ins are answered (aim: 99% or more)
  silent  connections that are opened and send nothing, on the REST HTTP and HTTPS ports at 20
          and at 100 a second for 30 s each, then 1,000 opened at once and held for 30 s: how
          many sign-ins (one every half second over HTTP and over HTTPS) are answered within the
          REST client's 10 s, their median and worst time, and devcloud's open files at most;
          then the same at 100 a second on the media HTTP and RTSP ports (a GET and an RTSP
          OPTIONS every half second); then, with a file limit of 1,024, 1,000 opened at once on
          each of the four ports: whether an RTSP client and a sign-in are answered or refused,
          and whether devcloud is still running (devcloud with its media server)

  little  clients that send a little, every form at once for --seconds (30): one byte a
          connection at 500 a second on the HTTP, HTTPS and media HTTP ports, partial request lines
          and partial ClientHellos at 50 a second, 300 heads dripped a byte every 0.4, 1 or 2.9 s,
          200 head-only holders connecting again once answered, whole heads without bodies at 200
          a second, 270 RTSP connections that made one OPTIONS and stay, 40 slow readers of a record
          download: how many sign-ins (HTTP, HTTPS), media GETs and RTSP OPTIONS made every half
          second are answered within 10 s, their p95 and worst, devcloud's open files at most

It starts its own broker (scripts/make-broker-config.py) and devcloud on free loopback ports
and stops both. Times depend on the machine's load: say it with the figures.
"""
import argparse
import base64
import hashlib
import hmac
import json
import os
import secrets
import socket
import ssl
import subprocess
import sys
import tempfile
import resource
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APP_ID = "{bench-app}"
APP_SECRET = "bench-secret"
DEMO = ("demo", "demo-Pass-2026")  # the fixture's public demo account


def broker_ports():
    """Ports for the broker to try, one after another: it cannot bind port 0 and tell it back, so
    a port below the ephemeral range is tried and another taken when the broker cannot bind it
    (nothing here binds a port to release it for another)."""
    rng = secrets.SystemRandom()
    return [rng.randrange(20000, 32000) for _ in range(20)]


def listens(pid, port):
    """Whether process pid holds the socket listening on 127.0.0.1:port."""
    inodes = set()
    try:
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1] == "0100007F:%04X" % port and fields[3] == "0A":
                    inodes.add("socket:[%s]" % fields[9])
        for fd in os.listdir("/proc/%d/fd" % pid):
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)) in inodes:
                return True
    except OSError:
        pass
    return False


def proc_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1


# ---- MQTT 3.1.1, just enough: CONNECT, SUBSCRIBE, PUBLISH ----

def _varint(n):
    out = bytearray()
    while True:
        b = n % 128
        n //= 128
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)


def _text(s):
    b = s.encode()
    return len(b).to_bytes(2, "big") + b


def _read_packet(sock):
    head = sock.recv(1)
    if not head:
        raise ConnectionError("closed")
    n, mult = 0, 1
    while True:
        b = sock.recv(1)[0]
        n += (b & 0x7F) * mult
        mult *= 128
        if not b & 0x80:
            break
    body = b""
    while len(body) < n:
        chunk = sock.recv(n - len(body))
        if not chunk:
            raise ConnectionError("closed")
        body += chunk
    return head[0], body


def mqtt_connect(port, user, password, client_id):
    """(socket, CONNACK code); the socket is None unless accepted."""
    sock = socket.create_connection(("127.0.0.1", port), 10)
    var = _text("MQTT") + bytes([4, 0xC2]) + (60).to_bytes(2, "big")
    payload = _text(client_id) + _text(user) + _text(password)
    sock.sendall(bytes([0x10]) + _varint(len(var) + len(payload)) + var + payload)
    try:
        kind, body = _read_packet(sock)
    except (ConnectionError, OSError):
        sock.close()
        return None, -1
    rc = body[1] if kind == 0x20 and len(body) == 2 else -1
    if rc != 0:
        sock.close()
        return None, rc
    return sock, 0


def mqtt_publish(sock, topic, payload, packet_id=0):
    var = _text(topic) + (packet_id.to_bytes(2, "big") if packet_id else b"")
    sock.sendall(bytes([0x32 if packet_id else 0x30]) + _varint(len(var) + len(payload)) + var + payload)


def mqtt_subscribe(sock, topic):
    body = (1).to_bytes(2, "big") + _text(topic) + bytes([1])
    sock.sendall(bytes([0x82]) + _varint(len(body)) + body)
    _read_packet(sock)


def push_id(kind, client_id):
    return kind + "-" + hashlib.sha256((APP_ID + "\n" + client_id).encode()).hexdigest()[:32]


def push_password(pid):
    return hmac.new(APP_SECRET.encode(), pid.encode(), hashlib.sha256).hexdigest()


# ---- the services ----

class Broker:
    def __init__(self, plugin, folder):
        self.password_file = os.path.join(folder, "publisher-password")
        for port in broker_ports():
            for name in ("mosquitto.conf", "publisher-password", "broker.log"):
                if os.path.exists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
            subprocess.run([sys.executable, os.path.join(ROOT, "scripts/make-broker-config.py"), folder, "--port",
                            str(port), "--plugin", plugin, "--publisher", "devcloud"], check=True)
            self.log = open(os.path.join(folder, "broker.log"), "wb")
            self.proc = subprocess.Popen(["/usr/sbin/mosquitto", "-c", os.path.join(folder, "mosquitto.conf")],
                                         stdout=self.log, stderr=subprocess.STDOUT)
            # Ours once the socket listening on the port is one of its own (a port held by another
            # program ends it with an error instead).
            end = time.time() + 30
            while time.time() < end and self.proc.poll() is None:
                if listens(self.proc.pid, port):
                    self.port = port
                    return
                time.sleep(0.05)
            if self.proc.poll() is None:
                self.proc.terminate()
                self.proc.wait(10)
            self.log.close()
        raise RuntimeError("the broker did not start")

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class DevCloud:
    def __init__(self, binary, broker, folder, cert_dir, media_cache=None, file_limit=None):
        app = os.path.join(folder, "app")
        with open(app, "w") as f:
            f.write(APP_ID + "\n" + APP_SECRET + "\n")
        os.chmod(app, 0o600)
        self.err = open(os.path.join(folder, "devcloud.err"), "wb")
        args = [binary, "--http-port", "0", "--https-port", "0", "--cert-dir", cert_dir, "--push-broker",
                "127.0.0.1:%d" % broker.port, "--push-user", "devcloud", "--push-password-file",
                broker.password_file, "--push-app-file", app]
        if media_cache:
            args += ["--media", "--media-cache", media_cache, "--rtsp-port", "0", "--media-http-port", "0"]
        if file_limit:
            args = ["prlimit", "--nofile=%d:%d" % (file_limit, file_limit), "--"] + args
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.err, text=True)
        line = self.proc.stdout.readline()
        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
        self.http, self.https, self.token = int(fields["http"]), int(fields["https"]), fields["control-token"]
        self.rtsp, self.media_http = int(fields.get("rtsp", 0)), int(fields.get("media-http", 0))
        self.pid = self.proc.pid

    def open_files(self):
        try:
            return len(os.listdir("/proc/%d/fd" % self.pid))
        except OSError:
            return -1

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(20)

    def control(self, method, path, body=b""):
        sock = socket.create_connection(("127.0.0.1", self.http), 60)
        sock.sendall(("%s %s HTTP/1.1\r\nHost: x\r\nX-Control-Token: %s\r\nConnection: close\r\n"
                      "Content-Length: %d\r\n\r\n" % (method, path, self.token, len(body))).encode() + body)
        data = bytearray()
        while True:
            chunk = sock.recv(1 << 20)
            if not chunk:
                break
            data += chunk
        sock.close()
        head, _, answer = bytes(data).partition(b"\r\n\r\n")
        return int(head.split()[1]), answer


def signed_head(identity, key, path, body, session="", ua="pc", client_id="02:00:00:00:00:01", declared=None,
                extra=""):
    ts = str(int(time.time()))
    nonce = secrets.token_hex(8)
    text = "POST\n%s\n%s\n%s\n%s" % (path, ts, nonce, hashlib.sha256(body).hexdigest())
    sig = base64.b64encode(hmac.new(key.encode(), text.encode(), hashlib.sha256).digest()).decode()
    enc = lambda s: "".join(c if c.isalnum() or c in "-._~" else "%%%02X" % ord(c) for c in s)
    return ("POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Identity: %s\r\nX-Session-Id: %s\r\nX-Timestamp: %s\r\n"
            "X-Nonce: %s\r\nX-Signature: %s\r\nX-Client-Id: %s\r\nX-Client-Ua: %s\r\n"
            "Content-Type: application/json\r\nContent-Length: %d\r\n%s\r\n" %
            (path, enc(identity), enc(session), ts, nonce, sig, enc(client_id), enc(ua),
             len(body) if declared is None else declared, extra)).encode()


def read_answer(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return 0, b""
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    status = int(head.split()[1])
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            break
        rest += chunk
    return status, rest


def api(port, identity, key, operation, body=b"{}", session="", ua="pc", client_id="02:00:00:00:00:01"):
    sock = socket.create_connection(("127.0.0.1", port), 30)
    sock.sendall(signed_head(identity, key, "/api/" + operation, body, session, ua, client_id) + body)
    status, answer = read_answer(sock)
    sock.close()
    return status, (json.loads(answer) if status == 200 and answer else {})


def sign_in(cloud, client_id, ua="pc"):
    status, j = api(cloud.http, "account\\" + DEMO[0], hashlib.md5(DEMO[1].encode()).hexdigest(),
                    "smbAccount/LoginAccount", ua=ua, client_id=client_id)
    return j.get("code"), j.get("data", {})


def sign_out(cloud, data):
    return api(cloud.http, "uuid\\" + data["uuid"], data["token"], "smbAccount/Logout", session=data["sessionId"])


def wait_user(broker, pid, wanted, limit=600):
    """Seconds until the broker accepts (wanted) or refuses the push id's user."""
    start = time.time()
    while time.time() - start < limit:
        sock, rc = mqtt_connect(broker.port, pid, push_password(pid), pid + "-probe")
        if sock:
            sock.close()
        if (rc == 0) == wanted:
            return time.time() - start
        time.sleep(0.02)
    return float("inf")


# ---- the cases ----

def case_push(broker, cloud, hostile=60):
    codes = {}
    sessions = []
    for i in range(hostile):
        code, data = sign_in(cloud, "02:00:00:00:10:%02x" % i, ua="devcloud")
        codes[code] = codes.get(code, 0) + 1
        if code == 10000:
            sessions.append(data)
    print("push: %d sign-ins of kind devcloud answered %s" % (hostile, codes))
    code, data = sign_in(cloud, "02:00:00:00:11:01")
    print("push: the next normal client's broker user came after %.2f s" % wait_user(broker, push_id("pc", "02:00:00:00:11:01"), True))
    for s in sessions:
        sign_out(cloud, s)
    code, data2 = sign_in(cloud, "02:00:00:00:11:02")
    print("push: after they signed out, the next one's after %.2f s" % wait_user(broker, push_id("pc", "02:00:00:00:11:02"), True))
    # A signed-out client's connection: how long it stays open (and receives pushes).
    pid = push_id("pc", "02:00:00:00:11:01")
    sock, rc = mqtt_connect(broker.port, pid, push_password(pid), pid + "-held")
    mqtt_subscribe(sock, "push/" + pid)
    sign_out(cloud, data)
    start = time.time()
    received = 0
    sock.settimeout(0.2)
    while time.time() - start < 600:
        cloud.control("POST", "/_control/push", json.dumps({"pushId": pid, "message": "m"}).encode())
        try:
            kind, _ = _read_packet(sock)
            received += (kind >> 4) == 3
        except socket.timeout:
            pass
        except (ConnectionError, OSError, IndexError):
            break
    print("push: a signed-out client's connection stayed %.2f s, %d pushes received after sign-out" %
          (time.time() - start, received))


def count_acks(cloud, pid):
    """Acknowledgements of the push id listed, paging when the listing pages; and bytes answered."""
    total, after, answered = 0, 0, 0
    while True:
        status, body = cloud.control("GET", "/_control/push/acks?pushId=%s&after=%d" % (pid, after))
        answered += len(body)
        j = json.loads(body)
        total += sum(1 for a in j["acks"] if a["pushId"] == pid)
        if not j.get("more"):
            return total, j.get("dropped", 0), answered
        after = j["next"]


def case_acks(broker, cloud):
    code, _ = sign_in(cloud, "02:00:00:00:12:01")
    code2, _ = sign_in(cloud, "02:00:00:00:12:02")
    flood, other = push_id("pc", "02:00:00:00:12:01"), push_id("pc", "02:00:00:00:12:02")
    wait_user(broker, flood, True)
    wait_user(broker, other, True)
    osock, _ = mqtt_connect(broker.port, other, push_password(other), other)
    for i in range(5):
        mqtt_publish(osock, "push/%s/ack" % other, json.dumps({"id": "o%d" % i, "reply": "200"}).encode(), i + 1)
        _read_packet(osock)
    time.sleep(1)
    before = proc_kb(cloud.pid, "VmRSS")

    def send(n, reply, prefix):
        # A connection of its own (one left idle while the listing is read would time out);
        # 100 at a time, each batch acknowledged by the broker, about 2,000 a second so that the
        # broker's queue to devcloud does not overflow.
        sock, _ = mqtt_connect(broker.port, flood, push_password(flood), flood + "-" + prefix)
        for start in range(0, n, 100):
            for i in range(start, min(n, start + 100)):
                payload = ('{"id":"%s%d","reply":"%s"}' % (prefix, i, reply)).encode()
                mqtt_publish(sock, "push/%s/ack" % flood, payload, (i % 65000) + 1)
            for i in range(start, min(n, start + 100)):
                _read_packet(sock)
            time.sleep(0.05)
        sock.close()

    t0 = time.time()
    send(110000, "r" * 4000, "l")
    time.sleep(3)
    after = proc_kb(cloud.pid, "VmRSS")
    print("acks: 110,000 acknowledgements of 4,000 bytes sent in %.1f s; VmRSS %d -> %d MB" %
          (time.time() - t0, before // 1024, after // 1024))
    status, body = cloud.control("GET", "/_control/push/acks")
    print("acks: one GET /_control/push/acks answered %d (%.1f MB); VmHWM now %d MB, VmRSS %d MB" %
          (status, len(body) / 1e6, proc_kb(cloud.pid, "VmHWM") // 1024, proc_kb(cloud.pid, "VmRSS") // 1024))
    body = None
    kept, dropped, answered = count_acks(cloud, flood)
    print("acks: kept of the flood %d, dropped %d (paged listing %.1f MB in all)" % (kept, dropped, answered / 1e6))
    send(110000, "200", "s")
    time.sleep(3)
    kept_other, _, _ = count_acks(cloud, other)
    kept, _, _ = count_acks(cloud, flood)
    print("acks: after 110,000 short ones of the flood: the flood keeps %d, the other client %d of 5; VmRSS %d MB" %
          (kept, kept_other, proc_kb(cloud.pid, "VmRSS") // 1024))
    status, body = cloud.control("GET", "/_control/push/acks")
    print("acks: then one GET /_control/push/acks answered %d (%.2f MB); VmHWM %d MB" %
          (status, len(body) / 1e6, proc_kb(cloud.pid, "VmHWM") // 1024))


def case_bodies(cloud, ca):
    code, data = sign_in(cloud, "02:00:00:00:13:01")
    ctx = ssl.create_default_context(cafile=ca)

    def connect(tls):
        raw = socket.create_connection(("127.0.0.1", cloud.https if tls else cloud.http), 10)
        return ctx.wrap_socket(raw, server_hostname="127.0.0.1") if tls else raw

    def with_paced(tls, probe, declared=1000000, piece=14000, pause=0.2):
        """Runs probe() while 16 clients send pre-login bodies to the same port, piece bytes every
        pause seconds (by default large ones at 70 KB/s), starting again when closed."""
        stop = threading.Event()

        def paced():
            while not stop.is_set():
                try:
                    sock = connect(tls)
                    sock.sendall(signed_head("default\\8SL1RmwKxzLFroXBN6wwotmCaQjs9yDm", "not-the-key",
                                             "/api/smbClient/LatestVersion", b"", declared=declared))
                    for _ in range(declared // piece):
                        if stop.is_set():
                            break
                        sock.sendall(b" " * piece)
                        time.sleep(pause)
                    sock.close()
                except OSError:
                    time.sleep(0.05)

        threads = [threading.Thread(target=paced) for _ in range(16)]
        for t in threads:
            t.start()
        time.sleep(2)
        try:
            return probe()
        finally:
            stop.set()
            for t in threads:
                t.join()

    def split_bodies():
        body = b'{"configVersion":""}'
        answered = 0
        for _ in range(37):
            sock = connect(False)
            sock.sendall(signed_head("uuid\\" + data["uuid"], data["token"], "/api/smbClient/GetServerConfig",
                                     body, session=data["sessionId"], extra="Expect: 100-continue\r\n"))
            status, _ = read_answer(sock)
            if status == 100:
                sock.sendall(body)
                status, answer = read_answer(sock)
                answered += status == 200 and b'"code":10000' in answer
            sock.close()
        return answered

    def tls_bodies():
        big = json.dumps({"configVersion": " " * 30000}).encode()
        answered = 0
        for _ in range(27):
            sock = connect(True)
            sock.sendall(signed_head("uuid\\" + data["uuid"], data["token"], "/api/smbClient/GetServerConfig",
                                     big, session=data["sessionId"]) + big)
            status, _ = read_answer(sock)
            answered += status == 200
            sock.close()
        return answered

    print("bodies: a session's split bodies answered with 16 paced pre-login bodies (HTTP): %d of 37" %
          with_paced(False, split_bodies))
    print("bodies: a session's split bodies answered with 16 clients trickling 4 KiB pre-login bodies (HTTP): "
          "%d of 37" % with_paced(False, split_bodies, declared=4096, piece=64, pause=0.05))
    print("bodies: a session's 30 KB bodies in one write answered with 16 paced pre-login bodies (HTTPS): %d of 27" %
          with_paced(True, tls_bodies))


def case_tls(cloud):
    for suite in ["AES128-SHA", "ECDHE-RSA-AES128-SHA", "AES256-SHA256", "AES128-GCM-SHA256",
                  "ECDHE-RSA-AES128-GCM-SHA256", "ECDHE-RSA-AES256-GCM-SHA384", "ECDHE-RSA-CHACHA20-POLY1305"]:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_NONE
        ctx.minimum_version = ctx.maximum_version = ssl.TLSVersion.TLSv1_2
        ctx.set_ciphers(suite + ":@SECLEVEL=0")
        try:
            with ctx.wrap_socket(socket.create_connection(("127.0.0.1", cloud.https), 10)) as s:
                result = "taken (%s)" % s.cipher()[0]
        except (ssl.SSLError, OSError):
            result = "refused"
        print("tls: TLS 1.2 %s: %s" % (suite, result))
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    with ctx.wrap_socket(socket.create_connection(("127.0.0.1", cloud.https), 10)) as s:
        print("tls: a default client gets %s %s" % (s.version(), s.cipher()[0]))


def case_prompt(cloud, ca):
    identity = "account\\" + DEMO[0]
    key = hashlib.md5(DEMO[1].encode()).hexdigest()
    path = "/api/smbAccount/LoginAccount"

    def timed_sign_in(port, wrap=None):
        """Seconds until a one-write sign-in on a new connection is answered, or None."""
        start = time.time()
        try:
            sock = socket.create_connection(("127.0.0.1", port), 60)
            if wrap:
                sock = wrap(sock)
            sock.sendall(signed_head(identity, key, path, b"{}", extra="Connection: close\r\n") + b"{}")
            status, _ = read_answer(sock)
            sock.close()
        except OSError:
            return None
        return time.time() - start if status else None

    for held in (40, 200, 600):
        conns = []
        for _ in range(held):
            sock = socket.create_connection(("127.0.0.1", cloud.http), 10)
            sock.sendall(signed_head(identity, key, path, b"{}", declared=2))
            conns.append(sock)
        times = [timed_sign_in(cloud.http) for _ in range(21)]
        answered = sorted(t for t in times if t is not None)
        median = answered[len(answered) // 2] * 1000 if answered else float("inf")
        first = times[0] * 1000 if times[0] is not None else float("inf")
        print("prompt: HTTP, %d head-only connections held: %d of %d sign-ins answered, the first after %.0f ms, "
              "median %.0f ms" % (held, len(answered), len(times), first, median))
        for sock in conns:
            sock.close()
        time.sleep(2)

    ctx = ssl.create_default_context(cafile=ca)
    wrap = lambda sock: ctx.wrap_socket(sock, server_hostname="127.0.0.1")
    for clients in (40, 64):
        stop = threading.Event()

        def head_only():
            while not stop.is_set():
                try:
                    sock = wrap(socket.create_connection(("127.0.0.1", cloud.https), 10))
                    sock.settimeout(30)
                    sock.sendall(signed_head(identity, key, path, b"{}", declared=2))
                    read_answer(sock)
                    sock.close()
                except (OSError, ValueError, IndexError):
                    pass

        threads = [threading.Thread(target=head_only) for _ in range(clients)]
        for t in threads:
            t.start()
        time.sleep(2)
        times = [timed_sign_in(cloud.https, wrap) for _ in range(200)]
        one_write = sum(t is not None for t in times)
        curl = 0
        for _ in range(50):
            head = signed_head(identity, key, path, b"{}").decode().split("\r\n")[1:]
            args = ["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "60", "--cacert", ca,
                    "-X", "POST", "--data-binary", "{}", "https://127.0.0.1:%d%s" % (cloud.https, path)]
            for line in head:
                if line and not line.startswith(("Host:", "Content-Length:")):
                    args += ["-H", line]
            code = subprocess.run(args, capture_output=True, text=True).stdout
            curl += bool(code) and code != "000"
        stop.set()
        for t in threads:
            t.join()
        answered = sorted(t for t in times if t is not None)
        median = answered[len(answered) // 2] * 1000 if answered else float("inf")
        print("prompt: HTTPS, %d head-only clients: %d of 200 one-write sign-ins answered (median %.0f ms), "
              "%d of 50 by curl" % (clients, one_write, median, curl))


def case_silent(cloud, ca):
    identity = "account\\" + DEMO[0]
    key = hashlib.md5(DEMO[1].encode()).hexdigest()
    ctx = ssl.create_default_context(cafile=ca)

    def timed(port, request, tls=False, expect=b"HTTP/1.1 "):
        """Seconds until the request on a new connection is answered (within 10 s), or None."""
        start = time.time()
        try:
            sock = socket.create_connection(("127.0.0.1", port), 10)
            sock.settimeout(max(0.1, 10 - (time.time() - start)))
            if tls:
                sock = ctx.wrap_socket(sock, server_hostname="127.0.0.1")
            sock.sendall(request() if callable(request) else request)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
            sock.close()
        except (OSError, ValueError):
            return None
        took = time.time() - start
        return took if data.startswith(expect) and took <= 10 else None

    def sign_in_request():
        return signed_head(identity, key, "/api/smbAccount/LoginAccount", b"{}", extra="Connection: close\r\n") + b"{}"

    def attack(ports, rate, seconds, at_once=0):
        """Opens silent connections to each port (rate a second, or at_once at the start), holds
        them; returns (stop event, thread, list of sockets)."""
        stop = threading.Event()
        held = []

        def run():
            for port in ports:
                for _ in range(at_once):
                    try:
                        held.append(socket.create_connection(("127.0.0.1", port), 5))
                    except OSError:
                        pass
            start = time.time()
            n = 0
            while rate and not stop.is_set() and time.time() - start < seconds:
                for port in ports:
                    try:
                        held.append(socket.create_connection(("127.0.0.1", port), 5))
                    except OSError:
                        pass
                n += 1
                time.sleep(max(0, start + n / rate - time.time()))
            stop.wait()

        t = threading.Thread(target=run)
        t.start()
        return stop, t, held

    def probe(probes, seconds, files):
        """Runs each probe every half second for the given time; their times (None: unanswered)."""
        results = {name: [] for name, _ in probes}
        end = time.time() + seconds
        while time.time() < end:
            tick = time.time()
            for name, fn in probes:
                results[name].append(fn())
            files.append(cloud.open_files())
            time.sleep(max(0, tick + 0.5 - time.time()))
        return results

    def report(label, results, files):
        parts = []
        for name, times in results.items():
            answered = sorted(t for t in times if t is not None)
            median = answered[len(answered) // 2] * 1000 if answered else float("inf")
            worst = answered[-1] * 1000 if answered else float("inf")
            parts.append("%s %d of %d answered within 10 s (median %.0f ms, worst %.0f ms)" %
                         (name, len(answered), len(times), median, worst))
        print("silent: %s: %s; devcloud's open files at most %d" % (label, "; ".join(parts), max(files)))
        sys.stdout.flush()

    def probed_under_attack(ports, rate, at_once, probes):
        """The probes' results and devcloud's open files while `ports` are attacked for 30 s."""
        files = []
        stop, t, held = attack(ports, rate, 30, at_once)
        time.sleep(0.5)
        results = probe(probes, 30, files)
        stop.set()
        t.join()
        for sock in held:
            sock.close()
        return results, files

    rest = [("sign-ins over HTTP", lambda: timed(cloud.http, sign_in_request)),
            ("over HTTPS", lambda: timed(cloud.https, sign_in_request, tls=True))]
    for label, rate, at_once in (("20 a second for 30 s", 20, 0), ("100 a second for 30 s", 100, 0),
                                 ("1,000 opened at once and held 30 s", 0, 1000)):
        results, files = probed_under_attack([cloud.http, cloud.https], rate, at_once, rest)
        report("REST ports, " + label + (" on each" if at_once else ""), results, files)
        time.sleep(4)
    if cloud.rtsp:
        media = [("media HTTP GETs", lambda: timed(cloud.media_http, b"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
                 ("RTSP OPTIONS", lambda: timed(cloud.rtsp, b"OPTIONS rtsp://127.0.0.1/ RTSP/1.0\r\nCSeq: 1\r\n\r\n",
                                                expect=b"RTSP/1.0 "))]
        results, files = probed_under_attack([cloud.media_http, cloud.rtsp], 100, 0, media)
        report("media ports, 100 a second for 30 s", results, files)


def case_low_limit(cloud, ca):
    """devcloud started with a file limit of 1,024: 1,000 silent connections at once on each port."""
    held = []
    for port in (cloud.http, cloud.https, cloud.media_http, cloud.rtsp):
        for _ in range(1000):
            try:
                held.append(socket.create_connection(("127.0.0.1", port), 2))
            except OSError:
                break
    time.sleep(1)
    files = cloud.open_files()
    rtsp = "refused"
    try:
        sock = socket.create_connection(("127.0.0.1", cloud.rtsp), 10)
        sock.settimeout(10)
        sock.sendall(b"OPTIONS rtsp://127.0.0.1/ RTSP/1.0\r\nCSeq: 1\r\n\r\n")
        rtsp = "answered" if sock.recv(1024).startswith(b"RTSP/1.0 ") else "refused"
        sock.close()
    except OSError:
        pass
    time.sleep(1)
    code = None
    try:
        code, _ = sign_in(cloud, "02:00:00:00:14:01")
    except OSError:
        pass
    for sock in held:
        sock.close()
    time.sleep(1)
    state = "running" if cloud.proc.poll() is None else "ended (exit %s)" % cloud.proc.returncode
    print("silent: file limit 1,024, %d silent connections held on the four ports: devcloud's open files %d, an "
          "RTSP client %s, a sign-in answered %s; devcloud %s" % (len(held), files, rtsp, code, state))

def client_hello():
    """The first flight of a TLS client: a whole ClientHello record."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    ctx = ssl.create_default_context()
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    obj = ctx.wrap_bio(incoming, outgoing, server_hostname="127.0.0.1")
    try:
        obj.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


def case_little(cloud, ca, seconds):
    """Clients that send a little, every form at once on one devcloud (with its media server),
    beside ordinary sign-ins (HTTP and HTTPS), media GETs and RTSP OPTIONS every half second."""
    identity = "account\\" + DEMO[0]
    key = hashlib.md5(DEMO[1].encode()).hexdigest()
    ctx = ssl.create_default_context(cafile=ca)
    stop = threading.Event()
    hello = client_hello()
    sign_in_head = signed_head(identity, key, "/api/smbAccount/LoginAccount", b"{}")
    sources = ["127.0.0.%d" % n for n in range(2, 252)]
    counter = [0]

    def connect(port, timeout=5):
        counter[0] += 1
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        sock.settimeout(timeout)
        sock.bind((sources[counter[0] % len(sources)], 0))
        sock.connect(("127.0.0.1", port))
        return sock

    def at_rate(name, port, data, rate, keep=3000):
        def run():
            held = []
            start, n = time.time(), 0
            while not stop.is_set():
                try:
                    sock = connect(port)
                    sock.sendall(data)
                    held.append(sock)
                except OSError:
                    pass
                while len(held) > keep:
                    held.pop(0).close()
                n += 1
                time.sleep(max(0, start + n / rate - time.time()))
            for sock in held:
                sock.close()
        return threading.Thread(target=run, name=name)

    def drip(port, count):
        def run():
            rng = secrets.SystemRandom()
            conns = []
            for i in range(count):
                try:
                    conns.append([connect(port), 0, time.time(), rng.choice((0.4, 1.0, 2.9))])
                except OSError:
                    pass
            head = sign_in_head
            while not stop.is_set():
                now = time.time()
                for c in conns:
                    if now >= c[2] + c[3]:
                        try:
                            c[0].sendall(head[c[1] % len(head):c[1] % len(head) + 1])
                        except OSError:
                            try:
                                c[0] = connect(port)
                            except OSError:
                                pass
                        c[1] += 1
                        c[2] = now
                time.sleep(0.05)
            for c in conns:
                c[0].close()
        return threading.Thread(target=run, name="drip")

    def holders(port, count):
        def run():
            conns = [None] * count
            while not stop.is_set():
                for i in range(count):
                    if conns[i] is not None:
                        try:
                            conns[i].setblocking(False)
                            if conns[i].recv(512) == b"":
                                raise OSError
                            conns[i].close()
                        except BlockingIOError:
                            continue
                        except OSError:
                            conns[i].close()
                    try:
                        conns[i] = connect(port)
                        conns[i].sendall(sign_in_head)
                    except OSError:
                        conns[i] = None
                time.sleep(0.05)
            for c in conns:
                if c is not None:
                    c.close()
        return threading.Thread(target=run, name="holders")

    def rtsp_holders(count):
        def run():
            held = []
            for i in range(count):
                try:
                    sock = connect(cloud.rtsp)
                    sock.sendall(b"OPTIONS rtsp://127.0.0.1/ RTSP/1.0\r\nCSeq: 1\r\n\r\n")
                    sock.recv(1024)
                    held.append(sock)
                except OSError:
                    pass
            stop.wait()
            for sock in held:
                sock.close()
        return threading.Thread(target=run, name="rtsp")

    def slow_readers(count):
        def run():
            held = []
            for i in range(count):
                try:
                    sock = socket.socket()
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    sock.connect(("127.0.0.1", cloud.media_http))
                    sock.sendall(b"GET /media/device/DEMO00000001/1_a.mp4 HTTP/1.1\r\nHost: x\r\n\r\n")
                    sock.setblocking(False)
                    held.append(sock)
                except OSError:
                    pass
            while not stop.is_set():
                for sock in held:
                    try:
                        sock.recv(256)
                    except OSError:
                        pass
                time.sleep(0.1)
            for sock in held:
                sock.close()
        return threading.Thread(target=run, name="readers")

    attackers = [at_rate("byte-http", cloud.http, b"P", 500), at_rate("byte-https", cloud.https, b"\x16", 500),
                 at_rate("byte-media", cloud.media_http, b"G", 500),
                 at_rate("line", cloud.http, b"POST /api/smbAccount/Log", 50),
                 at_rate("hello", cloud.https, hello[:len(hello) // 2], 50),
                 at_rate("bodiless", cloud.http, sign_in_head, 200, keep=2000),
                 drip(cloud.http, 300), holders(cloud.http, 200), rtsp_holders(270), slow_readers(40)]
    for t in attackers:
        t.start()
    time.sleep(1)

    def timed(port, request, tls=False, expect=b"HTTP/1.1 200"):
        start = time.time()
        try:
            sock = socket.create_connection(("127.0.0.1", port), 10)
            sock.settimeout(max(0.1, 10 - (time.time() - start)))
            if tls:
                sock = ctx.wrap_socket(sock, server_hostname="127.0.0.1")
            sock.sendall(request)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
            sock.close()
        except (OSError, ValueError):
            return None
        took = time.time() - start
        return took if data.startswith(expect) and took <= 10 else None

    request = signed_head(identity, key, "/api/smbAccount/LoginAccount", b"{}", extra="Connection: close\r\n") + b"{}"
    probes = [("sign-ins over HTTP", lambda: timed(cloud.http, request)),
              ("over HTTPS", lambda: timed(cloud.https, request, tls=True)),
              ("media GETs", lambda: timed(cloud.media_http, b"GET /media/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
              ("RTSP OPTIONS", lambda: timed(cloud.rtsp, b"OPTIONS rtsp://127.0.0.1/ RTSP/1.0\r\nCSeq: 1\r\n\r\n",
                                             expect=b"RTSP/1.0 200"))]
    results = {name: [] for name, _ in probes}
    files = []
    end = time.time() + seconds
    while time.time() < end:
        tick = time.time()
        for name, fn in probes:
            results[name].append(fn())
        files.append(cloud.open_files())
        time.sleep(max(0, tick + 0.5 - time.time()))
    stop.set()
    for t in attackers:
        t.join()
    parts = []
    for name, times in results.items():
        answered = sorted(t for t in times if t is not None)
        p95 = answered[min(len(answered) - 1, int(len(answered) * 0.95))] * 1000 if answered else float("inf")
        worst = answered[-1] * 1000 if answered else float("inf")
        parts.append("%s %d of %d within 10 s (p95 %.0f ms, worst %.0f ms)" % (name, len(answered), len(times), p95, worst))
    print("little: one byte 500/s on HTTP, HTTPS and media HTTP, partial request lines and ClientHellos 50/s, 300 "
          "slow-drip heads, 200 reconnecting head-only holders, whole heads without bodies 200/s, 270 RTSP holders, "
          "40 slow download readers, %d s: %s; devcloud's open files at most %d" % (seconds, "; ".join(parts), max(files)))
    sys.stdout.flush()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True, help="build tree with bin/devcloud and bin/vesk-broker-guard.so")
    p.add_argument("--cases", default="push,acks,bodies,tls,prompt,silent")
    p.add_argument("--hostile", type=int, default=60, help="sign-ins of kind devcloud in the push case")
    p.add_argument("--seconds", type=int, default=30, help="how long the little case runs")
    a = p.parse_args()
    binary = os.path.join(a.build, "bin/devcloud")
    plugin = os.path.join(a.build, "bin/vesk-broker-guard.so")
    certs = os.path.join(a.build, "devcloud/certs")
    media_cache = os.path.join(a.build, "media-cache")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    print("devcloud: %s; load average %s" % (binary, open("/proc/loadavg").read().split()[:3]))
    for case in a.cases.split(","):
        with tempfile.TemporaryDirectory(prefix="devcloud-bench-") as folder:
            os.chmod(folder, 0o700)
            broker = Broker(plugin, folder)
            cloud = DevCloud(binary, broker, folder, certs, media_cache if case in ("silent", "little") else None)
            try:
                if case == "push":
                    case_push(broker, cloud, a.hostile)
                elif case == "acks":
                    case_acks(broker, cloud)
                elif case == "bodies":
                    case_bodies(cloud, os.path.join(certs, "ca.pem"))
                elif case == "tls":
                    case_tls(cloud)
                elif case == "prompt":
                    case_prompt(cloud, os.path.join(certs, "ca.pem"))
                elif case == "little":
                    case_little(cloud, os.path.join(certs, "ca.pem"), a.seconds)
                elif case == "silent":
                    case_silent(cloud, os.path.join(certs, "ca.pem"))
                    cloud.stop()
                    cloud = DevCloud(binary, broker, folder, certs, media_cache, file_limit=1024)
                    case_low_limit(cloud, os.path.join(certs, "ca.pem"))
            finally:
                cloud.stop()
                broker.stop()


if __name__ == "__main__":
    main()
