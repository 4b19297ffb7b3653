#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test:
#  1. the libFuzzer targets (bench/fuzz, build/fuzz): built, their regression inputs replayed,
#     each run for a few seconds on its corpus,
#  2. the whole suite under ASan + UBSan (build/asan),
#  3. the threaded platform and logic tests under TSan (build/tsan).
# Both trees are configured by CMakePresets.json (clang, -O1 with line tables, lld); the test
# programs' own code is compiled at -O0 (cmake/VeskTesting.cmake).
# Each phase prints its wall time; a failing test phase does not stop the next one, the exit
# status says whether everything passed. The end repeats what each failed test said about its
# failure, so the last lines of a log carry it.
set -euo pipefail
cd "$(dirname "$0")"

JOBS=${JOBS:-$(nproc)}
# As many tests run at once as the build has jobs (TEST_JOBS sets another count): several tests
# promise answers within a client's timeout beside a flood of their own, which holds for a
# test with its share of the cores, not for twice as many tests on them.
TEST_JOBS=${TEST_JOBS:-$JOBS}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

TIMES=()
FAILED=()
phase() {  # phase "name" command...: runs the command, notes its wall time and outcome
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  TIMES+=("$(printf '%-18s %5d s%s' "$name" $((SECONDS - start)) "$([ $status -eq 0 ] || echo '  FAILED')")")
  echo "== $name: $((SECONDS - start)) s"
  [ $status -eq 0 ] || FAILED+=("$name")
  return $status
}
digest() {  # digest tree: what each failed test of that tree printed about its failure
  local dir="build/$1/Testing/Temporary" name
  [ -s "$dir/LastTestsFailed.log" ] && [ -f "$dir/LastTest.log" ] || return 0
  while IFS=: read -r _ name; do
    echo "== $1: $name"
    awk -v t="$name" '$0 ~ ("^[0-9]+/[0-9]+ Test: " t "$") {on=1; next} on && /^<end of output>/ {exit} on' \
        "$dir/LastTest.log" |
      grep -E -A3 'FAIL!|Loc: |\[  FAILED|Failure$|ERROR: [A-Za-z]+Sanitizer|WARNING: ThreadSanitizer|runtime error|SUMMARY: |Timeout|Subprocess|terminate called|Assertion' |
      head -n 60 || true
  done < "$dir/LastTestsFailed.log"
}
summary() {
  [[ " ${FAILED[*]} " != *" ASan tests "* ]] || digest asan
  [[ " ${FAILED[*]} " != *" TSan tests "* ]] || digest tsan
  echo "== wall time by phase (jobs: $JOBS, tests at once: $TEST_JOBS)"
  printf '   %s\n' "${TIMES[@]}"
  printf '   %-18s %5d s\n' "total" "$SECONDS"
}
trap summary EXIT

phase "set-up" ./scripts/setup.sh

run_tests() {  # run_tests tree label-regex
  (cd "build/$1" && ctest --output-on-failure -j "$TEST_JOBS" -L "$2")
}

phase "ASan build" bash -c "cmake --preset asan >/dev/null && cmake --build build/asan -j $JOBS"
phase "fuzz" env JOBS="$JOBS" ./bench/fuzz/run-fuzzers.sh -runs=200000 -max_total_time=5 || true
phase "ASan tests" run_tests asan 'unit|integration|e2e|gui' || true

phase "TSan build" bash -c "cmake --preset tsan >/dev/null && cmake --build build/tsan -j $JOBS"
phase "TSan tests" run_tests tsan tsan || true

if [ ${#FAILED[@]} -ne 0 ]; then
  echo "== failed: ${FAILED[*]}"
  exit 1
fi
