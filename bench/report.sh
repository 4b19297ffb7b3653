#!/usr/bin/env bash
# Performance report: builds a Release tree in build/bench (the benchmark programs and the
# test fixtures they start: devcloud, the MQTT broker, the media server), runs every
# benchmark with short runs and prints one table: figure, measured, aim.
# A benchmark that is not part of the tree shows "not built"; one that fails or times out
# shows "failed" (its output is kept in build/bench/report-logs/).
#
#   bench/report.sh            build and run everything (a few minutes)
#   bench/report.sh --no-build run what build/bench already holds
#   BENCH_ONLY="a_bench b_bench" bench/report.sh   only those benchmarks (the others: "not built")
#   bench/report.sh --soak     (with or without --no-build) only the program's soak: 25 live
#                              cells for SOAK_MINUTES (default 30) minutes, devcloud's media
#                              server killed and started again half-way; prints the soak lines
#
# Environment: JOBS (build jobs, default 8), BENCH_TIMEOUT (seconds per program, default
# 300), BENCH_LOAD_TIMEOUT (seconds for the 100,000-channel load, default 480),
# BENCH_VIDEO_MINUTES (length of the video-grid run under Xvfb, default 10), SOAK_MINUTES,
# BENCH_ONLY (names of the benchmarks to build and run, separated by spaces; default all).
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
out="$root/build/bench"
logs="$out/report-logs"
bin="$out/bin"
jobs="${JOBS:-8}"
limit="${BENCH_TIMEOUT:-300}"
load_limit="${BENCH_LOAD_TIMEOUT:-480}"
video_minutes="${BENCH_VIDEO_MINUTES:-10}"
soak_minutes="${SOAK_MINUTES:-30}"

build=1
soak=0
for arg in "$@"; do
  case "$arg" in
    --no-build) build=0 ;;
    --soak) soak=1 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "unknown argument: $arg" >&2; exit 2 ;;
  esac
done

# Bench programs in the order they run.
programs=(vtl_msgbus_bench logic_core_bench tamrix_bench tamrix_devcloud_bench devicemanager_load_bench
          push_latency_bench push_manager_latency_bench zropensdk_media_bench zropensdk_hostile_bench devicedata_bench
          picture_downloader_bench client_startup_bench client_sign_in_bench client_notify_bench kit_bench
          device_tree_fill_bench device_tree_keystroke_bench device_tree_memory_bench video_grid_bench
          alarm_list_bench)
programs+=(file_list_page_bench)
programs+=(playback_seek_bench)
programs+=(client_live_view_bench)
programs+=(program_bench)
programs+=(hostile_cloud_bench)
if [[ $soak -eq 1 ]]; then
  programs=(program_bench)
elif [[ -n "${BENCH_ONLY:-}" ]]; then
  chosen=()
  for p in "${programs[@]}"; do
    if [[ " $BENCH_ONLY " == *" $p "* ]]; then
      chosen+=("$p")
    fi
  done
  programs=("${chosen[@]}")
fi

mkdir -p "$logs"
if [[ $build -eq 1 ]]; then
  echo "== configuring the Release tree in build/bench" >&2
  # Tests stay on: the benchmarks link the test fixtures (tests/support); only the bench
  # programs and what they need are built (the program with its resources included).
  if ! cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZE= \
         -DVESK_BUILD_TESTS=ON -DVESK_BUILD_BENCH=ON \
         "-DVESK_COMPONENTS=platform/vtl;platform/security;platform/rest;platform/push;platform/media;platform/widgets;platform/desktop;logic;devcloud/media;devcloud;client;resources" \
         >"$logs/configure.log" 2>&1; then
    echo "configure failed, see $logs/configure.log" >&2
    exit 1
  fi
  known=$(cmake --build "$out" --target help 2>/dev/null | sed -n 's/^\([A-Za-z0-9_.-]*\): .*/\1/p')
  wanted=()
  for p in "${programs[@]}"; do
    if grep -qx "$p" <<<"$known"; then
      wanted+=("$p")
    fi
  done
  echo "== building: ${wanted[*]}" >&2
  # One program that does not compile must not hide the others: build each on its own
  # after a joint attempt.
  if ! cmake --build "$out" -j "$jobs" --target "${wanted[@]}" >"$logs/build.log" 2>&1; then
    for p in "${wanted[@]}"; do
      cmake --build "$out" -j "$jobs" --target "$p" >"$logs/build-$p.log" 2>&1 ||
        echo "build of $p failed, see $logs/build-$p.log" >&2
    done
  fi
