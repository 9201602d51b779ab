#!/usr/bin/env bash
# Builds and runs the whole test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, or with "thread" under ThreadSanitizer (the
# reader thread and the other threads against the program thread).
set -euo pipefail
cd "$(dirname "$0")/.."
# ThreadSanitizer makes each program several times slower and busier: its
# run takes half the cores, so the tests that keep time keep it.
build_jobs=${JOBS:-$(nproc)}  # fewer on a machine that others share
jobs=$build_jobs
case ${1:-address} in
  address) option=VDOC_SANITIZE build=${BUILD_DIR:-build-asan} ;;
  thread) option=VDOC_TSAN build=${BUILD_DIR:-build-tsan} jobs=$(( (jobs + 1) / 2 )) ;;
  *) echo "usage: $0 [address|thread]" >&2; exit 2 ;;
esac
scripts/setup.sh
cmake -S . -B "$build" -D"$option"=ON -DVDOC_WERROR=ON -DVDOC_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$build_jobs"
# Some tests run vdoc as an ordinary user, who may not reach this folder
# (CI works in a private temporary one): the suppressions go where any user
# can read them.
supp=$(mktemp -d)
trap 'rm -rf "$supp"' EXIT
cp scripts/lsan.supp scripts/tsan.supp "$supp"/
chmod 755 "$supp" && chmod 644 "$supp"/*.supp
# ThreadSanitizer's own printf format reader stops on formats that glibc
# takes (the formatter hands a format over from its middle), so it is off.
# SDL's GL renderer loads and unloads driver modules whose allocations LSan
# cannot attribute; the window tests use SDL's software renderer here.
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$supp/lsan.supp":print_suppressions=0 \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:check_printf=0:suppressions="$supp/tsan.supp" \
  ctest --test-dir "$build" --output-on-failure -j"$jobs"
