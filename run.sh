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
# is the program's own (the driver's without a display); 130 after Ctrl-C, 143 after SIGTERM.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
VESK_WHO=run
source "$ROOT/scripts/local-services.sh"
# The demo speaks English unless VESK_LANGUAGE names another of Settings.ini's languages (zh_CN);
# another word is refused before anything is set up, built or started.
LANGUAGE=${VESK_LANGUAGE:-en}
vesk_language_number "$ROOT/resources/ini/Settings.ini" "$LANGUAGE" >/dev/null || exit 1
# The program's data folder. The person's own settings files there (or the files their links
# lead to) must be files run.sh can read and write: a folder, a link that leads nowhere or a file
# that cannot be read is refused now, with one line, before anything is changed.
DATA_DIR="$ROOT/build/run-data"
vesk_ini check "$DATA_DIR/Settings.ini" "$DATA_DIR/SystemConfig.ini" || exit 1
# The ports of the local cloud's REST API and of the push broker: VESK_HTTP_PORT (default 18080),
# VESK_HTTPS_PORT (default 18443) and VESK_BROKER_PORT (default 0); 0 stands for any free port,
# which the service takes itself. Anything else is refused now, with one line.
HTTP_PORT=${VESK_HTTP_PORT:-18080}
HTTPS_PORT=${VESK_HTTPS_PORT:-18443}
BROKER_PORT=${VESK_BROKER_PORT:-0}
vesk_port_setting VESK_HTTP_PORT "$HTTP_PORT" && vesk_port_setting VESK_HTTPS_PORT "$HTTPS_PORT" &&
  vesk_port_setting VESK_BROKER_PORT "$BROKER_PORT" || exit 1
