#!/usr/bin/env python3
"""Makes the configuration of the MQTT push broker (mosquitto 2) in a private folder: the one
configuration run.sh and tools/gallery.sh start the broker with (scripts/local-services.sh) and the
tests' broker fixture starts it with.

    make-broker-config.py FOLDER --port N --plugin PLUGIN [--host 127.0.0.1] [--publisher devcloud]
                          [--tls-port N --cafile F --certfile F --keyfile F] [--max-connections N]

PLUGIN is the build's vesk-broker-guard.so (devcloud/broker): it decides every sign-in and every
right from the users it keeps in memory for as long as the broker runs: one user, the publisher
(the cloud service), with a random password, that may write "push/#" and the plugin's control
topic and read "push/+/ack"; through the control topic the cloud service gives each signed-in push
client its own user, which may connect only with a client id of its own (its user name, or that
name, "-" and more), reads only "push/{its name}" and writes only "push/{its name}/ack". Nobody
else may sign in, subscribe or publish. Nothing is written while the broker runs.

Every connection holds one of the broker's descriptors from the moment it is accepted, also one
that never signs in. Each listener takes at most N connections (default 2000), and no more than
the file limit this script runs under leaves for them, the broker's own descriptors set aside:
the broker is to run under that limit (scripts/local-services.sh raises it for both). A listener
turns away connections past its bound at once, so that a flood of connections never leaves the
broker without descriptors. The broker has no bound of its own for connections that have not
signed in: it drops one that sends nothing for about 90 seconds.

Writes into FOLDER (made 0700 when missing):
  mosquitto.conf          password login only through the plugin (the publisher's salted
                          PBKDF2-SHA256 password hash given as its option), one listener (and a
                          TLS one when asked), each with its bound of connections; packets of
                          at most 2 MiB (a delivery is at most 1 MiB), no retained messages, no
                          persistence (0600)
  publisher-password      the publisher's password on one line (0600)
Nothing is printed; a failure ends with status 1 and a reason. Ctrl-C ends it quietly, as it
ends any program.
"""
import signal

# Ctrl-C is the system's again (where it is not ignored), before anything else takes time.
if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
    signal.signal(signal.SIGINT, signal.SIG_DFL)

import argparse
import hashlib
import os
import resource
import secrets
import sys

ITERATIONS = 10000  # the publisher signs in once per connection
MAX_PACKET_BYTES = 2 * 1024 * 1024
MAX_CONNECTIONS = 2000  # per listener: a demo or a test has a few dozen clients at most
OWN_FILES = 32  # the broker's own descriptors: standard streams, listeners, its poll, the plugin's


def connection_bound(wanted, listeners):
    """Connections per listener: wanted, within what the file limit leaves each listener."""
    files = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
    if files == resource.RLIM_INFINITY:
        return wanted
    return min(wanted, (files - OWN_FILES) // listeners)


def hashed(password):
    salt = secrets.token_bytes(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, ITERATIONS, 32)
    return "pbkdf2-sha256$%d$%s$%s" % (ITERATIONS, salt.hex(), digest.hex())


def write_private(path, text):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, 0o600)


def main():
    parser = argparse.ArgumentParser(description="Makes the push broker's configuration.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--publisher", default="devcloud")
    parser.add_argument("--tls-port", type=int, default=0)
    parser.add_argument("--cafile")
    parser.add_argument("--certfile")
    parser.add_argument("--keyfile")
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--max-connections", type=int, default=MAX_CONNECTIONS)
    args = parser.parse_args()
    if not 0 < args.port < 65536 or not 0 <= args.tls_port < 65536:
        sys.exit("make-broker-config: a port must be 1 to 65535")
    if args.tls_port and not (args.cafile and args.certfile and args.keyfile):
        sys.exit("make-broker-config: --tls-port needs --cafile, --certfile and --keyfile")
    if not os.path.isfile(args.plugin):
        sys.exit("make-broker-config: no broker plugin at " + args.plugin)
    if any(c.isspace() for c in args.publisher) or not args.publisher:
        sys.exit("make-broker-config: the publisher's name may not be empty or hold spaces")
    if args.max_connections < 1:
        sys.exit("make-broker-config: --max-connections must be at least 1")
    max_connections = connection_bound(args.max_connections, 2 if args.tls_port else 1)
    if max_connections < 1:
        sys.exit("make-broker-config: the file limit (ulimit -n) leaves the broker no connections")

    folder = os.path.abspath(args.folder)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    password = secrets.token_hex(16)
    write_private(os.path.join(folder, "publisher-password"), password + "\n")

    lines = [
        "# Made by make-broker-config.py.",
        "per_listener_settings false",
        "allow_anonymous false",
        # Every packet is bounded; nothing is kept for later subscribers.
        "max_packet_size %d" % MAX_PACKET_BYTES,
        "retain_available false",
    ]
    lines += [
        "plugin " + os.path.abspath(args.plugin),
        "plugin_opt_publisher " + args.publisher,
        "plugin_opt_publisher_hash " + hashed(password),
        "persistence false",
        "set_tcp_nodelay true",
        "log_dest stdout",
        "log_type error",
        "log_type warning",
        "log_type notice",
        "log_type information",
    ]
    if os.geteuid() == 0:
        lines.append("user root")  # not the broker's own account, which can't reach this folder
    lines += ["listener %d %s" % (args.port, args.host), "max_connections %d" % max_connections]
    if args.tls_port:
        lines += ["listener %d %s" % (args.tls_port, args.host), "max_connections %d" % max_connections,
                  "cafile " + args.cafile, "certfile " + args.certfile, "keyfile " + args.keyfile]
    write_private(os.path.join(folder, "mosquitto.conf"), "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
