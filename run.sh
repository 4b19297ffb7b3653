#!/usr/bin/env bash
# Sets up, builds, then runs the whole system on this machine: the MQTT push broker and the
# local cloud service with the demo data and its media server in the background, and VeskPro
# in the foreground with its data in build/run-data, talking to that local cloud.
# With a display VeskPro opens on the demo account's sign-in window and the password is
# printed. Without a display VeskPro runs under a private Xvfb, driven by VeskProDriver: it
# signs in on the demo account, plays the first channel, saves screenshots of the sign-in
# window, the main window and the playing cell into a folder it prints, and ends everything.
# Ctrl-C (or closing VeskPro) stops all of it.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
./scripts/setup.sh
# VESK_RUN_BUILD_TYPE (default RelWithDebInfo) and JOBS (default: every core) shape the build.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE="${VESK_RUN_BUILD_TYPE:-RelWithDebInfo}" \
    -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "${JOBS:-$(nproc)}"
BIN="$ROOT/build/release/bin"

BROKER_PORT=${VESK_BROKER_PORT:-1883}
HTTP_PORT=${VESK_HTTP_PORT:-18080}
HTTPS_PORT=${VESK_HTTPS_PORT:-18443}
DATA_DIR="$ROOT/build/run-data"
RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/veskpro-run.XXXXXX")
chmod 700 "$RUN_DIR"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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
PIDS+=($!)
echo "push broker: 127.0.0.1:$BROKER_PORT"

# devcloud with the demo data and its media server; its "pns" entry names the broker above.
# Three wrong passwords in a row make a sign-in ask for an image code.
"$BIN/devcloud" --demo --media --http-port "$HTTP_PORT" --https-port "$HTTPS_PORT" --image-code-after 3 \
    --push-broker "127.0.0.1:$BROKER_PORT" --push-user devcloud \
    --push-password-file "$RUN_DIR/publisher-password" >"$RUN_DIR/devcloud.out" 2>"$RUN_DIR/devcloud.err" &
