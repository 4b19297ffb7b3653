#!/usr/bin/env bash
# Sets up, builds, then starts the local cloud service and the push broker with the demo data.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/bin/devcloud ]; then
  exec build/release/bin/devcloud --demo
fi
echo "Built. The local cloud service and the VeskPro program arrive with later work."
