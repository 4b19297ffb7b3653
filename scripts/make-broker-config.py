#!/usr/bin/env python3
"""Makes the configuration of the MQTT push broker (mosquitto 2) in a private folder: the one
configuration run.sh and tools/gallery.sh start the broker with (scripts/local-services.sh) and the
tests' broker fixture starts it with.

    make-broker-config.py FOLDER --port N [--host 127.0.0.1] [--publisher devcloud]
                          [--tls-port N --cafile F --certfile F --keyfile F]
                          [--client-id-guard PLUGIN]

Writes into FOLDER (made 0700 when missing):
  mosquitto.conf          password login only, users and access rights from the broker's
                          dynamic security plugin, one listener (and a TLS one when asked);
                          packets of at most 2 MiB (a delivery is at most 1 MiB), no
                          retained messages; with --client-id-guard (devcloud's
                          vesk-broker-guard.so) every push client may connect only with a
                          client id of its own (its user name, or that name, "-" and more),
                          so that nobody takes over another's connection or the publisher's
  dynamic-security.json   the plugin's data: one user, the publisher (the cloud service), with
                          a random password. It may write "push/#", read "push/+/ack" and send
                          the plugin's commands ("$CONTROL/dynamic-security/#"), through which
                          the cloud service gives each signed-in push client its own user:
                          that user reads only "push/{its name}" and writes only
                          "push/{its name}/ack". Nobody else may subscribe or publish.
  publisher-password      the publisher's password on one line (0600)
The plugin rewrites dynamic-security.json as users come and go, so the folder must stay
writable by the broker. Nothing is printed; a failure ends with status 1 and a reason.
"""
import argparse
import base64
import glob
import hashlib
import json
import os
import secrets
import sys

ITERATIONS = 101  # what mosquitto's own tools use for PBKDF2-SHA512
PLUGIN_NAME = "mosquitto_dynamic_security.so"
PUBLISHER_ROLE = "cloud-publisher"
MAX_PACKET_BYTES = 2 * 1024 * 1024


def find_plugin():
    for pattern in ("/usr/lib/*/mosquitto_dynamic_security.so", "/usr/lib/mosquitto_dynamic_security.so",
                    "/usr/local/lib/mosquitto_dynamic_security.so"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def hashed(password):
    salt = secrets.token_bytes(12)
    digest = hashlib.pbkdf2_hmac("sha512", password.encode("utf-8"), salt, ITERATIONS, 64)
    return base64.b64encode(digest).decode("ascii"), base64.b64encode(salt).decode("ascii")


def acl(kind, topic):
    return {"acltype": kind, "topic": topic, "allow": True}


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
    parser.add_argument("--client-id-guard")
    args = parser.parse_args()
    if not 0 < args.port < 65536 or not 0 <= args.tls_port < 65536:
        sys.exit("make-broker-config: a port must be 1 to 65535")
    if args.tls_port and not (args.cafile and args.certfile and args.keyfile):
        sys.exit("make-broker-config: --tls-port needs --cafile, --certfile and --keyfile")
    if args.client_id_guard and not os.path.isfile(args.client_id_guard):
        sys.exit("make-broker-config: no client id guard at " + args.client_id_guard)
    plugin = find_plugin()
    if plugin is None:
        sys.exit("make-broker-config: no " + PLUGIN_NAME + " (the mosquitto package ships it)")

    folder = os.path.abspath(args.folder)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    password = secrets.token_hex(16)
    password_hash, salt = hashed(password)
    data = {
        "clients": [{
            "username": args.publisher,
            "textName": "the cloud service's push sender",
            "password": password_hash,
            "salt": salt,
            "iterations": ITERATIONS,
            "roles": [{"rolename": PUBLISHER_ROLE}],
        }],
        "roles": [{
            "rolename": PUBLISHER_ROLE,
            "acls": [
                acl("publishClientSend", "push/#"),
                acl("subscribePattern", "push/+/ack"),
                acl("publishClientReceive", "push/+/ack"),
                acl("publishClientSend", "$CONTROL/dynamic-security/#"),
                acl("subscribePattern", "$CONTROL/dynamic-security/#"),
                acl("publishClientReceive", "$CONTROL/dynamic-security/#"),
            ],
        }],
        "defaultACLAccess": {
            "publishClientSend": False,
            "publishClientReceive": True,
            "subscribe": False,
            "unsubscribe": True,
        },
    }
    write_private(os.path.join(folder, "dynamic-security.json"), json.dumps(data, indent=1) + "\n")
    write_private(os.path.join(folder, "publisher-password"), password + "\n")

    lines = [
        "# Made by make-broker-config.py.",
        "per_listener_settings false",
        "allow_anonymous false",
        # Every packet is bounded; nothing is kept for later subscribers.
        "max_packet_size %d" % MAX_PACKET_BYTES,
        "retain_available false",
    ]
    if args.client_id_guard:
        # Before the dynamic security plugin: a client id not of its user ends the sign-in.
        lines += ["plugin " + os.path.abspath(args.client_id_guard), "plugin_opt_publisher " + args.publisher]
    lines += [
        "plugin " + plugin,
        "plugin_opt_config_file " + os.path.join(folder, "dynamic-security.json"),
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
    lines.append("listener %d %s" % (args.port, args.host))
    if args.tls_port:
        lines += ["listener %d %s" % (args.tls_port, args.host), "cafile " + args.cafile,
                  "certfile " + args.certfile, "keyfile " + args.keyfile]
    write_private(os.path.join(folder, "mosquitto.conf"), "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