fi

# run NAME ARGS...: runs one program (output in report-logs/NAME.log); false when it is
# missing or fails.
declare -A state
run() {
  local name="$1" seconds="$limit"
  shift
  local launcher=()
  if [[ "$name" == devicemanager_load_bench || "$name" == device_tree_fill_bench ]]; then
    seconds="$load_limit"  # the tree takes at most 1,000 inserts a second: 100 s and more
  fi
  if [[ "$name" == program_bench ]]; then
    seconds=$((limit * 3))  # a warm-up and five starts of the program, then a 25-cell run
    if [[ $soak -eq 1 ]]; then
      seconds=$((soak_minutes * 60 + limit * 3))
    fi
  fi
  if [[ "$name" == hostile_cloud_bench ]]; then
    seconds=$((limit * 8))  # some twenty starts of the program, one with a flood of 10,000 alarms
    launcher=(xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb)
  fi
  if [[ "$name" == video_grid_bench || "$name" == client_live_view_bench ]]; then
    # A real X server of 3840 x 2160 for 25 cells of 640 x 360; the run takes its minutes (the
    # live view then runs ffmpeg for one more minute).
    seconds=$(awk -v m="$video_minutes" 'BEGIN { printf "%d", m * 60 + 300 }')
    launcher=(xvfb-run -a -s "-screen 0 3840x2160x24" env QT_QPA_PLATFORM=xcb)
  fi
  if [[ ! -x "$bin/$name" || " ${programs[*]} " != *" $name "* ]]; then
    state[$name]="not built"
    return 1
  fi
  echo "== running $name $*" >&2
  local started=$SECONDS
  if timeout --kill-after=10 "$seconds" "${launcher[@]}" "$bin/$name" "$@" >"$logs/$name.log" 2>&1; then
    state[$name]="ok"
    echo "   done in $((SECONDS - started)) s" >&2
    return 0
  fi
  state[$name]="failed"
  echo "   failed after $((SECONDS - started)) s, see $logs/$name.log" >&2
  return 1
}

# The soak alone: its lines, then the end.
if [[ $soak -eq 1 ]]; then
  run program_bench --soak --minutes "$soak_minutes"
  echo
  for figure in "memory growth per stream per hour MB" "longest GUI-thread stall ms" \
                "cells painting two minutes after the media server's restart"; do
    line=$(grep -F "program soak, $figure: " "$logs/program_bench.log" 2>/dev/null | head -n 1)
    echo "25 live cells for $soak_minutes minutes (soak), ${line:-"program soak, $figure: no figure (program_bench ${state[program_bench]:-not built})"}"
  done
  sed -n 's/^  driver: \(soak minute [0-9]*:.*\)/  \1/p' "$logs/program_bench.log" 2>/dev/null
  echo
  echo "Logs: $logs"
  exit 0
fi

# Short runs where the program takes a length; the others are fixed-size.
run vtl_msgbus_bench 1000000 3 1
run logic_core_bench
run tamrix_bench 1
run tamrix_devcloud_bench 1
mkdir -p "$out/bench-data"
VESK_BENCH_DATA_DIR="$out/bench-data" run devicemanager_load_bench 100000 2000
run push_latency_bench
run push_manager_latency_bench
run zropensdk_media_bench all
run zropensdk_hostile_bench
run devicedata_bench
run picture_downloader_bench
run client_startup_bench 10
run client_sign_in_bench 10
run client_notify_bench 20
run kit_bench "$bin/Skin/theme1/main/maindlg.png"
run device_tree_fill_bench 100000 2000
run device_tree_keystroke_bench 100000 2000
run device_tree_memory_bench 100000 2000
run video_grid_bench --minutes "$video_minutes"
run file_list_page_bench 10
run playback_seek_bench 10
run alarm_list_bench 10000
run client_live_view_bench --minutes "$video_minutes" --opens 20
run program_bench --runs 5 --hold-seconds 60
run hostile_cloud_bench --alarms 70000 --flood 10000

