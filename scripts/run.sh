#!/usr/bin/env bash
# Sets up, builds and starts vdoc; extra arguments go to vdoc
# (default: the built-in simulated receiver).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vdoc tbsim
if [ $# -eq 0 ]; then set -- /y=sim; fi
exec ./build/vdoc "$@"
