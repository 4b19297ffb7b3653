#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a number of
# executions (test.sh runs each briefly, so that a target that no longer builds or finds a
# fault shows at once).
#
#   bench/fuzz/run-fuzzers.sh [-runs=N] [-max_total_time=S] [target ...]
#
# -runs=N             executions per target (default 1000000)
# -max_total_time=S   seconds per target at most, whichever bound comes first (default: none)
# target              push_message_parser, rest_answer_decode, channel_info_from_json (default: all)
#
# Each target starts from its seeds in bench/fuzz/corpus/<target>/ and grows a working
# corpus in build/fuzz/corpus/<target>/ (kept between runs). Inputs that crash land in
# build/fuzz/artifacts/<target>/; copy them to bench/fuzz/regressions/<target>/ once the
# fault is mended (those are replayed first on every run, and by the unit tests).
# Environment: JOBS (build jobs, default 8), FUZZ_MAX_LEN (default 8192), CC/CXX (clang).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build/fuzz"

runs=1000000
time_bound=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -runs=*) runs="${arg#-runs=}" ;;
    -max_total_time=*) time_bound=("$arg") ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    -*) echo "unknown option: $arg" >&2; exit 2 ;;
    *) targets+=("$arg") ;;
  esac
done
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(push_message_parser rest_answer_decode channel_info_from_json)
fi

export CC="${CC:-clang}" CXX="${CXX:-clang++}"
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j "${JOBS:-8}" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  artifacts="$out/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  regressions="$here/regressions/$target"
  if [[ -d "$regressions" ]] && compgen -G "$regressions/*" >/dev/null; then
    echo "== $target: replaying regression inputs"
    if ! "$out/$target" -runs=0 "$regressions"/* >"$out/$target.replay.log" 2>&1; then
      echo "== $target: a regression input fails again, see $out/$target.replay.log" >&2
      status=1
      continue
    fi
  fi
  echo "== $target: at most $runs executions${time_bound:+ or ${time_bound[0]#-max_total_time=} s}"
  started=$(date +%s)
  if "$out/$target" -runs="$runs" "${time_bound[@]}" -max_len="${FUZZ_MAX_LEN:-8192}" -dict="$here/json.dict" \
       -artifact_prefix="$artifacts/" -print_final_stats=1 \
       "$corpus" "$here/corpus/$target" >"$out/$target.log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target.log" | tail -n 1)
    echo "== $target: no finding (${execs:-?} executions, $(( $(date +%s) - started )) s)"
  else
    echo "== $target: FINDING, see $out/$target.log and $artifacts/" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$out/$target.log" | head -n 5 >&2 || true
    status=1
  fi
done
exit $status
