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

RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/veskpro-gallery.XXXXXX")
chmod 700 "$RUN_DIR"
PIDS=()
VESK_WHO=gallery
source "$ROOT/scripts/local-services.sh"
cleanup() {
  vesk_stop_services
  vesk_copy_logs "$OUT" || true
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The push broker (for the alarm pop-up) and devcloud with the demo data and its media server,
# as run.sh starts them, each on a free port of the loopback it takes itself, told back
# (scripts/local-services.sh); an update is on offer, so that the main window shows its update
# dialog.
vesk_start_broker 0
vesk_start_devcloud 0 0 "$BROKER_PORT"
HTTP_PORT=$DEVCLOUD_HTTP_PORT
HTTPS_PORT=$DEVCLOUD_HTTPS_PORT
vesk_control /_control/update '{"version": "99.0.0", "detail": "A newer version for the gallery"}'

DEMO=$(vesk_demo_account "$RUN_DIR/demo-password")
DEMO_ACCOUNT=${DEMO% *}
ALARM_CHANNEL=${DEMO#* }

# A private X server without a window manager or compositor.
vesk_start_xvfb "${GALLERY_SCREEN:-1280x720}"
export VESK_REST_CA_FILE="$BUILD/devcloud/certs/ca.pem"
export VESK_PUSH_CA_FILE="$VESK_REST_CA_FILE"
export VESK_DRIVER_CONTROL_URL="$CONTROL_URL"
export VESK_DRIVER_CONTROL_TOKEN_FILE="$RUN_DIR/control-token"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# A runtime folder of its own: the program's single-instance socket lives there, so that a
# program running on the desktop (or another gallery) does not turn this one away.
export XDG_RUNTIME_DIR="$RUN_DIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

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
  split:4 edge-ptz screen-shot:ptz-pad-edge click:btnPtz
  device-password-prompt shot-window:RtspPasswordVerifyDlg/device-password close-window:RtspPasswordVerifyDlg
  unlock-prompt:Aisle\ 1 shot-window:UnlockVideoDlg/unlock close-window:UnlockVideoDlg
  split-all:16 shot:live-16-split window-menu-open shot-window:popup/window-menu close-window:popup
  full-screen screen-shot:full-screen leave-full-screen
  playback playback-channel:Lobby\ entrance playback-tiles shot:playback
  click:PlaybackDateEditWidget shot-window:SingleCalendarWidget/calendar close-window:SingleCalendarWidget
  playback-play shot-window:SinglePlayerDlg/playback-player close-window:SinglePlayerDlg
  playback-download download-notice shot-window:MessageNotification/download-notification notice-dismiss
  alarm-wait-popup shot-window:MessageNotification/alarm-popup popup-shot:alarm-popup-card alarm-page shot:alarms
  alarm-play shot-window:SinglePlayerDlg/alarm-player close-window:SinglePlayerDlg
  click:btnMonitorConfig shot:monitor-settings
  device-config device-config-shown shot:device-config
  quit
)
SCRIPT=${GALLERY_STEPS:-$(IFS=,; echo "${STEPS[*]}")}

status=0
for lang in ${GALLERY_LANGUAGES:-en zh_CN}; do
  DATA="$RUN_DIR/data-$lang"
  SHOTS="$OUT/$lang"
  mkdir -p "$DATA" "$SHOTS"
  chmod 700 "$DATA"
  rm -f "$SHOTS"/*.png "$SHOTS/driver.txt" "$SHOTS/driver-err.txt"
  cp "$BIN/Settings.ini" "$BIN/SystemConfig.ini" "$DATA/"
  vesk_point_settings "$DATA/Settings.ini" "$HTTPS_PORT" "$HTTP_PORT" "$lang"
  # Desktop pop-ups for pushed alarms, as a person turns them on in the settings.
  vesk_set_ini "$DATA/SystemConfig.ini" NormalConfig MessagePrompt 1 always
  echo "gallery: $lang"
  # The output folder may be a shared one: its files are made new (noclobber: never through a
  # link or a file another put there since), the pictures by the driver itself.
  (set -C; exec env VESKPRO_DATA_DIR="$DATA" "$BIN/VeskProDriver" --drive="$SCRIPT" --account="$DEMO_ACCOUNT" \
      --password-file="$RUN_DIR/demo-password" --shots="$SHOTS" --step-timeout-ms=120000 \
      >"$SHOTS/driver.txt" 2>"$SHOTS/driver-err.txt") &
  driver=$!
  # The alarm is pushed while the program waits for its pop-up.
  vesk_push_alarms_while "$driver" "$SHOTS/driver.txt" "$DEMO_ACCOUNT" "$ALARM_CHANNEL"
  if ! wait "$driver"; then
    status=1
    tail -n 5 "$SHOTS/driver.txt" "$SHOTS/driver-err.txt" >&2
    echo "gallery: $lang did not get through" >&2
  fi
  echo "gallery: $(ls "$SHOTS"/*.png 2>/dev/null | wc -l) pictures in $SHOTS"
done
exit $status
