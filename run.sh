#!/usr/bin/env bash
# Sets up, builds, then starts the MQTT push broker and the local cloud service with the demo
# data (devcloud stays in the foreground; Ctrl-C stops both).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

BROKER_PORT=${VESK_BROKER_PORT:-1883}   # the port the demo server configuration names
RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/veskpro-run.XXXXXX")
chmod 700 "$RUN_DIR"
cleanup() {
  [ -n "${BROKER_PID:-}" ] && kill "$BROKER_PID" 2>/dev/null || true
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT INT TERM

# Broker: password login only; a client reads only its own topic, devcloud publishes.
PUBLISHER_PASSWORD=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
printf 'devcloud:%s\n' "$PUBLISHER_PASSWORD" > "$RUN_DIR/passwd"
mosquitto_passwd -U "$RUN_DIR/passwd"          # hashes the file in place
printf '%s\n' "$PUBLISHER_PASSWORD" > "$RUN_DIR/publisher-password"
chmod 600 "$RUN_DIR/passwd" "$RUN_DIR/publisher-password"
cat > "$RUN_DIR/acl" <<ACL
user devcloud
topic write push/#
topic read push/+/ack

pattern read push/%u
pattern write push/%u/ack
ACL
cat > "$RUN_DIR/mosquitto.conf" <<CONF
listener $BROKER_PORT 127.0.0.1
allow_anonymous false
password_file $RUN_DIR/passwd
acl_file $RUN_DIR/acl
persistence false
set_tcp_nodelay true
$( [ "$(id -u)" -eq 0 ] && echo "user root" )
CONF
mosquitto -c "$RUN_DIR/mosquitto.conf" >"$RUN_DIR/broker.log" 2>&1 &
BROKER_PID=$!
echo "push broker: 127.0.0.1:$BROKER_PORT (password file $RUN_DIR/passwd)"

build/release/bin/devcloud --demo --media --push-broker "127.0.0.1:$BROKER_PORT" --push-user devcloud \
    --push-password-file "$RUN_DIR/publisher-password"
