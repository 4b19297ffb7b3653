#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test:
#  1. the whole suite under ASan + UBSan (build/asan),
#  2. the threaded platform and logic tests under TSan (build/tsan).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh

JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== ASan + UBSan build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=address -DVESK_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "$JOBS"
(cd build/asan && ctest --output-on-failure -j "$JOBS" -L 'unit|integration|e2e|gui')

echo "== TSan build (threaded platform and logic tests)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_SANITIZE=thread -DVESK_BUILD_BENCH=OFF \
      "-DVESK_COMPONENTS=platform/vtl;platform/security;platform/rest;platform/push;platform/media;logic;devcloud/media;devcloud" >/dev/null
cmake --build build/tsan -j "$JOBS"
(cd build/tsan && ctest --output-on-failure -j "$JOBS" -L tsan)
