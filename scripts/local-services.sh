# Sourced by run.sh and tools/gallery.sh: the local services VeskPro runs against on this
# machine, started the one way both need them. The MQTT push broker with the configuration of
# make-broker-config.py (password login only; the cloud service gives each signed-in client
# a user that reads only its own topic), devcloud with the demo data, its media server and a
# push app of this run, a private X server, and the program's settings pointed at them.
#
# The caller sets, before it calls any of these:
#   ROOT      the checkout
#   BIN       the folder with devcloud (and the program)
#   RUN_DIR   a private folder (0700) for this run's files
#   PIDS=()   the processes started here are added to it; vesk_stop_services ends them
#   VESK_WHO  the word that starts every message ("run", "gallery")
# and its traps for INT and TERM end it (vesk_step relies on that).
#
# Ctrl-C on the terminal goes to every process of its foreground job, and a shell runs its trap
# for it only once its foreground command has ended, if at all when that command caught it and
# ended by itself. So the services run in sessions of their own, out of the terminal's reach,
# and end only when the caller ends them (vesk_stop_services); each other step that takes a
# while runs through vesk_step, where the caller's trap runs at once and vesk_end_step ends it.
#
# Python serves only where the shell has nothing as good (a port the kernel picks, JSON, the
# settings files, the broker's password hash), and it is the system's: a python3 found earlier on
# the PATH may be a version manager's shim that takes seconds to start.
VESK_PYTHON=/usr/bin/python3

# vesk_step COMMAND [ARG...]: runs COMMAND (a program or a function) with the caller's standard
# input, waiting for it in the wait builtin, and returns its status. Started in the background
# of a shell without job control, it ignores Ctrl-C (a program that sets its own handler
# still gets it), while the caller's trap for it runs at once; VESK_STEP names it meanwhile.
VESK_STEP=""
vesk_step() {
  "$@" <&0 &
  VESK_STEP=$!
  local status=0
  wait "$VESK_STEP" || status=$?
  VESK_STEP=""
  return "$status"
}

# vesk_end_step: ends the step vesk_step runs, if any, and what it started (for the caller's
# trap).
vesk_end_step() {
  [ -z "$VESK_STEP" ] || vesk_end "$VESK_STEP"
  VESK_STEP=""
}

