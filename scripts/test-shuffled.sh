#!/usr/bin/env bash
# Runs the whole test program as one process in a shuffled order, once for
# each seed, the runs side by side: every test must pass whatever ran before
# it in the same process. Seed 0 picks one from the clock; the run names the
# seed it used, and --gtest_random_seed=N repeats that order.
# Each run's whole output is kept in BUILD/shuffled/SEED.log.
# Usage: scripts/test-shuffled.sh [SEED...]   (default: 1 2 0; after scripts/test.sh has built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
program="$build/tests/vdoc_tests"
[ -x "$program" ] || { echo "test-shuffled: $program is not built (run scripts/test.sh first)" >&2; exit 1; }
[ $# -gt 0 ] || set -- 1 2 0
out="$build/shuffled"
mkdir -p "$out"
# gtest takes seed 0 as "from the clock" without naming it: pick one here.
seeds=()
for seed in "$@"; do
  [ "$seed" != 0 ] || seed=$((RANDOM % 99999 + 1))
  seeds+=("$seed")
done
pids=()
for seed in "${seeds[@]}"; do
  "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$out/$seed.log" 2>&1 &
  pids+=($!)
done
status=0
i=0
for seed in "${seeds[@]}"; do
  if wait "${pids[$i]}"; then
    echo "test-shuffled: seed $seed: $(grep -m1 -o '^\[  PASSED  \] [0-9]* tests' "$out/$seed.log" | cut -c14-) passed"
  else
    echo "test-shuffled: seed $seed failed (--gtest_shuffle --gtest_random_seed=$seed repeats the order;" \
         "the output is in $out/$seed.log):" >&2
    grep -E '^\[  FAILED  \] [A-Za-z]' "$out/$seed.log" | sort -u >&2 || tail -n 40 "$out/$seed.log" >&2
    status=1
  fi
  i=$((i + 1))
done
exit $status
