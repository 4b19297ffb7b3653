#!/usr/bin/env bash
# Sets up, builds, then runs the whole system on this machine: the MQTT push broker and the
# local cloud service with the demo data and its media server in the background, and VeskPro
# in the foreground with its data in build/run-data, talking to that local cloud. The cloud
# gives the program its push user when it signs in, as the real cloud does.
# With a display VeskPro opens on the demo account's sign-in window; the account, its password
# and the demo devices' password are printed. Without a display VeskPro runs under a private
# Xvfb, driven by VeskProDriver along a newcomer's path (sign in, monitor, play a channel, a
# pushed alarm's pop-up, sign out, sign in again in the program started anew, quit), saving
# screenshots into a folder it prints.
# The services stay up while VeskPro runs, also when it starts itself again after a sign-out;
# Ctrl-C reaches every instance; once the last one has ended everything stops. The exit status
# is the program's own (the driver's without a display).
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

# Broker: the configuration the tests use too (password login only; the cloud service gives
# each signed-in client a user that reads only its own topic).
python3 scripts/make-broker-config.py "$RUN_DIR/broker" --port "$BROKER_PORT" --publisher devcloud
mosquitto -c "$RUN_DIR/broker/mosquitto.conf" >"$RUN_DIR/broker.log" 2>&1 &
PIDS+=($!)
echo "push broker: 127.0.0.1:$BROKER_PORT"

# The push app of this run: its id and secret go to devcloud in a private file and to the
# program through its settings (VESK_PUSH_APP_ID / VESK_PUSH_APP_SECRET).
python3 - "$RUN_DIR/push-app" <<'PY'
import os, secrets, sys, uuid
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
with os.fdopen(fd, "w", encoding="ascii") as f:
    f.write("{%s}\n%s\n" % (str(uuid.uuid4()).upper(), secrets.token_hex(16)))
PY
VESK_PUSH_APP_ID=$(sed -n 1p "$RUN_DIR/push-app")
VESK_PUSH_APP_SECRET=$(sed -n 2p "$RUN_DIR/push-app")
export VESK_PUSH_APP_ID VESK_PUSH_APP_SECRET

# devcloud with the demo data and its media server; its "pns" entry names the broker above.
# Three wrong passwords in a row make a sign-in ask for an image code.
"$BIN/devcloud" --demo --media --http-port "$HTTP_PORT" --https-port "$HTTPS_PORT" --image-code-after 3 \
    --push-broker "127.0.0.1:$BROKER_PORT" --push-user devcloud \
    --push-password-file "$RUN_DIR/broker/publisher-password" --push-app-file "$RUN_DIR/push-app" \
    >"$RUN_DIR/devcloud.out" 2>"$RUN_DIR/devcloud.err" &