# vesk_alive PID: whether PID runs (a zombie waiting for its parent does not).
vesk_alive() {
  local stat
  kill -0 "$1" 2>/dev/null && read -r stat <"/proc/$1/stat" 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# vesk_tree PID: PID and every process it started (the processes of its group, when it leads
# one, and its descendants), zombies left out, one a line.
vesk_tree() {
  ps -e -o pid=,ppid=,pgid=,stat= 2>/dev/null | awk -v root="$1" '
    $4 !~ /^Z/ { parent[$1] = $2; group[$1] = $3 }
    END {
      for (pid in parent) {
        at = pid
        for (depth = 0; depth < 64 && at != root && (at in parent); depth++) at = parent[at]
        if (at == root || group[pid] == root) print pid
      }
    }'
}

# vesk_end PID: ends PID and what it started (vesk_tree) with SIGTERM, and with SIGKILL what
# of them is still there after VESK_END_SECONDS; returns once they are gone. A process that
# appears meanwhile gets its SIGTERM when it is first seen.
VESK_END_SECONDS=10
vesk_end() {
  local tick pid signalled=" " left
  for ((tick = 0; tick < VESK_END_SECONDS * 10 + 20; tick++)); do
    left=$(vesk_tree "$1")
    [ -n "$left" ] || return 0
    for pid in $left; do
      if [ "$tick" -ge $((VESK_END_SECONDS * 10)) ]; then
        kill -KILL "$pid" 2>/dev/null || true
      elif [[ "$signalled" != *" $pid "* ]]; then
        kill -TERM "$pid" 2>/dev/null || true
        signalled="$signalled$pid "
      fi
    done
    sleep 0.1
  done
}

# A free TCP port on the loopback.
vesk_free_port() {
  vesk_step "$VESK_PYTHON" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# vesk_port_taken PORT: whether something already listens on 127.0.0.1:PORT.
vesk_port_taken() {
  (: <>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# vesk_listening_inodes PORT: the inodes of the sockets listening on TCP 127.0.0.1:PORT (or on
# every address), one per line.
vesk_listening_inodes() {
  awk -v port="$(printf '%04X' "$1")" 'FNR > 1 && $4 == "0A" && $2 ~ (":" port "$") { print $10 }' \
      /proc/net/tcp /proc/net/tcp6 2>/dev/null  # 0A: listening
}

# vesk_listener_pids PORT [PID]: the processes listening on TCP 127.0.0.1:PORT, one per line
# (read from /proc, so only those this user may look at); with PID only that one, if it does.
vesk_listener_pids() {
  local inode links=()
  while IFS= read -r inode; do
    links+=(-o -lname "socket:\[$inode\]")
  done < <(vesk_listening_inodes "$1")
  [ ${#links[@]} -gt 0 ] || return 0
  # Unquoted: the pattern of every process's folder, or PID's.
  { find /proc/${2:-[0-9]*}/fd -mindepth 1 -maxdepth 1 \( "${links[@]:1}" \) 2>/dev/null || true; } |
    cut -d/ -f3 | sort -u
}

# vesk_random_hex BYTES: BYTES random bytes as lowercase hex.
vesk_random_hex() {
  od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'
}

# vesk_start_broker PORT: the push broker on 127.0.0.1:PORT, its configuration in
# $RUN_DIR/broker (devcloud's publisher password in $RUN_DIR/broker/publisher-password), its
# output in $RUN_DIR/broker.log. The build's broker plugin ($BIN/vesk-broker-guard.so) keeps its
# users: devcloud's publisher and the push clients it signs in, each connecting only with a
# client id of its own. Its connections are bounded below its file limit, which is raised up
# to VESK_BROKER_FILES within the hard limit (make-broker-config.py). Returns once that broker
# listens there; fails, saying why, when the port is taken or the broker does not start, so that
# nothing sends the publisher's password to a port another program holds.
VESK_BROKER_FILES=4096
vesk_under_file_limit() {  # FILES COMMAND [ARG...]: COMMAND in this process, at most FILES open files
  ulimit -S -n "$1" && shift && exec "$@"
}
vesk_start_broker() {
  local port=$1 files
  files=$(ulimit -S -n)
  if [ "$files" != unlimited ] && [ "$files" -lt "$VESK_BROKER_FILES" ]; then
    files=$(ulimit -H -n)
    [ "$files" != unlimited ] && [ "$files" -lt "$VESK_BROKER_FILES" ] || files=$VESK_BROKER_FILES
  fi
  if vesk_port_taken "$port"; then
    echo "$VESK_WHO: port $port is taken by another program; the push broker needs a free one" >&2
    return 1
  fi
  if [ ! -f "$BIN/vesk-broker-guard.so" ]; then
    echo "$VESK_WHO: no $BIN/vesk-broker-guard.so (the broker's plugin; build devcloud with mosquitto-dev)" >&2
    return 1
  fi
  # The configuration is made under the file limit the broker runs with.
  vesk_step vesk_under_file_limit "$files" "$VESK_PYTHON" "$ROOT/scripts/make-broker-config.py" "$RUN_DIR/broker" \
      --port "$port" --publisher devcloud --plugin "$BIN/vesk-broker-guard.so" || return 1
  vesk_under_file_limit "$files" setsid mosquitto -c "$RUN_DIR/broker/mosquitto.conf" >"$RUN_DIR/broker.log" 2>&1 &
  local pid=$!
  PIDS+=("$pid")
  local _
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$RUN_DIR/broker.log" >&2
      echo "$VESK_WHO: the push broker did not start on port $port" >&2
      return 1
    fi
    if [ -n "$(vesk_listener_pids "$port" "$pid")" ]; then
      return 0
    fi
    sleep 0.1
  done
  echo "$VESK_WHO: the push broker does not listen on port $port" >&2
  return 1
}

# vesk_start_devcloud HTTP_PORT HTTPS_PORT BROKER_PORT: devcloud with the demo data and its
# media server on free ports (devcloud tells the program where); its "pns" entry names the
# broker of vesk_start_broker, and three wrong
# passwords in a row make a sign-in ask for an image code. The push app of this run goes to
# devcloud in a private file ($RUN_DIR/push-app) and to the program through its settings
# (VESK_PUSH_APP_ID / VESK_PUSH_APP_SECRET, exported), so that devcloud gives the signed-in
# program its push user. Returns once devcloud is ready, with CONTROL_URL the address of its
# control API and that API's token in two private files: $RUN_DIR/control-token (the token on
# one line) and $RUN_DIR/control-header (the header curl sends, "-H @FILE"), so that the token
# never stands on a command line, where every user of the machine may read it. Its output is in
# $RUN_DIR/devcloud.out and devcloud.err. Ends the caller when devcloud does not start.
vesk_start_devcloud() {
  local http_port=$1 https_port=$2 broker_port=$3
  (umask 077 && printf '{%s}\n%s\n' "$(tr a-f A-F </proc/sys/kernel/random/uuid)" "$(vesk_random_hex 16)" \
      >"$RUN_DIR/push-app")
  VESK_PUSH_APP_ID=$(sed -n 1p "$RUN_DIR/push-app")
  VESK_PUSH_APP_SECRET=$(sed -n 2p "$RUN_DIR/push-app")
  export VESK_PUSH_APP_ID VESK_PUSH_APP_SECRET

  setsid "$BIN/devcloud" --demo --media --rtsp-port 0 --media-http-port 0 \
      --http-port "$http_port" --https-port "$https_port" --image-code-after 3 \
      --push-broker "127.0.0.1:$broker_port" --push-user devcloud \
      --push-password-file "$RUN_DIR/broker/publisher-password" --push-app-file "$RUN_DIR/push-app" \
      >"$RUN_DIR/devcloud.out" 2>"$RUN_DIR/devcloud.err" &
  PIDS+=($!)
  local _
  for _ in $(seq 1 300); do
    grep -q "devcloud ready" "$RUN_DIR/devcloud.out" 2>/dev/null && break
    kill -0 "${PIDS[-1]}" 2>/dev/null || { cat "$RUN_DIR/devcloud.err" >&2; echo "$VESK_WHO: devcloud did not start" >&2; exit 1; }
    sleep 0.1
  done
  grep -q "devcloud ready" "$RUN_DIR/devcloud.out" || { echo "$VESK_WHO: devcloud is not ready" >&2; exit 1; }
  (
    umask 077
    sed -n '1s/.*control-token=\([0-9a-f]*\).*/\1/p' "$RUN_DIR/devcloud.out" >"$RUN_DIR/control-token"
    printf 'X-Control-Token: %s\n' "$(cat "$RUN_DIR/control-token")" >"$RUN_DIR/control-header"
  )
  [ -s "$RUN_DIR/control-token" ] || { echo "$VESK_WHO: devcloud named no control token" >&2; exit 1; }
  CONTROL_URL="http://127.0.0.1:$http_port"
}

# vesk_control PATH JSON: posts JSON to devcloud's control API; fails, saying why on stderr,
# unless devcloud answers 200.
vesk_control() {
  local answer
  answer=$(curl -sS -o "$RUN_DIR/answer" -w '%{http_code}' -X POST -H @"$RUN_DIR/control-header" \
                -H 'Content-Type: application/json' -d "$2" "$CONTROL_URL$1") || return 1
  [ "$answer" = 200 ] || { echo "$VESK_WHO: $1 answered $answer: $(cat "$RUN_DIR/answer")" >&2; return 1; }
}

# vesk_demo_account PASSWORD_FILE: prints "ACCOUNT CHANNEL": the demo account of devcloud's
# fixture (a public demo value), its password written to PASSWORD_FILE (0600) for the driver,
# and the channel a pushed alarm names: the account's first online channel with the alarm right.
vesk_demo_account() {
  vesk_step "$VESK_PYTHON" - "$ROOT/devcloud/fixtures/demo.json" "$1" <<'PY'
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
}

# vesk_set_ini PATH SECTION KEY VALUE always|unset-only: sets KEY in SECTION of an INI file of
# the program's own form to VALUE; with "unset-only" only where the key is missing or empty (a
# person's own choice stands).
vesk_set_ini() {
  vesk_step "$VESK_PYTHON" - "$@" <<'PY'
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
if changed:  # written whole or not at all, also when the run is ended meanwhile
    fd = os.open(path + ".new", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".new", path)
PY
}

# vesk_language_number SETTINGS_INI LANGUAGE: prints N where the [Language] section of the
# program's Settings.ini names LANGUAGE as its LanguageCodeN; fails, naming the languages it
# has, when it names no such language.
vesk_language_number() {
  local code number known=()
  while read -r code number; do
    if [ "$code" = "$2" ]; then
      echo "$number"
      return 0
    fi
    known+=("$code")
  done < <(awk '
    /^[ \t]*\[/ { inside = $0 ~ /^[ \t]*\[Language\][ \t\r]*$/; next }
    inside && /^[ \t]*LanguageCode[0-9]+[ \t]*=/ {
      key = substr($0, 1, index($0, "=") - 1); value = substr($0, index($0, "=") + 1)
      gsub(/[ \t]/, "", key); gsub(/^[ \t]+|[ \t\r]+$/, "", value)
      print value, substr(key, length("LanguageCode") + 1)
    }' "$1" 2>/dev/null)
  echo "$VESK_WHO: the language $2 is none of Settings.ini's languages; choose one of:" \
       "$(printf '%s\n' "${known[@]}" | paste -sd, - | sed 's/,/, /g')" >&2
  return 1
}

# vesk_point_settings SETTINGS_INI HTTPS_PORT HTTP_PORT LANGUAGE: the program's Settings.ini
# names the local cloud ([Domain]) and speaks LANGUAGE, one of its languages (en, zh_CN).
# Ends the caller when LANGUAGE is none of them.
vesk_point_settings() {
  local number
  number=$(vesk_language_number "$1" "$4") || exit 1
  vesk_step "$VESK_PYTHON" - "$1" "$2" "$3" "$number" <<'PY'
import configparser, os, sys
path, https_port, http_port, language_number = sys.argv[1:5]
ini = configparser.RawConfigParser(interpolation=None)
ini.optionxform = str  # keys keep their case
ini.read(path, encoding="utf-8")
if not ini.has_section("Domain"):
    ini.add_section("Domain")
for key, value in (("ServerAddress", "127.0.0.1"), ("ServerPort", https_port), ("Https", "1"),
                   ("ApiPrefix", "http://"), ("ApiName", "127.0.0.1:" + http_port)):
    ini.set("Domain", key, value)
ini.set("Language", "CurrentLanguage", language_number)
# Written whole or not at all, also when the run is ended meanwhile.
fd = os.open(path + ".new", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
with os.fdopen(fd, "w", encoding="utf-8") as f:
    ini.write(f, space_around_delimiters=False)
os.replace(path + ".new", path)
PY
  chmod 600 "$1"
}

vesk_private() {  # COMMAND [ARG...]: COMMAND in this process, its new files for this user alone
  umask 077 && exec "$@"
}

# vesk_start_xvfb SCREEN: a private X server (SCREEN as 1920x1080, no window manager or
# compositor) for the program, which admits only clients that show its cookie: the cookie is
# made here and kept in $RUN_DIR/xauthority (0600), which XAUTHORITY names. Exports DISPLAY,
# XAUTHORITY and QT_QPA_PLATFORM=xcb. Ends the caller when it does not start.
vesk_start_xvfb() {
  local cookie
  cookie=$(vesk_random_hex 16)
  # The server reads every cookie of its authority file; the entry for the display number it
  # picks is added for the clients once that number is known. xauth reads its commands from
  # standard input, so the cookie stands on no command line.
  (umask 077 && : >"$RUN_DIR/xserver-auth" && : >"$RUN_DIR/xauthority")
  vesk_step vesk_private xauth -q -f "$RUN_DIR/xserver-auth" source - <<<"add :0 MIT-MAGIC-COOKIE-1 $cookie"
  setsid Xvfb -displayfd 5 -auth "$RUN_DIR/xserver-auth" -screen 0 "$1x24" -nolisten tcp \
      5>"$RUN_DIR/xvfb.display" >"$RUN_DIR/xvfb.log" 2>&1 &
  PIDS+=($!)
  local _
  for _ in $(seq 1 100); do
    [ -s "$RUN_DIR/xvfb.display" ] && break
    sleep 0.1
  done
  local number
  number=$(head -n1 "$RUN_DIR/xvfb.display" 2>/dev/null || true)
  [ -n "$number" ] || { cat "$RUN_DIR/xvfb.log" >&2; echo "$VESK_WHO: Xvfb did not start" >&2; exit 1; }
  vesk_step xauth -q -f "$RUN_DIR/xauthority" source - <<<"add :$number MIT-MAGIC-COOKIE-1 $cookie"
  export DISPLAY=":$number"
  export XAUTHORITY="$RUN_DIR/xauthority"
  export QT_QPA_PLATFORM=xcb
}

# vesk_push_alarms_while PID DRIVER_OUT ACCOUNT CHANNEL [show]: while PID lives, pushes an alarm
# of CHANNEL to ACCOUNT through devcloud's control API each time the driver (its output in
# DRIVER_OUT) waits for one, as soon as devcloud knows the program's push subscription. With
# "show" it also prints the driver's lines as they come, so that each push follows the line it
# answers.
vesk_push_alarms_while() {
  local pid=$1 out=$2 account=$3 channel=$4 show=${5:-} pushed=0 waiting
  VESK_DRIVER_SHOWN=0
  while kill -0 "$pid" 2>/dev/null; do
    [ "$show" != show ] || vesk_show_driver_lines "$out"
    waiting=$(grep -c "^driver: alarm-wait-popup waiting" "$out" 2>/dev/null || true)
    if [ "${waiting:-0}" -gt "$pushed" ] &&
       vesk_control /_control/alarm/push "{\"channel\":\"$channel\",\"account\":\"$account\"}" 2>/dev/null; then
      pushed=$((pushed + 1))
      echo "$VESK_WHO: an alarm of channel $channel pushed through devcloud's control API"
    fi
    sleep 0.2
  done
  [ "$show" != show ] || vesk_show_driver_lines "$out"
}

# vesk_show_driver_lines DRIVER_OUT: prints the driver's lines ("driver: ...") of DRIVER_OUT that
# VESK_DRIVER_SHOWN does not count yet, and counts them.
vesk_show_driver_lines() {
  local lines count=0
  lines=$(grep "^driver: " "$1" 2>/dev/null || true)
  [ -z "$lines" ] || count=$(printf '%s\n' "$lines" | wc -l)
  if [ "$count" -gt "$VESK_DRIVER_SHOWN" ]; then
    printf '%s\n' "$lines" | tail -n "+$((VESK_DRIVER_SHOWN + 1))"
    VESK_DRIVER_SHOWN=$count
  fi
}

# vesk_copy_logs FOLDER: copies the services' output (their logs, devcloud's output and errors)
# into FOLDER, for a look afterwards, without devcloud's control token.
vesk_copy_logs() {
  local file
  for file in "$RUN_DIR"/*.log "$RUN_DIR"/devcloud.out "$RUN_DIR"/devcloud.err; do
    [ ! -f "$file" ] || sed 's/control-token=[^[:space:]]*/control-token=(left out)/g' "$file" >"$1/${file##*/}"
  done
}

# Ends every process started here, the last started first, each with what it started
# (vesk_end), and returns once they are gone.
vesk_stop_services() {
  local at
  for ((at = ${#PIDS[@]} - 1; at >= 0; at--)); do vesk_end "${PIDS[at]}"; done
}
