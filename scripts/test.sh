#!/usr/bin/env bash
# Sets up, checks the library layers, builds without warnings, checks that no
# library but state/ keeps mutable state, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-layers.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}  # fewer on a machine that others share
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDOC_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j"$jobs"
scripts/check-state.sh "$build"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
