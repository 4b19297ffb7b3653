#!/usr/bin/env bash
# The gallery: every window and dialog of VeskPro photographed in each language, the program
# signed in against devcloud's demo data on a private X server (no compositor, as on a bare
# desktop), worked by VeskProDriver's steps. For looking at, not a test.
#
#   tools/gallery.sh [BUILD_DIR [OUT_DIR]]
# BUILD_DIR: a build with VeskPro, VeskProDriver and devcloud (default build/asan); OUT_DIR
# (default build/gallery) gets one folder per language, en/ and zh_CN/, with a PNG per window
# and the driver's output (driver.txt). GALLERY_LANGUAGES picks the languages ("en zh_CN"),
# GALLERY_STEPS other driver steps than the whole tour (comma-separated), GALLERY_SCREEN the
# screen (1280x720: a small one shows what gets cramped).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=$(cd "${1:-build/asan}" && pwd)
OUT=${2:-$ROOT/build/gallery}
BIN="$BUILD/bin"
for tool in VeskPro VeskProDriver devcloud; do
  [ -x "$BIN/$tool" ] || { echo "gallery: $BIN/$tool is missing; build it first" >&2; exit 2; }
done
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/veskpro-gallery.XXXXXX")
chmod 700 "$RUN_DIR"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  cp "$RUN_DIR"/*.log "$RUN_DIR"/devcloud.* "$OUT/" 2>/dev/null || true
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The push broker, for the alarm pop-up: a private one on the loopback for this run only, which
# lets every client in (the program's push user is not known here) and lets each read and write.
BROKER_PORT=$(free_port)
PUBLISHER_PASSWORD=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$PUBLISHER_PASSWORD" > "$RUN_DIR/publisher-password"
chmod 600 "$RUN_DIR/publisher-password"
cat > "$RUN_DIR/mosquitto.conf" <<CONF
listener $BROKER_PORT 127.0.0.1
allow_anonymous true
persistence false
$( [ "$(id -u)" -eq 0 ] && echo "user root" )
CONF
mosquitto -c "$RUN_DIR/mosquitto.conf" >"$RUN_DIR/broker.log" 2>&1 &
PIDS+=($!)

# devcloud with the demo data and its media server; an update is on offer, so that the main
# window shows its update dialog.
HTTP_PORT=$(free_port)
HTTPS_PORT=$(free_port)
"$BIN/devcloud" --demo --media --http-port "$HTTP_PORT" --https-port "$HTTPS_PORT" --image-code-after 3 \
    --push-broker "127.0.0.1:$BROKER_PORT" --push-user devcloud \
    --push-password-file "$RUN_DIR/publisher-password" >"$RUN_DIR/devcloud.out" 2>"$RUN_DIR/devcloud.err" &
PIDS+=($!)
for _ in $(seq 1 300); do
  grep -q "devcloud ready" "$RUN_DIR/devcloud.out" 2>/dev/null && break
  kill -0 "${PIDS[-1]}" 2>/dev/null || { cat "$RUN_DIR/devcloud.err" >&2; echo "gallery: devcloud did not start" >&2; exit 1; }
  sleep 0.1
done
READY=$(grep "devcloud ready" "$RUN_DIR/devcloud.out") || { echo "gallery: devcloud is not ready" >&2; exit 1; }
TOKEN=$(sed -n 's/.*control-token=\([^ ]*\).*/\1/p' <<<"$READY")
printf '%s\n' "$TOKEN" > "$RUN_DIR/control-token"
chmod 600 "$RUN_DIR/control-token"
CONTROL="http://127.0.0.1:$HTTP_PORT"
control() {
  local answer
  answer=$(curl -sS -o "$RUN_DIR/answer" -w '%{http_code}' -X POST -H "X-Control-Token: $TOKEN" \
                -H 'Content-Type: application/json' -d "$2" "$CONTROL$1") || return 1
  [ "$answer" = 200 ] || { echo "gallery: $1 answered $answer: $(cat "$RUN_DIR/answer")" >&2; return 1; }
}
control /_control/update '{"version": "99.0.0", "detail": "A newer version for the gallery"}'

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

# A private X server without a window manager or compositor.
Xvfb -displayfd 5 -screen 0 "${GALLERY_SCREEN:-1280x720}x24" -nolisten tcp 5>"$RUN_DIR/xvfb.display" >"$RUN_DIR/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 1 100); do
  [ -s "$RUN_DIR/xvfb.display" ] && break
  sleep 0.1