# value NAME SED-EXPRESSION [N]: the number the expression extracts from the Nth matching
# line (default the first) of NAME's log, or the program's state when it did not run or
# printed no such line.
value() {
  local name="$1" expr="$2" nth="${3:-1}" got=""
  case "${state[$name]:-not built}" in
    "not built") echo "not built"; return ;;
  esac
  got=$(sed -n "$expr" "$logs/$name.log" 2>/dev/null | sed -n "${nth}p")
  if [[ -n "$got" ]]; then
    echo "$got"
  elif [[ "${state[$name]}" == "failed" ]]; then
    echo "failed"
  else
    echo "no figure"
  fi
}

# Thousands separators for whole numbers; other texts unchanged.
group() {
  if [[ "$1" =~ ^[0-9]+$ ]]; then
    sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"
  else
    echo "$1"
  fi
}

rows=()
row() {  # figure, measured, unit, aim
  local measured
  measured=$(group "$2")
  if [[ "$measured" =~ ^[0-9] ]] && [[ -n "$3" ]]; then
    measured="$measured $3"
  fi
  rows+=("$1|$measured|$4")
}

num='\([0-9][0-9.]*\)'
row "Bus messages per second (vtl, best of 3)" \
    "$(value vtl_msgbus_bench "s/^best: $num messages\/s.*/\1/p")" "/s" ">= 1,000,000/s"
row "Bus round trips per second, 256 in flight (logic Core)" \
    "$(value logic_core_bench "s/^round trips per second, 256 in flight: $num.*/\1/p")" "/s" ">= 300,000/s"
row "Bus round trips per second, 4096 in flight (logic Core)" \
    "$(value logic_core_bench "s/^round trips per second, 4096 in flight: $num.*/\1/p")" "/s" ">= 300,000/s"
row "Bus round trips per second, one at a time (logic Core)" \
    "$(value logic_core_bench "s/^round trips per second, one at a time: $num.*/\1/p")" "/s" "-"
for t in 1 4 8; do
  row "Signed REST requests per second, $t thread(s), in-process server" \
      "$(value tamrix_bench "s/^requests_per_second_${t}_threads $num.*/\1/p")" "/s" ">= 5,000/s"
done
row "Signed REST requests per second, 8 threads, devcloud" \
    "$(value tamrix_devcloud_bench "s/^devcloud_requests_per_second_8_threads $num.*/\1/p")" "/s" ">= 20,000/s"
row "Cold load of 100,000 channels (cloud -> memory and caches)" \
    "$(value devicemanager_load_bench "s/^cold load[^:]*: $num s.*/\1/p")" "s" "<= 5 s"
row "Cold load of 100,000 channels, all channels in memory" \
    "$(value devicemanager_load_bench "s/^ *all channels in memory after: $num s.*/\1/p" 1)" "s" "-"
row "Warm load of 100,000 channels (caches -> memory)" \
    "$(value devicemanager_load_bench "s/^ *all channels in memory after: $num s.*/\1/p" 2)" "s" "<= 2 s"
row "Warm load of 100,000 channels and the status refresh from the cloud" \
    "$(value devicemanager_load_bench "s/^warm load[^:]*: $num s.*/\1/p")" "s" "-"
row "Push latency, median (broker -> push client)" \
    "$(value push_latency_bench "s/^push_latency_median_ms $num.*/\1/p")" "ms" "-"
row "Push latency, 99th percentile (broker -> push client)" \
    "$(value push_latency_bench "s/^push_latency_p99_ms $num.*/\1/p")" "ms" "-"
row "Push latency, median (devcloud -> push manager observer)" \
    "$(value push_manager_latency_bench "s/^push_manager_latency_median_ms $num.*/\1/p")" "ms" "<= 20 ms"
row "Push latency, 99th percentile (devcloud -> push manager observer)" \
    "$(value push_manager_latency_bench "s/^push_manager_latency_p99_ms $num.*/\1/p")" "ms" "-"
row "Hostile media source, a picture that never ends: peak memory of the cell" \
    "$(value zropensdk_hostile_bench "s/^endless unit peak memory per cell MB: $num.*/\1/p")" "MB" "<= 50 MB over the usual"
