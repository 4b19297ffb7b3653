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
# Python serves only where the shell has nothing as good (a connection within a time limit, JSON, the
# settings files, the broker's password hash), and it is the system's: a python3 found earlier on
# the PATH may be a version manager's shim that takes seconds to start.
VESK_PYTHON=/usr/bin/python3
# Each Python step starts by handing Ctrl-C back to the system, where it is not ignored: it ends
# the step at once and quietly, as it ends any program (Python's own handler prints a traceback).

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

# vesk_port_candidate: a loopback port for a service that is given its port and cannot tell one
# the kernel chose (the push broker), picked at random outside the kernel's range for the ports of
# outgoing connections (/proc/sys/net/ipv4/ip_local_port_range): no connection any program opens
# takes it between this choice and the service's bind. Nothing is bound here: another service may
# hold it all the same, and the starter then tries another (vesk_start_broker).
vesk_port_candidate() {
  local low=32768 high=60999 first=10000 below above n
  read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  below=$((low - first)) above=$((65535 - high))
  [ "$below" -gt 0 ] || below=0
  [ "$above" -gt 0 ] || above=0
  n=$(od -An -tu4 -N4 /dev/urandom | tr -d ' \n')
  if [ $((below + above)) -eq 0 ]; then  # the kernel takes every port for its own: any of them
    echo $((1024 + n % 64512))
  elif [ $((n % (below + above))) -lt "$below" ]; then
    echo $((first + n % (below + above)))
  else
    echo $((high + 1 + n % (below + above) - below))
  fi
}

# vesk_port_setting NAME VALUE: fails, saying why in one line, unless VALUE is a port (0 to
# 65535; 0: any free one) for the variable NAME.
vesk_port_setting() {
  [[ "$2" =~ ^[0-9]{1,5}$ ]] && [ "$((10#$2))" -le 65535 ] && return 0
  echo "$VESK_WHO: $1=$2 is no port; set it to one from 1 to 65535, or to 0 for any free one" >&2
  return 1
}

# vesk_choose_another SETTING: what a line about a taken port adds when SETTING (a variable
# of the caller's, such as VESK_HTTP_PORT) chose it; nothing without one.
vesk_choose_another() {
  [ -z "$1" ] || printf '; choose another with %s=PORT (0: any free one)' "$1"
}

# vesk_port_taken PORT: whether something already listens on 127.0.0.1:PORT: a connection there
# is answered, or not refused within VESK_PORT_CHECK_SECONDS (a listener that never takes its
# connections holds the port all the same, and the kernel would try for minutes).
VESK_PORT_CHECK_SECONDS=5
vesk_port_taken() {
  vesk_step "$VESK_PYTHON" -c 'import signal
if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
    signal.signal(signal.SIGINT, signal.SIG_DFL)
import socket, sys
s = socket.socket()
s.settimeout(float(sys.argv[2]))
try:
    s.connect(("127.0.0.1", int(sys.argv[1])))
except socket.timeout:
    pass
except OSError:
    sys.exit(1)' "$1" "$VESK_PORT_CHECK_SECONDS"
}

