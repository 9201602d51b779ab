#!/usr/bin/env bash
# Sets up, builds and starts vdoc; extra arguments go to vdoc
# (default: the built-in simulated receiver).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${JOBS:-$(nproc)}  # fewer on a machine that others share
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# All that `cmake --install build` installs next, the manual pages too.
cmake --build build -j"$jobs" --target vdoc tbsim vdoc-stab vdoc_man
if [ $# -eq 0 ]; then set -- /y=sim; fi
exec ./build/vdoc "$@"