row "Time to first frame, sub stream (median of 20)" \
    "$(value zropensdk_media_bench "s/^sub first picture median ms: $num.*/\1/p")" "ms" "<= 150 ms"
row "Time to first frame, main stream (median of 20)" \
    "$(value zropensdk_media_bench "s/^main first picture median ms: $num.*/\1/p")" "ms" "<= 150 ms"
row "CPU ratio, 25 live streams, SDK / ffmpeg" \
    "$(value zropensdk_media_bench "s/^cpu ratio sdk\/ffmpeg: $num.*/\1/p")" "" "<= 1.25"
row "Peak memory per stream, 25 live streams" \
    "$(value zropensdk_media_bench "s/^peak memory per stream MB: $num.*/\1/p")" "MB" "<= 20 MB"
row "Org cache writes, one department of 100,000 channels" \
    "$(value devicedata_bench "s/^org cache, one department[^:]*: $num rows\/s.*/\1/p")" "rows/s" ">= 200,000 rows/s"
row "Org cache writes, 1,000 departments of 100 channels" \
    "$(value devicedata_bench "s/^org cache, 1000 departments[^:]*: $num rows\/s.*/\1/p")" "rows/s" "-"
row "Org cache reads, 1,000 departments" \
    "$(value devicedata_bench "s/^org cache, reading[^:]*: $num rows\/s.*/\1/p")" "rows/s" "-"
row "Organisation tree, inserting 100,000 channels" \
    "$(value devicedata_bench "s/^tree, inserting[^:]*: $num channels\/s.*/\1/p")" "/s" "-"
row "Organisation tree, finding 100,000 channels" \
    "$(value devicedata_bench "s/^tree, finding[^:]*: $num look-ups\/s.*/\1/p")" "/s" "-"
row "Organisation tree, live-view list" \
    "$(value devicedata_bench "s/^tree, live-view list[^:]*: $num s.*/\1/p")" "s" "-"
row "Pictures fetched and stored from devcloud (picture downloader)" \
    "$(value picture_downloader_bench "s/^devcloud pictures per second: $num.*/\1/p")" "/s" ">= 100/s"
row "Picture cache hits answered (picture downloader)" \
    "$(value picture_downloader_bench "s/^cache hits per second: $num.*/\1/p")" "/s" ">= 10,000/s"
row "Start-up to the sign-in window, median of 10 warm starts (Xvfb)" \
    "$(value client_startup_bench "s/^startup to sign-in window median ms: $num.*/\1/p")" "ms" "<= 250 ms"
row "Start-up to the sign-in window, CPU time, median of 10 warm starts" \
    "$(value client_startup_bench "s/^startup to sign-in window cpu median ms: $num.*/\1/p")" "ms" "-"
row "Sign-in click to the main window shown, median of 10 (Xvfb, devcloud on loopback)" \
    "$(value client_sign_in_bench "s/^sign-in click to main window median ms: $num.*/\1/p")" "ms" "<= 500 ms"
for kind in "HLS" "device MP4"; do
  for how in "double click" "indicator"; do
    row "Time axis, $how to the first picture ($kind, devcloud on loopback), median of 10" \
        "$(value playback_seek_bench "s/^time-axis $how to first picture, $kind, median ms: $num.*/\1/p")" "ms" "<= 300 ms"
  done
done
row "Alarm pushed at devcloud's control API to the pop-up showing it, median of 20 (loopback)" \
    "$(value client_notify_bench "s/^alarm push to pop-up median ms: $num.*/\1/p")" "ms" "<= 100 ms"
row "Fitting the main skin to 1920x1080 (window mask, each resize)" \
    "$(value kit_bench "s/^main skin fitted to 1920x1080 ms: $num.*/\1/p")" "ms" "<= 8 ms"
row "Drawing the fitted main skin at 1920x1080 (when painted)" \
    "$(value kit_bench "s/^main skin drawn at 1920x1080 ms: $num.*/\1/p")" "ms" "-"
row "Laying out 5,000 equal cards after a resize" \
    "$(value kit_bench "s/^5000 cards laid out ms: $num.*/\1/p")" "ms" "<= 16 ms"
