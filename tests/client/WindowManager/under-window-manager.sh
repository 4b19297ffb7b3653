#!/usr/bin/env bash
# under-window-manager.sh PROGRAM [ARGUMENT...]: runs PROGRAM on a private X server (admitting
# only clients with its cookie, scripts/local-services.sh) managed by openbox, on the xcb
# platform, and ends both afterwards. The program itself waits until the window manager has
# taken the screen (it owns the screen's WM_S0 selection). Exits with the program's status.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vesk-wm-test.XXXXXX")
chmod 700 "$RUN_DIR"
PIDS=()
VESK_WHO=under-window-manager
source "$ROOT/scripts/local-services.sh"
cleanup() {
  vesk_stop_services
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

command -v openbox >/dev/null || { echo "$VESK_WHO: openbox is missing (scripts/setup.sh installs it)" >&2; exit 1; }
vesk_start_xvfb 1920x1080
# No session manager, no autostart, a configuration of its own: the defaults of the package.
XDG_CONFIG_HOME="$RUN_DIR/config" openbox --sm-disable >"$RUN_DIR/openbox.log" 2>&1 &
PIDS+=($!)
status=0
"$@" || status=$?
[ $status -eq 0 ] || cat "$RUN_DIR/openbox.log" >&2
exit $status
