#!/usr/bin/env bash
# Builds the fuzz target with clang (address and undefined-behaviour
# sanitizers) and runs it for a bounded time: scripts/fuzz.sh [SECONDS].
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
seconds=${1:-60}
build=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DVDOC_FUZZ=ON -DVDOC_WERROR=ON -DVDOC_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target packet_stream_fuzz
# Absolute paths: the target changes into a scratch folder for its log file.
corpus="$PWD/$build/corpus"
mkdir -p "$corpus"
# Seed with the recorded receiver streams, cut to what one run takes.
for f in tests/data/captures/*.bin; do
  [ -f "$f" ] && head -c 4000 "$f" > "$corpus/$(basename "$f")"
done
"$build/tests/fuzz/packet_stream_fuzz" "$corpus" -artifact_prefix="$PWD/$build/" -max_len=4000 -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