HTTP_PORT=$((10#$HTTP_PORT)) HTTPS_PORT=$((10#$HTTPS_PORT)) BROKER_PORT=$((10#$BROKER_PORT))
LOGS="$ROOT/build/run-logs"
mkdir -p "$LOGS"

# From here on Ctrl-C ends the run with 130 and SIGTERM with 143 at any moment, with what runs:
# the step under way, then the services, the last started first (scripts/local-services.sh).
RUN_DIR=""
PIDS=()
LAUNCHER=""
cleanup() {
  trap '' INT TERM  # ending everything is not cut short by a second Ctrl-C
  vesk_end_step
  [ -z "$LAUNCHER" ] || vesk_end "$LAUNCHER"
  vesk_stop_services
  [ -z "$RUN_DIR" ] || rm -rf "$RUN_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "run: 1/4 set-up: the system packages VeskPro needs"
vesk_step ./scripts/setup.sh

# The build's whole output goes to its log; a terminal sees one line that counts the steps.
# VESK_RUN_BUILD_TYPE (default RelWithDebInfo) and JOBS (default: every core) shape it.
# CMake configures the tree when it is new, of another build type, or configured here before the
# last change of the system's packages; else ninja alone decides what to build (it configures
# again by itself when a CMakeLists.txt changed).
echo "run: 2/4 build: build/release (its whole output: $LOGS/build.log)"
build() {
  local type=${VESK_RUN_BUILD_TYPE:-RelWithDebInfo} configured=build/release/run-configured.stamp
  if [ ! -f build/release/build.ninja ] || [ ! -f "$configured" ] || [ /var/lib/dpkg/status -nt "$configured" ] ||
     ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" build/release/CMakeCache.txt; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF ||
      return
    touch "$configured"
  fi
  cmake --build build/release -j "${JOBS:-$(nproc)}"
}
progress() {  # one line on a terminal, counting the build's steps; nothing elsewhere
  local line
  while IFS= read -r line; do
    if [ -t 1 ] && [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      printf '\rrun:    step %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    fi
  done
  [ ! -t 1 ] || printf '\r\033[K'
}
build_with_progress() {
  build 2>&1 | tee "$LOGS/build.log" | progress
}
if ! vesk_step build_with_progress; then
  tail -n 20 "$LOGS/build.log" >&2
  echo "run: the build failed; its whole output is in $LOGS/build.log" >&2
  exit 1
fi
BIN="$ROOT/build/release/bin"

RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/veskpro-run.XXXXXX")
chmod 700 "$RUN_DIR"

# The push broker, devcloud with the demo data and its media server (its "pns" entry names
# the broker), and the push app of this run (scripts/local-services.sh). The broker takes a
# free port itself unless VESK_BROKER_PORT names one (devcloud tells the program where it is);
# devcloud listens on HTTP_PORT and HTTPS_PORT (0: ports it takes itself, read back). A port
# another program holds is an error, never shared; its line names the variable to set.
echo "run: 3/4 services: the push broker, devcloud (the local cloud) with the demo data"
vesk_start_broker "$BROKER_PORT" VESK_BROKER_PORT
vesk_start_devcloud "$HTTP_PORT" "$HTTPS_PORT" "$BROKER_PORT" VESK_HTTP_PORT VESK_HTTPS_PORT
HTTP_PORT=$DEVCLOUD_HTTP_PORT
HTTPS_PORT=$DEVCLOUD_HTTPS_PORT
echo "run:    the push broker on 127.0.0.1:$BROKER_PORT"
# What devcloud says a user needs (its addresses, the demo devices' password); run.sh stops it.
sed -n '2,$p' "$RUN_DIR/devcloud.out" | grep -v "Ctrl+C" || true

# The program's data folder: its settings name the local cloud ([Domain]); the test CA of
# devcloud's certificate is trusted for REST and push. A settings file it lacks is the shipped
# one (0600); one the person has (or links to) is theirs, changed only in the keys set here.
mkdir -p "$DATA_DIR"
chmod 700 "$DATA_DIR"
FIRST_RUN=0
[ -f "$DATA_DIR/SystemConfig.ini" ] || FIRST_RUN=1
for ini in Settings.ini SystemConfig.ini; do
  [ ! -f "$BIN/$ini" ] || vesk_ini copy "$DATA_DIR/$ini" "$BIN/$ini"
done
# A new data folder: pushed alarms pop up (the program's setting "new message prompt").
if [ "$FIRST_RUN" -eq 1 ]; then
  vesk_set_ini "$DATA_DIR/SystemConfig.ini" NormalConfig MessagePrompt 1 always
fi
vesk_point_settings "$DATA_DIR/Settings.ini" "$HTTPS_PORT" "$HTTP_PORT" "$LANGUAGE"
export VESKPRO_DATA_DIR="$DATA_DIR"
export VESK_REST_CA_FILE="$ROOT/build/release/devcloud/certs/ca.pem"
export VESK_PUSH_CA_FILE="$VESK_REST_CA_FILE"

# The demo account of devcloud's fixture (a public demo value); its password goes to the
# driver in a private file. Also the channel a pushed alarm names.
DEMO=$(vesk_demo_account "$RUN_DIR/demo-password")
DEMO_ACCOUNT=${DEMO% *}
ALARM_CHANNEL=${DEMO#* }

# Runs the program (or the driver) under the launcher, which stays while any instance lives,
# the one started again after a sign-out included, passes Ctrl-C on to them and, once the last
# has ended, ends what they left running (a D-Bus session bus they started, say). Its status
# is the program's, 130 or 143 once it has passed Ctrl-C or SIGTERM on (the program ends in
# order on them, with 0), so that a Ctrl-C that reached the program ends run.sh with 130 even
# where this shell's trap did not run; $1 names what ran, $2 is the file for its output and log (their errors in
# $2.err). While it runs, a helper in the background pushes an alarm of ALARM_CHANNEL each time
# the driver waits for one (its output in $RUN_DIR/driver.out), as soon as devcloud knows the
# program's push subscription, and shows the driver's lines as they come.
# Meanwhile this shell waits in the wait builtin only, so that Ctrl-C and SIGTERM run its traps
# at once, which pass them on to the launcher (a subshell must never run them). The launcher
# starts with SIGINT ignored, as every background command does, until it has its signals: one
# passed on before is lost, so it is passed on again until the launcher has made its ready file
# (should the earlier one have reached it after all, it is as if Ctrl-C had been typed twice).
# Once a trap has run, this bash may have lost track of a child that ended meanwhile (a later
# wait for it then waits for the services, which never end by themselves): from then on, and
# for the helper in any case, it only looks whether they are still there.
INTERRUPTED=0
INTERRUPTED_BY=""
TELL_ABNORMAL_END=1  # run_program tells of an abnormal end itself (0: its caller does)
HANDED_ON=0
LAUNCHER_READY=""
vesk_hand_on() {  # passes the signal that came on to the launcher; handed on once it was ready
  local ready=0
  [ ! -f "$LAUNCHER_READY" ] || [ -L "$LAUNCHER_READY" ] || ready=1
  kill "-$INTERRUPTED_BY" "$LAUNCHER" 2>/dev/null || true
  HANDED_ON=$ready
}
vesk_interrupted() {  # STATUS SIGNAL: the trap of the main shell alone
  [ "$BASHPID" = "$$" ] || return 0
  INTERRUPTED=$1
  INTERRUPTED_BY=$2
  HANDED_ON=0
  [ -z "$LAUNCHER" ] || vesk_hand_on
}
run_program() {
  local what=$1 out=$2 status=0
  shift 2
  # The launcher makes its ready file in a folder of this launch's own, so that the name is
  # free; run.sh trusts only a regular file there (vesk_hand_on).
  LAUNCHER_READY="$(mktemp -d "$RUN_DIR/launcher.XXXXXX")/ready"
  : >"$RUN_DIR/launched"  # a crash report newer than this is this run's
  trap 'vesk_interrupted 130 INT' INT
  trap 'vesk_interrupted 143 TERM' TERM
  "$BIN/ProgramLauncher" --ready-file="$LAUNCHER_READY" "$@" >"$out" 2>"$out.err" &
  LAUNCHER=$!
  (trap - INT TERM EXIT
   vesk_push_alarms_while "$LAUNCHER" "$RUN_DIR/driver.out" "$DEMO_ACCOUNT" "$ALARM_CHANNEL" show) &
  PIDS+=($!)
  local pusher=$!
  # wait returns early (above 128) when a trapped signal came: look again while it runs, and
  # pass the signal on (one that came before the launcher's pid was known too) until the
  # launcher has it.
  while :; do
    status=0
    if [ "$INTERRUPTED" -eq 0 ]; then
      wait "$LAUNCHER" 2>/dev/null || status=$?
    else
      [ "$HANDED_ON" -eq 1 ] || vesk_hand_on
      sleep 0.05
    fi
    vesk_alive "$LAUNCHER" || break
  done
  LAUNCHER=""
  # The helper ends by itself once the launcher has gone, its last lines shown.
  while vesk_alive "$pusher"; do sleep 0.05; done
  trap 'exit 130' INT
  trap 'exit 143' TERM
  [ "$INTERRUPTED" -eq 0 ] || exit "$INTERRUPTED"
  if [ "$status" -ne 0 ] && [ "$TELL_ABNORMAL_END" -eq 1 ]; then
    echo "run: $what ended abnormally (status $status)$(program_traces "$out.err")" >&2
  fi
  return "$status"
}

# program_traces STDERR_FILE: where to look after the program ended abnormally, as the end of a
# line: the crash report it wrote in this run (in its data folder), its own log and what it
# wrote on standard error (STDERR_FILE).
program_traces() {
  local report
  report=$(find "$DATA_DIR" -maxdepth 1 -type f -name 'veskPro.dmp-*.dmp' -newer "$RUN_DIR/launched" \
                -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)
  [ -z "$report" ] || printf '; its crash report: %s' "$report"
  [ ! -f "$DATA_DIR/log/veskPro.log" ] || printf '; its log: %s' "$DATA_DIR/log/veskPro.log"
  printf '; what it wrote on standard error: %s' "$1"
}

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The sign-in window opens on the demo account unless another was used here before.
  vesk_set_ini "$DATA_DIR/SystemConfig.ini" LoginConfig CurrentAccount "$DEMO_ACCOUNT" unset-only
  echo "run: 4/4 VeskPro (its data: $DATA_DIR; its log: $DATA_DIR/log/veskPro.log; its standard error:" \
       "$LOGS/program.log.err)"
  echo "run: sign in as \"$DEMO_ACCOUNT\" with the password \"$(cat "$RUN_DIR/demo-password")\""
  echo "run: push an alarm: curl -X POST -H @$RUN_DIR/control-header" \
       "-d '{\"channel\":\"$ALARM_CHANNEL\",\"account\":\"$DEMO_ACCOUNT\"}'" \
       "http://127.0.0.1:$HTTP_PORT/_control/alarm/push"
  echo "run: closing VeskPro (or Ctrl-C here) stops everything"
  status=0
  run_program VeskPro "$LOGS/program.log" "$BIN/VeskPro" || status=$?
  exit "$status"
fi

# Headless: a private X server and the program on it, worked by VeskProDriver (the program's
# own start-up with its widgets driven by object name) along a newcomer's path: sign in, the
# monitor, the first channel playing, an alarm pushed through devcloud popping up, sign out;
# the program starts itself again and that instance signs in again, sees the next pushed alarm
# and quits. Screenshots of each window land in a folder it prints.
vesk_start_xvfb 1920x1080

SHOTS="$ROOT/build/run-shots/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$SHOTS"
echo "run: 4/4 VeskPro without a display: driven on a private X server as a newcomer goes"
echo "run:    (its data: $DATA_DIR; its log: $DATA_DIR/log/veskPro.log; its standard error: $RUN_DIR/driver.out.err," \
     "kept in $LOGS/program.log when it fails)"
STEPS="sign-in-window,shot:sign-in,sign-in,main-window,tiles,shot:main-window,monitor,play-first-channel"
STEPS="$STEPS,cell-shot:playing-cell,shot:monitor-playing,alarm-wait-popup,popup-shot:alarm-popup,sign-out"
AGAIN="sign-in-window,shot:sign-in-again,sign-in,main-window,shot:main-window-again,alarm-wait-popup"
AGAIN="$AGAIN,popup-shot:alarm-popup-again,quit"
status=0
TELL_ABNORMAL_END=0
run_program VeskProDriver "$RUN_DIR/driver.out" "$BIN/VeskProDriver" --drive="$STEPS" --after-restart="$AGAIN" \
    --account="$DEMO_ACCOUNT" --password-file="$RUN_DIR/demo-password" --shots="$SHOTS" || status=$?
# Ended by Ctrl-C or SIGTERM: nothing failed.
[ "$status" -ne 130 ] && [ "$status" -ne 143 ] || exit "$status"
if [ "$status" -ne 0 ] || [ "$(grep -c "^driver: ended$" "$RUN_DIR/driver.out")" -ne 2 ]; then
  cp "$RUN_DIR/driver.out.err" "$LOGS/program.log"
  echo "run: the program did not get through: $STEPS, then $AGAIN$(program_traces "$LOGS/program.log")" >&2
  exit $((status == 0 ? 1 : status))
fi
echo "run: screenshots in $SHOTS"