done
[ -s "$RUN_DIR/xvfb.display" ] || { cat "$RUN_DIR/xvfb.log" >&2; echo "gallery: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$RUN_DIR/xvfb.display")"
export QT_QPA_PLATFORM=xcb
export VESK_REST_CA_FILE="$BUILD/devcloud/certs/ca.pem"
export VESK_PUSH_CA_FILE="$VESK_REST_CA_FILE"
export VESK_DRIVER_CONTROL_URL="$CONTROL"
export VESK_DRIVER_CONTROL_TOKEN_FILE="$RUN_DIR/control-token"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# The tour: each window opened as a person opens it (or, where the program has no button for
# it here, as the program opens it), photographed, closed.
STEPS=(
  sign-in-window shot:login sign-in-wrong:3 shot:login-image-code image-code main-window
  shot-window:VersionUpdateDlg/update close-window:VersionUpdateDlg banner shot:main-window
  click:btnUser shot-window:UserInfoDlg/account-menu close-window:UserInfoDlg
  click:btnExpand shot-window:CorpListDlg/organisations close-window:CorpListDlg
  click:btnUser click:btnSystemConfig shot-window:SystemSetting/about close-window:SystemSetting
  open:password shot-window:ModifyUserPasswordDlg/password close-window:ModifyUserPasswordDlg
  open:user-picture shot-window:ModifyUserImageDlg/user-picture close-window:ModifyUserImageDlg
  open:exit shot-window:ExitDlg/exit close-window:ExitDlg
  open:feedback shot-window:FeedbackDlg/feedback close-window:FeedbackDlg
  open:cloud-decode shot-window:CloudDecodeConfirmDlg/cloud-decode close-window:CloudDecodeConfirmDlg
  open:test-config shot-window:TestVersionConfigs/test-config close-window:TestVersionConfigs
  open:message-box shot-window:QGRTMsgBox/message-box close-window:QGRTMsgBox
  monitor expand-all:GroupTreeView scroll-end:GroupTreeView shot:live-tree-end play-first-channel shot:live-playing
  open:live-menu shot-window:popup/live-menu close-window:popup
  click:btnSplit shot-window:WndSplitDlg/split close-window:WndSplitDlg
  click:btnTour shot-window:TourSetting/tour-setting close-window:TourSetting
  playback playback-channel:Lobby\ entrance playback-tiles shot:playback
  click:PlaybackDateEditWidget shot-window:SingleCalendarWidget/calendar close-window:SingleCalendarWidget
  playback-play shot-window:SinglePlayerDlg/playback-player close-window:SinglePlayerDlg
  alarm-wait-popup shot-window:MessageNotification/alarm-popup popup-shot:alarm-popup-card alarm-page shot:alarms
  alarm-play shot-window:SinglePlayerDlg/alarm-player close-window:SinglePlayerDlg
  click:btnMonitorConfig shot:monitor-settings
  quit
)
SCRIPT=${GALLERY_STEPS:-$(IFS=,; echo "${STEPS[*]}")}

status=0
for lang in ${GALLERY_LANGUAGES:-en zh_CN}; do
  DATA="$RUN_DIR/data-$lang"
  SHOTS="$OUT/$lang"
  mkdir -p "$DATA" "$SHOTS"
  chmod 700 "$DATA"
  rm -f "$SHOTS"/*.png
  cp "$BIN/Settings.ini" "$BIN/SystemConfig.ini" "$DATA/"
  python3 - "$DATA/Settings.ini" "$HTTPS_PORT" "$HTTP_PORT" "$lang" <<'PY'
import configparser, sys
path, https_port, http_port, language = sys.argv[1:5]
ini = configparser.RawConfigParser(interpolation=None)
ini.optionxform = str
ini.read(path, encoding="utf-8")
for key, value in (("ServerAddress", "127.0.0.1"), ("ServerPort", https_port), ("Https", "1"),
                   ("ApiPrefix", "http://"), ("ApiName", "127.0.0.1:" + http_port)):
    ini.set("Domain", key, value)
codes = [k for k, v in ini.items("Language") if k.startswith("LanguageCode") and v == language]
if not codes:
    sys.exit("gallery: %s is none of Settings.ini's languages" % language)
ini.set("Language", "CurrentLanguage", codes[0][len("LanguageCode"):])
with open(path, "w", encoding="utf-8") as f:
    ini.write(f, space_around_delimiters=False)
PY
  # Desktop pop-ups for pushed alarms, as a person turns them on in the settings.
  sed -i 's/^MessagePrompt=0$/MessagePrompt=1/' "$DATA/SystemConfig.ini"
  echo "gallery: $lang"
  VESKPRO_DATA_DIR="$DATA" "$BIN/VeskProDriver" --drive="$SCRIPT" --account="$DEMO_ACCOUNT" \
      --password-file="$RUN_DIR/demo-password" --shots="$SHOTS" --step-timeout-ms=120000 \
      >"$SHOTS/driver.txt" 2>"$SHOTS/driver-err.txt" &
  driver=$!
  # The alarm is pushed while the program waits for its pop-up.
  until grep -q "driver: alarm-wait-popup waiting" "$SHOTS/driver.txt" 2>/dev/null; do
    kill -0 "$driver" 2>/dev/null || break
    sleep 0.2
  done
  # devcloud takes it once the program's push subscription is known.
  while kill -0 "$driver" 2>/dev/null; do
    control /_control/alarm/push "{\"channel\": \"c-0001\", \"account\": \"$DEMO_ACCOUNT\"}" 2>"$RUN_DIR/push.log" && break
    sleep 1
  done
  if ! wait "$driver"; then
    status=1
    tail -n 5 "$SHOTS/driver.txt" "$SHOTS/driver-err.txt" >&2
    echo "gallery: $lang did not get through" >&2
  fi
  echo "gallery: $(ls "$SHOTS"/*.png 2>/dev/null | wc -l) pictures in $SHOTS"
done
exit $status
