#!/usr/bin/env bash
# Sets up, checks the library layers, builds without warnings and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-layers.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}  # fewer on a machine that others share
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDOC_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