for load in cold warm; do
  gap_aim="<= 100 ms"
  [[ $load == warm ]] && gap_aim="<= 50 ms"
  row "Device tree, $load fill of 100,000 channels after the last notification" \
      "$(value device_tree_fill_bench "s/^$load fill after the last channel notification ms: $num.*/\1/p")" "ms" "<= 1,000 ms"
  row "Device tree, $load fill: longest GUI heartbeat gap (10 ms timer)" \
      "$(value device_tree_fill_bench "s/^$load longest GUI heartbeat gap ms: $num.*/\1/p")" "ms" "$gap_aim"
done
row "Device tree search, keystroke to laid-out tree, worst (100,000 channels)" \
    "$(value device_tree_keystroke_bench "s/^keystroke worst ms: $num.*/\1/p")" "ms" "<= 20 ms"
row "Device tree search, keystroke to laid-out tree, median" \
    "$(value device_tree_keystroke_bench "s/^keystroke median ms: $num.*/\1/p")" "ms" "-"
row "Device tree search, idle preparation after a load: longest GUI gap (1 ms heartbeat)" \
    "$(value device_tree_keystroke_bench "s/^search tree preparation longest GUI gap ms: $num.*/\1/p")" "ms" "-"
row "Device tree search, click into the search field (prepares the search tree)" \
    "$(value device_tree_keystroke_bench "s/^search field click ms: $num.*/\1/p")" "ms" "<= 50 ms"
row "Device tree heap, 100,000 channels, three panels, one expanded search tree" \
    "$(value device_tree_memory_bench "s/^heap for the loaded tree with one expanded search tree MB: $num.*/\1/p")" "MB" "<= 60 MB"
row "Device tree heap, 100,000 channels, three panels, no search" \
    "$(value device_tree_memory_bench "s/^heap for the loaded model and panels MB: $num.*/\1/p")" "MB" "-"
row "Video grid, GUI-thread CPU per cell (25 cells of 640x360, 25 fps each)" \
    "$(value video_grid_bench "s/^GUI thread CPU per cell: $num.*/\1/p")" "%" "<= 0.5 %"
row "Alarm list, 10,000 messages: tiles ever in view plus two rows" \
    "$(value alarm_list_bench "s/^tiles ever in view plus two rows: $num.*/\1/p")" "tiles" "-"
row "Alarm list, 10,000 messages: pictures downloaded (paged from the bottom, 20 jumps)" \
    "$(value alarm_list_bench "s/^pictures asked of the downloader: $num.*/\1/p")" "pictures" "<= tiles near view"
row "Alarm list, 10,000 messages: pictures decrypted" \
    "$(value alarm_list_bench "s/^pictures decrypted: $num.*/\1/p")" "pictures" "<= tiles near view"
row "Alarm list, appending a page of 100, median" \
    "$(value alarm_list_bench "s/^page append median ms: $num.*/\1/p")" "ms" "-"
row "Alarm list, 10,000 messages: peak resident memory" \
    "$(value alarm_list_bench "s/^peak resident MB: $num.*/\1/p")" "MB" "-"
row "Video grid, pictures painted per cell and second" \
    "$(value video_grid_bench "s/^pictures painted per cell and second: $num.*/\1/p")" "/s" "-"
row "Video grid, resident memory growth from minute 1 to the end" \
    "$(value video_grid_bench "s/^resident memory growth after minute 1: \(-\{0,1\}[0-9][0-9.]*\).*/\1/p")" "MiB" "<= 2 MB"
row "File list, channel chosen to its page of 50 tiles with decrypted thumbnails, median of 10" \
    "$(value file_list_page_bench "s/^channel to 50 drawn tiles, median ms: $num.*/\1/p")" "ms" "<= 1,000 ms"
row "Live view, double-click to first picture painted, median of 20 sub-stream opens (Xvfb, loopback)" \
    "$(value client_live_view_bench "s/^double-click to first picture painted median ms: $num.*/\1/p")" "ms" "<= 100 ms"
row "Live view, CPU of 25 channels in a 25-split against ffmpeg decoding and scaling them" \
    "$(value client_live_view_bench "s/^cpu ratio program\/ffmpeg: $num.*/\1/p")" "" "<= 1.25"
