#!/usr/bin/env bash
# Rewrites the golden check files of the recordings (tests/data/captures/*.chk)
# from what the program makes of them now. Run it only when a change of
# output is meant, and read the diff it shows before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vdoc_tests
VDOC_REGEN_GOLDEN=1 "$build/tests/vdoc_tests" --gtest_filter='Recordings/Golden.*' --gtest_brief=1
# New check files are marked for git, so the diff shows them too.
git add -N tests/data/captures/*.chk
git --no-pager diff --stat -- tests/data/captures
echo "Read the changes (git diff tests/data/captures) before committing them."