# vesk_port_holders PORT: " (NAME, pid PID; ...)" for the processes that listen on
# 127.0.0.1:PORT, as far as this user may look at them; "" when none is seen.
vesk_port_holders() {
  local pid name list=""
  for pid in $(vesk_listener_pids "$1"); do
    name=$(tr -cd '[:graph:] ' <"/proc/$pid/comm" 2>/dev/null) || continue
    list="${list:+$list; }${name:-?}, pid $pid"
  done
  [ -z "$list" ] || printf ' (%s)' "$list"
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

# vesk_start_broker PORT [SETTING]: the push broker on 127.0.0.1:PORT, or with PORT 0 on a port
# it takes itself: it is started on a candidate (vesk_port_candidate) and, when another program
# took that one first (the broker ends saying the address is in use), on another, up to
# VESK_BROKER_PORT_TRIES of them. BROKER_PORT names the port it listens on. Its configuration is
# in $RUN_DIR/broker (devcloud's publisher password in $RUN_DIR/broker/publisher-password), its
# output in $RUN_DIR/broker.log. The build's broker plugin ($BIN/vesk-broker-guard.so) keeps its
# users: devcloud's publisher and the push clients it signs in, each connecting only with a
# client id of its own. Its connections are bounded below its file limit, which is raised up
# to VESK_BROKER_FILES within the hard limit (make-broker-config.py). Returns once that broker
# listens there; fails, saying why in one line, when the port it was given is taken (SETTING, the
# caller's variable that chose it, is named there as the way to choose another) or the broker
# does not start, so that nothing sends the publisher's password to a port another program holds.
VESK_BROKER_FILES=4096
VESK_BROKER_PORT_TRIES=20
VESK_BROKER_START_SECONDS=60
vesk_under_file_limit() {  # FILES COMMAND [ARG...]: COMMAND in this process, at most FILES open files
  ulimit -S -n "$1" && shift && exec "$@"
}
vesk_start_broker() {
  local port=$1 setting=${2:-} files try status
  files=$(ulimit -S -n)
  if [ "$files" != unlimited ] && [ "$files" -lt "$VESK_BROKER_FILES" ]; then
    files=$(ulimit -H -n)
    [ "$files" != unlimited ] && [ "$files" -lt "$VESK_BROKER_FILES" ] || files=$VESK_BROKER_FILES
  fi
  if [ "$port" != 0 ] && vesk_port_taken "$port"; then
    echo "$VESK_WHO: port $port is taken by another program$(vesk_port_holders "$port");" \
         "the push broker needs a free one$(vesk_choose_another "$setting")" >&2
    return 1
  fi
  if [ ! -f "$BIN/vesk-broker-guard.so" ]; then
    echo "$VESK_WHO: no $BIN/vesk-broker-guard.so (the broker's plugin; build devcloud with mosquitto-dev)" >&2
    return 1
  fi
  for ((try = 1; try <= VESK_BROKER_PORT_TRIES; try++)); do
    [ "$1" != 0 ] || port=$(vesk_port_candidate)
    status=0
    vesk_run_broker "$port" "$files" || status=$?
    if [ "$status" -eq 0 ]; then
      BROKER_PORT=$port
      return 0
    fi
    [ "$status" -eq 2 ] || return 1
    if [ "$1" != 0 ]; then  # taken between the look above and the broker's bind
      echo "$VESK_WHO: port $port is taken by another program$(vesk_port_holders "$port");" \
           "the push broker needs a free one$(vesk_choose_another "$setting")" >&2
      return 1
    fi
  done
  echo "$VESK_WHO: the push broker found no free port in $VESK_BROKER_PORT_TRIES tries; its last words:" \
       "$(tail -n 1 "$RUN_DIR/broker.log")" >&2
  return 1
}

# vesk_run_broker PORT FILES: one start of the push broker on PORT (vesk_start_broker): 0 once it
# listens there, 2 when it ended because another program holds the port (quietly), 1 when it
# did not start for another reason (its output shown).
vesk_run_broker() {
  local port=$1 files=$2
  # The configuration is made under the file limit the broker runs with.
  vesk_step vesk_under_file_limit "$files" "$VESK_PYTHON" "$ROOT/scripts/make-broker-config.py" "$RUN_DIR/broker" \
      --port "$port" --publisher devcloud --plugin "$BIN/vesk-broker-guard.so" || return 1
  vesk_under_file_limit "$files" setsid mosquitto -c "$RUN_DIR/broker/mosquitto.conf" >"$RUN_DIR/broker.log" 2>&1 &
  local pid=$!
  PIDS+=("$pid")
  local _
  for _ in $(seq 1 $((VESK_BROKER_START_SECONDS * 10))); do
    if ! vesk_alive "$pid"; then
      wait "$pid" 2>/dev/null || true
      unset 'PIDS[-1]'  # gone: its number may be another process's soon
      if grep -q "Address already in use" "$RUN_DIR/broker.log"; then
        return 2
      fi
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

# vesk_start_devcloud HTTP_PORT HTTPS_PORT BROKER_PORT [HTTP_SETTING HTTPS_SETTING]: devcloud
# with the demo data on HTTP_PORT and HTTPS_PORT (0: a port it takes itself) and its media server
# on ports it takes itself (devcloud tells the program where); DEVCLOUD_HTTP_PORT and
# DEVCLOUD_HTTPS_PORT name the ports it listens on, read from its ready line. Its "pns" entry
# names the broker of vesk_start_broker, and three wrong
# passwords in a row make a sign-in ask for an image code. The push app of this run goes to
# devcloud in a private file ($RUN_DIR/push-app) and to the program through its settings
# (VESK_PUSH_APP_ID / VESK_PUSH_APP_SECRET, exported), so that devcloud gives the signed-in
# program its push user. Returns once devcloud is ready, with CONTROL_URL the address of its
# control API and that API's token in two private files: $RUN_DIR/control-token (the token on
# one line) and $RUN_DIR/control-header (the header curl sends, "-H @FILE"), so that the token
# never stands on a command line, where every user of the machine may read it. Its output is in
# $RUN_DIR/devcloud.out and devcloud.err. Ends the caller when devcloud does not start: a port it
# was given that another program holds is told in one line, which names the caller's variable
# that chose it (HTTP_SETTING, HTTPS_SETTING) as the way to choose another.
VESK_DEVCLOUD_START_SECONDS=300
vesk_start_devcloud() {
  local http_port=$1 https_port=$2 broker_port=$3 http_setting=${4:-} https_setting=${5:-}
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
  local pid=$!
  PIDS+=("$pid")
  local _ taken setting
  # It makes its media clips on a first start, which takes a while on a slow machine.
  for _ in $(seq 1 $((VESK_DEVCLOUD_START_SECONDS * 10))); do
    grep -q "^devcloud ready" "$RUN_DIR/devcloud.out" 2>/dev/null && break
    if ! vesk_alive "$pid"; then
      taken=$(sed -n 's/.*: port \([0-9]*\) is taken by another program.*/\1/p' "$RUN_DIR/devcloud.err" | head -n 1)
      setting=""
      [ "$taken" != "$http_port" ] || setting=$http_setting
      [ "$taken" != "$https_port" ] || setting=$https_setting
      if [ -n "$taken" ] && [ -n "$setting" ]; then
        echo "$VESK_WHO: port $taken is taken by another program$(vesk_port_holders "$taken");" \
             "devcloud needs a free one$(vesk_choose_another "$setting")" >&2
      else
        cat "$RUN_DIR/devcloud.err" >&2
        echo "$VESK_WHO: devcloud did not start" >&2
      fi
      exit 1
    fi
    sleep 0.1
  done
  local ready
  ready=$(grep -m 1 "^devcloud ready" "$RUN_DIR/devcloud.out") ||
    { echo "$VESK_WHO: devcloud is not ready after $VESK_DEVCLOUD_START_SECONDS s" >&2; exit 1; }
  DEVCLOUD_HTTP_PORT=$(sed -n 's/.* http=\([0-9]*\).*/\1/p' <<<"$ready")
  DEVCLOUD_HTTPS_PORT=$(sed -n 's/.* https=\([0-9]*\).*/\1/p' <<<"$ready")
  [ -n "$DEVCLOUD_HTTP_PORT" ] && [ -n "$DEVCLOUD_HTTPS_PORT" ] ||
    { echo "$VESK_WHO: devcloud named no ports: $ready" >&2; exit 1; }
  (
    umask 077
    sed -n 's/.*control-token=\([0-9a-f]*\).*/\1/p' <<<"$ready" >"$RUN_DIR/control-token"
    printf 'X-Control-Token: %s\n' "$(cat "$RUN_DIR/control-token")" >"$RUN_DIR/control-header"
  )
  [ -s "$RUN_DIR/control-token" ] || { echo "$VESK_WHO: devcloud named no control token" >&2; exit 1; }
  CONTROL_URL="http://127.0.0.1:$DEVCLOUD_HTTP_PORT"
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
import signal
if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
    signal.signal(signal.SIGINT, signal.SIG_DFL)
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

# vesk_ini read FILE GROUP [SHIPPED_FILE]: prints GROUP's settings of one of the program's
# settings files (Settings.ini, SystemConfig.ini) as the program reads them, "KEY=VALUE" a line.
# vesk_ini write FILE always|unset-only GROUP/KEY=VALUE...: sets those keys in FILE (with
# "unset-only" only where the key has no value yet: a person's own choice stands).
# vesk_ini check FILE...: fails, saying why in one line, unless each FILE is a settings file
# these steps can read (or not there at all); nothing is changed.
# vesk_ini copy FILE SHIPPED_FILE: FILE holds the shipped file's bytes (0600) when nothing is
# at its name; what is there stays.
# The file is read as the program reads it: a UTF-8 byte-order mark at its top is skipped, lines
# end in LF or CRLF, a whole last line needs no line break, and every line that starts with '['
# is a group line. A file with a bad byte or a flawed line is damaged for the program, which
# keeps what is sound of it line by line: the settings under a flawed group line (a bad byte,
# no closing ']') belong to no group, up to the next sound group line, and the shipped file
# (SHIPPED_FILE) fills in the keys the person's file lacks. Such a file never stops the run: it
# is left to the program with only the keys set here changed. A key is set where it stands under
# a sound line of its group; one the group lacks goes below the group's last setting; a group
# with no sound line is added at the end. Every other byte stays as it stands (the byte-order
# mark, comments, line breaks, the flawed lines); the file is written whole or not at all, and
# only when something changed, through a new file made beside it and renamed in, never one that
# was there: in the data folder a stale one of run.sh's own is removed, and anything else at that
# name (beside a person's own file: anything at all) stops the step. It is 0600 afterwards.
# FILE may be a symbolic link to a person's own file: that file is read and written where it is,
# the link kept, its mode and owner as they were. A file with a second name (a hard link to it
# stands elsewhere; FILE's own or the one its link leads to) is a person's own too: it is written
# in place, into that very file, so that it stays one file under each of its names with its mode
# and owner (Ctrl-C waits until it is written whole); such a file of another user is refused.
# A person's own file that needs a change but may not be written (read-only), through a link or
# under a second name, is refused with one line, never replaced.
# A folder, a link that leads nowhere, a file that cannot be read, anything else that is no
# regular file, or a file larger than the program reads is refused with one line that says why,
# nothing changed.
vesk_ini() {
  vesk_step "$VESK_PYTHON" - "$VESK_WHO" "$@" <<'PY'
import signal
if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
    signal.signal(signal.SIGINT, signal.SIG_DFL)
import errno, os, re, stat, sys

BOM = b"\xef\xbb\xbf"
MAX_FILE_BYTES = 4 << 20  # the program's cap: a larger file is damaged
MAX_READ_BYTES = 64 << 20  # the most of a damaged file the program reads; a larger file is refused here


class Refused(Exception):
    pass


def shown(path):
    return os.fsdecode(path)


def locate(path):
    """The name under which path's file is read and written: path itself, or, when path is a
    symbolic link, the file it leads to (a person's own file linked into the data folder is
    written there, the link kept). Refuses, saying why, a link that leads nowhere and a name
    that is no regular file, before anything is read or changed."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return path, False
    target, link = path, stat.S_ISLNK(info.st_mode)
    what = shown(path)
    if link:
        target = os.path.realpath(path)
        what = "%s (a link to %s)" % (shown(path), shown(target))
        try:
            info = os.lstat(target)
        except FileNotFoundError:
            raise Refused("%s is a link to %s, which is not there; make it lead to your settings file or "
                          "remove it (the program starts from its shipped settings then)"
                          % (shown(path), shown(os.readlink(path))))
    if stat.S_ISDIR(info.st_mode):
        raise Refused("%s is no regular file but a folder; move it aside (the program starts from its shipped "
                      "settings then)" % what)
    if not stat.S_ISREG(info.st_mode):
        raise Refused("%s is no regular file; move it aside (the program starts from its shipped settings "
                      "then)" % what)
    if info.st_nlink > 1 and info.st_uid != os.geteuid():
        raise Refused("%s is another user's file with a second name; run.sh writes such a file only where it "
                      "stands, and only one of yours: move it aside or make it a file of your own" % what)
    return target, link


def load(path):
    """The file's bytes (b"" when there is none) and its status (None when there is none), read
    only when it is a regular file of at most MAX_READ_BYTES; a link there is not followed."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC)
    except FileNotFoundError:
        return b"", None
    except PermissionError as error:
        raise Refused("%s cannot be read (%s); give it back its read permission or move it aside"
                      % (shown(path), error.strerror))
    except OSError as error:
        if error.errno == errno.ELOOP:
            raise Refused("%s is no regular file (a link)" % shown(path))
        raise
    with os.fdopen(fd, "rb") as f:
        info = os.fstat(f.fileno())
        if not stat.S_ISREG(info.st_mode):
            raise Refused("%s is no regular file; move it aside (the program starts from its shipped "
                          "settings then)" % shown(path))
        data = f.read(MAX_READ_BYTES + 1)
    if len(data) > MAX_READ_BYTES:
        raise Refused("%s is larger than %d bytes; move it aside (the program starts from its shipped "
                      "settings then)" % (shown(path), MAX_READ_BYTES))
    return data, info


def split_lines(data):
    """The byte-order mark at the top (or b"") and the lines after it, each with its own line
    break; the last one may have none."""
    bom = BOM if data.startswith(BOM) else b""
    parts = data[len(bom):].split(b"\n")
    return bom, [p + b"\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])


def ending(line):
    """The line break a line ends in: CRLF, LF, a lone CR at the end of the file, or none."""
    for end in (b"\r\n", b"\n", b"\r"):
        if line.endswith(end):
            return end
    return b""


CONTROL = re.compile(rb"[\x00-\x08\x0a-\x1f]")


def has_control(body):
    """A control character other than a tab, or a carriage return before the end of the line."""
    return CONTROL.search(body[:-1] if body.endswith(b"\r") else body) is not None


def utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def sound(body):
    return b"\0" not in body and not has_control(body) and utf8(body)


def classify(line):
    """("group", name) for a sound group line, ("flawed", None) for any other line that starts
    with '[' (its settings belong to no group), ("setting", (key, value, sound)), or ("other", None)
    for blank lines, comments and the rest."""
    body = line[:-1] if line.endswith(b"\n") else line
    text = body.strip()
    if text.startswith(b"[") or text.startswith(BOM + b"["):
        if len(text) > 2 and text.startswith(b"[") and text.endswith(b"]") and sound(body):
            return "group", text[1:-1].strip()
        return "flawed", None
    if not text or text[:1] in (b";", b"#"):
        return "other", None
    equals = text.find(b"=")
    if equals > 0 and text[:equals].strip():
        return "setting", (text[:equals].strip(), text[equals + 1:].strip(), sound(body))
    return "other", None


def damage(data):
    """Why the program takes the file for damaged (and salvages it line by line); "" when sound."""
    text = data[len(BOM):] if data.startswith(BOM) else data
    if not text.strip():
        return "empty"
    if len(data) > MAX_FILE_BYTES:
        return "larger than %d bytes" % MAX_FILE_BYTES
    if b"\0" in text or not utf8(text):
        return "binary"
    for number, raw in enumerate(text.split(b"\n"), 1):
        if has_control(raw):
            return "line %d holds a control character" % number
        line = raw.strip()
        if not line or line[:1] in (b";", b"#") or (len(line) > 2 and line[:1] == b"[" and line[-1:] == b"]"):
            continue
        equals = line.find(b"=")
        if not (equals > 0 and line[:equals].strip()):
            return "line %d is neither a group nor a setting" % number
    return ""


def settings_of(lines, group):
    """[(index, key, value, sound)] of the settings of every sound group line named group."""
    found, current = [], b""
    for index, line in enumerate(lines):
        kind, what = classify(line)
        if kind == "group":
            current = what
        elif kind == "flawed":
            current = None
        elif kind == "setting" and current == group:
            found.append((index,) + what)
    return found


def unquoted(value):
    return value[1:-1] if len(value) >= 2 and value[:1] == value[-1:] == b'"' and b'"' not in value[1:-1] else value


def read_group(data, group, shipped):
    """{key: value} of group as the program reads it: a sound file's settings, or what the
    program keeps of a damaged one (its sound settings of sound groups, then the shipped file's
    for the keys it lacks). Later settings of a key win."""
    values = {}
    for _, key, value, ok in settings_of(split_lines(data)[1], group):
        if ok:
            values[key] = unquoted(value)
    if damage(data) and shipped is not None:
        for key, value in read_group(shipped, group, None).items():
            values.setdefault(key, value)
    return values


def set_keys(data, changes, unset_only):
    """data with each (group, key, value) of changes set, every other line as it stands. A key
    is set in each of its settings under a sound line of its group (with unset_only only where
    none of them has a value); a key without one goes below the last setting of the group's
    last sound line, a group without a sound line is added at the end."""
    bom, lines = split_lines(data)
    eol = next((ending(l) for l in lines if ending(l) in (b"\r\n", b"\n")), b"\n")

    def insert(at, new):
        if at > 0 and not ending(lines[at - 1]):
            lines[at - 1] += eol  # the last line gets its line break
        lines[at:at] = [l + eol for l in new]

    for group, key, value in changes:
        line = key + b"=" + value
        found = [f for f in settings_of(lines, group) if f[1] == key]
        if found:
            if unset_only and any(unquoted(f[2]) for f in found):
                continue
            for index, *_ in found:
                lines[index] = line + ending(lines[index])
            continue
        heads = [i for i, l in enumerate(lines) if classify(l) == ("group", group)]
        if not heads:
            blank = not lines or not lines[-1].strip()
            insert(len(lines), ([] if blank else [b""]) + [b"[" + group + b"]", line])
            continue
        at = heads[-1] + 1
        for index in range(heads[-1] + 1, len(lines)):
            kind, _ = classify(lines[index])
            if kind in ("group", "flawed"):
                break
            if kind == "setting":
                at = index + 1
        insert(at, [line])
    return bom + b"".join(lines)


def in_the_way(new, info):
    what = ("a link" if stat.S_ISLNK(info.st_mode) else "a folder" if stat.S_ISDIR(info.st_mode)
            else "no regular file" if not stat.S_ISREG(info.st_mode)
            else "a second name of another file" if info.st_nlink > 1
            else "another user's file" if info.st_uid != os.geteuid() else None)
    what = "%s that run.sh did not leave" % what if what else "a file beside your own, which run.sh leaves alone"
    return Refused("%s is in the way (%s); move it aside and run again" % (shown(new), what))


def fresh(new, own_folder):
    """A descriptor of a new file made at new (0600), never one that was there. In run.sh's own
    folder (own_folder) a stale one of its own (a plain file of this user's with no other name,
    left by a run cut short) is removed first; anything else there, and anything at all beside a
    person's own file, stops the step, left as it stands."""
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
    for _ in range(2):
        try:
            return os.open(new, flags, 0o600)
        except FileExistsError:
            pass
        try:
            info = os.lstat(new)
        except FileNotFoundError:
            continue
        if not (own_folder and stat.S_ISREG(info.st_mode) and info.st_nlink == 1 and info.st_uid == os.geteuid()):
            raise in_the_way(new, info)
        os.unlink(new)  # removes the name only: never reaches another file
    raise Refused("%s is in the way (made again while run.sh cleared it); move it aside and run again" % shown(new))


def written(new, data, own_folder, like=None):
    """Makes new (fresh) holding data, on the disk: 0600, or like's mode and owner (like: the
    status of a person's own file). Nothing of it is left when that fails."""
    fd = fresh(new, own_folder)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
        if like is not None:
            if (like.st_uid, like.st_gid) != (os.geteuid(), os.getegid()):
                os.fchown(fd, like.st_uid, like.st_gid)
            os.fchmod(fd, stat.S_IMODE(like.st_mode))
    except BaseException:
        os.close(fd)
        os.unlink(new)
        raise
    os.close(fd)


def sync_folder(path):
    folder = os.open(os.path.dirname(path) or b".", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        os.fsync(folder)
    finally:
        os.close(folder)


def write_atomically(path, data, like=None):
    """path holds data, whole or not at all, also when the run ends meanwhile: written to a new
    file beside it, renamed in. The file is 0600, or, with like (the status of a person's own
    file a link leads to), keeps like's mode and owner."""
    new = path + b".new"
    written(new, data, like is None, like)
    os.replace(new, path)
    sync_folder(path)


def write_in_place(path, before, like, data):
    """path's file, which has a second name (a hard link elsewhere), holds data: written into
    that very file, so that it stays one file under every name, with its mode and owner. It is
    the file read a moment ago (like, its status; before, what it held) or nothing is written.
    Ctrl-C and SIGTERM wait until it is written whole and on the disk."""
    must_be_writable(path)
    fd = os.open(path, os.O_RDWR | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC)
    try:
        now = os.fstat(fd)
        if (not stat.S_ISREG(now.st_mode) or (now.st_dev, now.st_ino) != (like.st_dev, like.st_ino)
                or now.st_uid != os.geteuid() or os.pread(fd, len(before) + 1, 0) != before):
            raise Refused("%s changed while run.sh read it; run again" % shown(path))
        held = signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT, signal.SIGTERM, signal.SIGHUP})
        try:
            view, at = memoryview(data), 0
            while at < len(data):
                at += os.pwrite(fd, view[at:], at)
            os.ftruncate(fd, len(data))
            os.fsync(fd)
        finally:
            signal.pthread_sigmask(signal.SIG_SETMASK, held)
    finally:
        os.close(fd)


def must_be_writable(path, what=None):
    """Refuses, in one line, a person's own file (path; what names it, by default path) that this
    user may not write: it is left as it stands, never replaced by a new file under its name."""
    try:
        os.close(os.open(path, os.O_RDWR | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC))
    except PermissionError as error:
        raise Refused("%s cannot be written (%s); give it back its write permission or move it aside"
                      % (what or shown(path), error.strerror))


def keep_private(path):
    """path (a plain file, never a link) is 0600."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC)
    try:
        os.fchmod(fd, 0o600)
    finally:
        os.close(fd)


def copy_new(path, shipped):
    """path holds shipped's bytes (0600) when nothing was there; what is there stays."""
    if os.path.lexists(path):
        return
    new = path + b".new"
    written(new, load(locate(shipped)[0])[0], True)
    try:
        os.link(new, path)  # never over a file made there meanwhile
    except FileExistsError:
        pass
    finally:
        os.unlink(new)
    sync_folder(path)


def change(argument):
    """(group, key, value) of "GROUP/KEY=VALUE": plain names, a value of one line."""
    name, equals, value = os.fsencode(argument).partition(b"=")
    group, slash, key = name.partition(b"/")
    plain = lambda t: t and t == t.strip() and not has_control(t) and not any(c in t for c in b"[]=/;#\"")
    if not (equals and slash and plain(group) and plain(key)) or has_control(value) or value != value.strip():
        raise Refused("%s is no setting of the form GROUP/KEY=VALUE" % argument)
    return group, key, value


def main(argv):
    command, path = argv[0], os.fsencode(argv[1])
    if command == "check":  # check FILE...: each is readable as a settings file, or not there
        for name in argv[1:]:
            load(locate(os.fsencode(name))[0])
    elif command == "copy":  # copy FILE SHIPPED_FILE
        copy_new(path, os.fsencode(argv[2]))
    elif command == "read":  # read FILE GROUP [SHIPPED_FILE]
        shipped = load(locate(os.fsencode(argv[3]))[0])[0] if len(argv) > 3 else None
        for key, value in read_group(load(locate(path)[0])[0], os.fsencode(argv[2]), shipped).items():
            sys.stdout.buffer.write(key + b"=" + value + b"\n")
    elif command == "write":  # write FILE always|unset-only GROUP/KEY=VALUE...
        changes = [change(a) for a in argv[3:]]
        target, link = locate(path)
        data, info = load(target)
        after = set_keys(data, changes, argv[2] == "unset-only")
        if info is not None and info.st_nlink > 1:
            if after != data:  # the person's file under two names: written where it is
                write_in_place(target, data, info, after)
        elif info is None or after != data:
            if link and info is not None:  # the person's own file, written as a second name's is
                must_be_writable(target, "%s (a link to %s)" % (shown(path), shown(target)))
            write_atomically(target, after, info if link else None)
        elif not link:
            keep_private(target)
    else:
        raise Refused("no such step: " + command)


try:
    main(sys.argv[2:])
except Refused as refusal:
    sys.stderr.write("%s: %s\n" % (sys.argv[1], refusal))
    sys.exit(1)
except OSError as error:
    where = " (%s)" % shown(error.filename) if error.filename is not None else ""
    sys.stderr.write("%s: %s%s\n" % (sys.argv[1], error.strerror or error, where))
    sys.exit(1)
PY
}

# vesk_set_ini PATH SECTION KEY VALUE always|unset-only: sets KEY in SECTION of one of the
# program's settings files to VALUE; with "unset-only" only where the key is missing or empty
# (a person's own choice stands).
vesk_set_ini() {
  vesk_ini write "$1" "$5" "$2/$3=$4"
}

# vesk_language_number SETTINGS_INI LANGUAGE [SHIPPED_SETTINGS_INI]: prints N where the
# [Language] group of the program's Settings.ini names LANGUAGE as its LanguageCodeN, as the
# program reads the file (vesk_ini); fails, naming the languages it has, when it names no such
# language.
vesk_language_number() {
  local line key known=() settings
  # A file that cannot be read is refused there, in its own words: no list of languages follows.
  settings=$(vesk_ini read "$1" Language ${3:+"$3"}) || return 1
  while IFS= read -r line; do
    key=${line%%=*}
    [[ "$key" =~ ^LanguageCode([1-9][0-9]?)$ ]] && [ "${BASH_REMATCH[1]}" -le 64 ] || continue
    if [ "${line#*=}" = "$2" ]; then
      echo "${BASH_REMATCH[1]}"
      return 0
    fi
    known+=("${line#*=}")
  done <<<"$settings"
  echo "$VESK_WHO: the language $2 is none of Settings.ini's languages; choose one of:" \
       "$(printf '%s\n' "${known[@]}" | paste -sd, - | sed 's/,/, /g')" >&2
  return 1
}

# vesk_point_settings SETTINGS_INI HTTPS_PORT HTTP_PORT LANGUAGE: the program's Settings.ini
# names the local cloud ([Domain]) and speaks LANGUAGE, one of its languages (en, zh_CN), with
# the shipped $BIN/Settings.ini filling in what a damaged file lacks, as the program does.
# Ends the caller when LANGUAGE is none of them.
vesk_point_settings() {
  local number shipped=""
  [ ! -f "${BIN:-}/Settings.ini" ] || shipped="$BIN/Settings.ini"
  number=$(vesk_language_number "$1" "$4" "$shipped") || exit 1
  vesk_ini write "$1" always "Domain/ServerAddress=127.0.0.1" "Domain/ServerPort=$2" "Domain/Https=1" \
      "Domain/ApiPrefix=http://" "Domain/ApiName=127.0.0.1:$3" "Language/CurrentLanguage=$number"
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
