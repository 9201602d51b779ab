#!/usr/bin/env bash
# Builds and runs the whole test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build-asan}
cmake -S . -B "$build" -DVDOC_SANITIZE=ON -DVDOC_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
# SDL's GL renderer loads and unloads driver modules whose allocations LSan
# cannot attribute; the window tests use SDL's software renderer here.
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp":print_suppressions=0 \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