row "Live view, peak memory per stream, 25 channels" \
    "$(value client_live_view_bench "s/^peak memory per stream MB: $num.*/\1/p")" "MB" "<= 20 MB"
row "Live view, resident memory growth per stream from minute 1 to the end" \
    "$(value client_live_view_bench "s/^memory growth per stream after minute [0-9.]* MB: \(-\{0,1\}[0-9][0-9.]*\).*/\1/p")" "MB" "<= 0.5 MB"
row "Program: start-up to the sign-in window, median of 5 (own process, Xvfb)" \
    "$(value program_bench "s/^program start-up to sign-in window median ms: $num.*/\1/p")" "ms" "<= 250 ms"
row "Program: sign-in click to the main window, median of 5 (own process, devcloud on loopback)" \
    "$(value program_bench "s/^program sign-in click to main window median ms: $num.*/\1/p")" "ms" "<= 500 ms"
row "Program: double-click to the first picture on the screen, median of 5" \
    "$(value program_bench "s/^program double-click to first picture painted median ms: $num.*/\1/p")" "ms" "<= 100 ms"
row "Program: CPU of 25 cells of 640x360@25 against ffmpeg decoding and scaling them" \
    "$(value program_bench "s/^program cpu ratio program\/ffmpeg, 25 cells: $num.*/\1/p")" "" "<= 1.25"
row "Program: peak memory per stream, 25 cells" \
    "$(value program_bench "s/^program peak memory per stream MB, 25 cells: $num.*/\1/p")" "MB" "<= 20 MB"
for what in "hostile picture" "70000-alarm page" "push flood of 10000 alarms" "1 MiB text" "1 MiB department name" \
            "media info never answered, 5 channel switches" "media info without end, 3 channel switches" \
            "page: 20 queries of 10 MB" "page: 200 prints of 5 MB" "page: 3,000 pass-through requests of 1 MB, 60 s" \
            "page: 100 values of 60 KB kept" "100,000 device statuses" "40 device messages of 900 KB" \
            "sign-in with 1000 applications" "the 1000 tiles built again"; do
  row "Hostile cloud, $what: longest GUI-thread gap (10 ms heartbeat, Xvfb)" \
      "$(value hostile_cloud_bench "s/^$what longest GUI-thread gap ms: $num.*/\1/p")" "ms" "<= 100 ms"
  row "Hostile cloud, $what: peak resident memory of the program" \
      "$(value hostile_cloud_bench "s/^$what peak resident MB: $num.*/\1/p")" "MB" "<= 300 MB"
done
row "Hostile cloud, hostile picture: longest GUI-thread gap from the main window shown on" \
    "$(value hostile_cloud_bench "s/^hostile picture, from the main window shown on, longest GUI-thread gap ms: $num.*/\1/p")" "ms" "<= 100 ms"
row "Hostile cloud, push flood: alarms pushed per second (8 connections to devcloud)" \
    "$(value hostile_cloud_bench "s/^push flood rate alarms per second: $num.*/\1/p")" "/s" "-"
row "Hostile cloud, media info a byte a second: SIGTERM to the program's end" \
    "$(value hostile_cloud_bench "s/^media info a byte a second, SIGTERM to the end ms: $num.*/\1/p")" "ms" "<= 5,000 ms"

fw=8 mw=8 aw=3
for r in "${rows[@]}"; do
  IFS='|' read -r f m a <<<"$r"
  (( ${#f} > fw )) && fw=${#f}
  (( ${#m} > mw )) && mw=${#m}
  (( ${#a} > aw )) && aw=${#a}
done
echo
printf "%-${fw}s  %${mw}s  %s\n" "Figure" "Measured" "Aim"
printf "%-${fw}s  %${mw}s  %s\n" "$(printf '%*s' "$fw" '' | tr ' ' -)" "$(printf '%*s' "$mw" '' | tr ' ' -)" \
       "$(printf '%*s' "$aw" '' | tr ' ' -)"
for r in "${rows[@]}"; do
  IFS='|' read -r f m a <<<"$r"
  printf "%-${fw}s  %${mw}s  %s\n" "$f" "$m" "$a"
done
echo
echo "Logs: $logs"