PIDS+=($!)
for _ in $(seq 1 300); do
  grep -q "devcloud ready" "$RUN_DIR/devcloud.out" 2>/dev/null && break
  kill -0 "${PIDS[-1]}" 2>/dev/null || { cat "$RUN_DIR/devcloud.err" >&2; echo "run: devcloud did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q "devcloud ready" "$RUN_DIR/devcloud.out" || { echo "run: devcloud is not ready" >&2; exit 1; }
sed -n '2,$p' "$RUN_DIR/devcloud.out"

# The program's data folder: its settings name the local cloud ([Domain]); the test CA of
# devcloud's certificate is trusted for REST and push.
mkdir -p "$DATA_DIR"
chmod 700 "$DATA_DIR"
for ini in Settings.ini SystemConfig.ini; do
  if [ ! -f "$DATA_DIR/$ini" ] && [ -f "$BIN/$ini" ]; then
    cp "$BIN/$ini" "$DATA_DIR/$ini"
    chmod 600 "$DATA_DIR/$ini"
  fi
done
# The demo speaks English unless VESK_LANGUAGE names another of Settings.ini's languages (zh_CN).
python3 - "$DATA_DIR/Settings.ini" "$HTTPS_PORT" "$HTTP_PORT" "${VESK_LANGUAGE:-en}" <<'PY'
import configparser, sys
path, https_port, http_port, language = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
ini = configparser.RawConfigParser(interpolation=None)
ini.optionxform = str  # keys keep their case
ini.read(path, encoding="utf-8")
if not ini.has_section("Domain"):
    ini.add_section("Domain")
for key, value in (("ServerAddress", "127.0.0.1"), ("ServerPort", https_port), ("Https", "1"),
                   ("ApiPrefix", "http://"), ("ApiName", "127.0.0.1:" + http_port)):
    ini.set("Domain", key, value)
codes = [k for k, v in ini.items("Language") if k.startswith("LanguageCode") and v == language]
if not codes:
    sys.exit("run: VESK_LANGUAGE=%s is none of Settings.ini's languages" % language)
ini.set("Language", "CurrentLanguage", codes[0][len("LanguageCode"):])
with open(path, "w", encoding="utf-8") as f:
    ini.write(f, space_around_delimiters=False)
PY
chmod 600 "$DATA_DIR/Settings.ini"
export VESKPRO_DATA_DIR="$DATA_DIR"
export VESK_REST_CA_FILE="$ROOT/build/release/devcloud/certs/ca.pem"
export VESK_PUSH_CA_FILE="$VESK_REST_CA_FILE"
echo "VeskPro data: $DATA_DIR"

# The demo account of devcloud's fixture (a public demo value); its password goes to the
# driver in a private file.
DEMO_ACCOUNT=$(python3 - "$ROOT/devcloud/fixtures/demo.json" "$RUN_DIR/demo-password" <<'PY'
import json, os, sys
fixture = json.load(open(sys.argv[1], encoding="utf-8"))
account = next(a for a in fixture["accounts"] if a["account"] == fixture["demoAccount"])
fd = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
with os.fdopen(fd, "w", encoding="utf-8") as f:
    f.write(account["password"] + "\n")
print(account["account"])
PY
)

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The sign-in window opens on the demo account unless another was used here before.
  python3 - "$DATA_DIR/SystemConfig.ini" "$DEMO_ACCOUNT" <<'PY'
import os, sys
path, account = sys.argv[1], sys.argv[2]
lines = open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []
section, found, changed = "", False, False
for i, line in enumerate(lines):
    text = line.strip()
    if text.startswith("["):
        section = text
    elif section == "[LoginConfig]" and text.split("=", 1)[0].strip() == "CurrentAccount":
        found = True
        value = text.split("=", 1)[1].strip() if "=" in text else ""
        if not value:
            lines[i], changed = "CurrentAccount=" + account, True
if not found:
    if "[LoginConfig]" not in (l.strip() for l in lines):
        lines.append("[LoginConfig]")
    at = [l.strip() for l in lines].index("[LoginConfig]")
    lines.insert(at + 1, "CurrentAccount=" + account)
    changed = True
if changed:
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
PY
  echo "run: sign in as \"$DEMO_ACCOUNT\" with the password \"$(cat "$RUN_DIR/demo-password")\""
  "$BIN/VeskPro" || true
  exit 0
fi

# Headless: a private X server and the program on it, worked by VeskProDriver (the program's
# own start-up with its widgets driven by object name): it signs in on the demo account, waits
# for the main window, opens the monitor, double-clicks the first channel of the live tree and
# waits for its first picture, and saves screenshots of the windows and of the playing cell.
# More steps can be added to STEPS.
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$RUN_DIR/xvfb.display" >"$RUN_DIR/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 1 100); do
  [ -s "$RUN_DIR/xvfb.display" ] && break
  sleep 0.1
done
DISPLAY_NUMBER=$(head -n1 "$RUN_DIR/xvfb.display" 2>/dev/null || true)
[ -n "$DISPLAY_NUMBER" ] || { cat "$RUN_DIR/xvfb.log" >&2; echo "run: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"
export QT_QPA_PLATFORM=xcb

SHOTS="$ROOT/build/run-shots/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$SHOTS"
STEPS="sign-in-window,shot:sign-in,sign-in,main-window,tiles,shot:main-window,monitor,play-first-channel"
STEPS="$STEPS,cell-shot:playing-cell,shot:monitor-playing,quit"
if ! "$BIN/VeskProDriver" --drive="$STEPS" --account="$DEMO_ACCOUNT" --password-file="$RUN_DIR/demo-password" \
       --shots="$SHOTS" >"$RUN_DIR/driver.out" 2>"$RUN_DIR/driver.err"; then
  cat "$RUN_DIR/driver.out" "$RUN_DIR/driver.err" >&2
  echo "run: the program did not get through: $STEPS" >&2
  exit 1
fi
grep "^driver: " "$RUN_DIR/driver.out"
echo "run: screenshots in $SHOTS"