PIDS+=($!)
for _ in $(seq 1 300); do
  grep -q "devcloud ready" "$RUN_DIR/devcloud.out" 2>/dev/null && break
  kill -0 "${PIDS[-1]}" 2>/dev/null || { cat "$RUN_DIR/devcloud.err" >&2; echo "run: devcloud did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q "devcloud ready" "$RUN_DIR/devcloud.out" || { echo "run: devcloud is not ready" >&2; exit 1; }
CONTROL_TOKEN=$(sed -n '1s/.*control-token=\([0-9a-f]*\).*/\1/p' "$RUN_DIR/devcloud.out")
sed -n '2,$p' "$RUN_DIR/devcloud.out"

# The program's data folder: its settings name the local cloud ([Domain]); the test CA of
# devcloud's certificate is trusted for REST and push.
mkdir -p "$DATA_DIR"
chmod 700 "$DATA_DIR"
FIRST_RUN=0
[ -f "$DATA_DIR/SystemConfig.ini" ] || FIRST_RUN=1
for ini in Settings.ini SystemConfig.ini; do
  if [ ! -f "$DATA_DIR/$ini" ] && [ -f "$BIN/$ini" ]; then
    cp "$BIN/$ini" "$DATA_DIR/$ini"
    chmod 600 "$DATA_DIR/$ini"
  fi
done
# Sets KEY in SECTION of an INI file of the program's own form to VALUE; with "unset-only" only
# where the key is missing or empty (a person's own choice stands).
set_ini() {
  python3 - "$@" <<'PY'
import os, sys
path, section, key, value, how = sys.argv[1:6]
lines = open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []
current, found, changed = "", False, False
for i, line in enumerate(lines):
    text = line.strip()
    if text.startswith("["):
        current = text
    elif current == "[" + section + "]" and text.split("=", 1)[0].strip() == key:
        found = True
        old = text.split("=", 1)[1].strip() if "=" in text else ""
        if old != value and (how == "always" or not old):
            lines[i], changed = key + "=" + value, True
if not found:
    if "[" + section + "]" not in (l.strip() for l in lines):
        lines.append("[" + section + "]")
    at = [l.strip() for l in lines].index("[" + section + "]")
    lines.insert(at + 1, key + "=" + value)
    changed = True
if changed:
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
PY
}
# A new data folder: pushed alarms pop up (the program's setting "new message prompt").
if [ "$FIRST_RUN" -eq 1 ]; then
  set_ini "$DATA_DIR/SystemConfig.ini" NormalConfig MessagePrompt 1 always
fi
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
# driver in a private file. Also the channel a pushed alarm names: the demo account's first
# online channel with the alarm right.
DEMO=$(python3 - "$ROOT/devcloud/fixtures/demo.json" "$RUN_DIR/demo-password" <<'PY'
import json, os, sys
fixture = json.load(open(sys.argv[1], encoding="utf-8"))
account = next(a for a in fixture["accounts"] if a["account"] == fixture["demoAccount"])
devices = {d["deviceId"]: d for d in fixture["devices"] if d["corpId"] in account["corpIds"]}
channel = next(c for c in fixture["channels"] if c["deviceId"] in devices and c.get("status") == "online"
               and devices[c["deviceId"]].get("status") == "online" and "Alarm" in c.get("rights", "").split(","))
fd = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
with os.fdopen(fd, "w", encoding="utf-8") as f:
    f.write(account["password"] + "\n")
print(account["account"], channel["id"])
PY
)
DEMO_ACCOUNT=${DEMO% *}
ALARM_CHANNEL=${DEMO#* }
echo "run: the demo account is \"$DEMO_ACCOUNT\", its password \"$(cat "$RUN_DIR/demo-password")\""

# Runs the program (or the driver) under the launcher, which stays while any instance lives,
# the one started again after a sign-out included, and passes Ctrl-C on to them. Its status
# is the program's; $1 names what ran, $2 is the file for its output ("": the terminal). While
# it runs, pushes an alarm of ALARM_CHANNEL each time the driver waits for one (its output in
# $RUN_DIR/driver.out), as soon as devcloud knows the program's push subscription.
run_program() {
  local what=$1 out=$2 status=0 pushed=0 waiting
  shift 2
  if [ -n "$out" ]; then
    "$BIN/ProgramLauncher" "$@" >"$out" 2>"$out.err" &
  else
    "$BIN/ProgramLauncher" "$@" &
  fi
  local launcher=$!
  trap 'kill -INT "$launcher" 2>/dev/null || true' INT
  trap 'kill -TERM "$launcher" 2>/dev/null || true' TERM
  while kill -0 "$launcher" 2>/dev/null; do
    waiting=$(grep -c "^driver: alarm-wait-popup waiting" "$RUN_DIR/driver.out" 2>/dev/null || true)
    if [ "${waiting:-0}" -gt "$pushed" ] &&
       curl -fsS -X POST -H "X-Control-Token: $CONTROL_TOKEN" -H "Content-Type: application/json" \
            -d "{\"channel\":\"$ALARM_CHANNEL\",\"account\":\"$DEMO_ACCOUNT\"}" \
            "http://127.0.0.1:$HTTP_PORT/_control/alarm/push" >/dev/null 2>&1; then
      pushed=$((pushed + 1))
      echo "run: an alarm of channel $ALARM_CHANNEL pushed through devcloud's control API"
    fi
    sleep 0.2
  done
  wait "$launcher" || status=$?
  trap 'exit 130' INT TERM
  if [ "$status" -ne 0 ]; then
    echo "run: $what ended abnormally (status $status)" >&2
  fi
  return "$status"
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The sign-in window opens on the demo account unless another was used here before.
  set_ini "$DATA_DIR/SystemConfig.ini" LoginConfig CurrentAccount "$DEMO_ACCOUNT" unset-only
  echo "run: sign in as \"$DEMO_ACCOUNT\" with the password \"$(cat "$RUN_DIR/demo-password")\""
  echo "run: push an alarm: curl -X POST -H 'X-Control-Token: $CONTROL_TOKEN'" \
       "-d '{\"channel\":\"$ALARM_CHANNEL\",\"account\":\"$DEMO_ACCOUNT\"}'" \
       "http://127.0.0.1:$HTTP_PORT/_control/alarm/push"
  status=0
  run_program VeskPro "" "$BIN/VeskPro" || status=$?
  exit "$status"
fi

# Headless: a private X server and the program on it, worked by VeskProDriver (the program's
# own start-up with its widgets driven by object name) along a newcomer's path: sign in, the
# monitor, the first channel playing, an alarm pushed through devcloud popping up, sign out;
# the program starts itself again and that instance signs in again, sees the next pushed alarm
# and quits. Screenshots of each window land in a folder it prints.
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
STEPS="$STEPS,cell-shot:playing-cell,shot:monitor-playing,alarm-wait-popup,popup-shot:alarm-popup,sign-out"
AGAIN="sign-in-window,shot:sign-in-again,sign-in,main-window,shot:main-window-again,alarm-wait-popup"
AGAIN="$AGAIN,popup-shot:alarm-popup-again,quit"
status=0
run_program VeskProDriver "$RUN_DIR/driver.out" "$BIN/VeskProDriver" --drive="$STEPS" --after-restart="$AGAIN" \
    --account="$DEMO_ACCOUNT" --password-file="$RUN_DIR/demo-password" --shots="$SHOTS" || status=$?
grep "^driver: " "$RUN_DIR/driver.out" || true
if [ "$status" -ne 0 ] || [ "$(grep -c "^driver: ended$" "$RUN_DIR/driver.out")" -ne 2 ]; then
  cat "$RUN_DIR/driver.out.err" >&2
  echo "run: the program did not get through: $STEPS, then $AGAIN" >&2
  exit $((status == 0 ? 1 : status))
fi
echo "run: screenshots in $SHOTS"
