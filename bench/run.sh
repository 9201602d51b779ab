#!/usr/bin/env bash
# The benchmarks of the whole program and of its parts, in one run:
#   bench/run.sh            (about three minutes; figures on standard output)
# Idle cost at the real pace, the status server's cost, throughput over a simulated day and over a
# recorded receiver concatenated to a day (with gpsd's gpsdecode on the same
# bytes for comparison), peak memory, and the Google Benchmark figures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if ! command -v gpsdecode >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq gpsd-clients >/dev/null
fi
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target vdoc vdoc_bench >/dev/null
vdoc="$PWD/$build/vdoc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
capture=tests/data/captures/python-tsip-thunderbolt.bin
idle_seconds=${IDLE_SECONDS:-60}

clock_ticks=$(getconf CLK_TCK)
cpu_seconds() {  # user + system time of a running process, in seconds
  awk -v t="$clock_ticks" '{printf "%.3f", ($14 + $15) / t}' "/proc/$1/stat"
}
switches() {  # context switches of all threads of a running process
  cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'
}

echo "== Idle cost: /y=sim at the real pace, off-screen, log on, ${idle_seconds} s"
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$vdoc" /y=sim /l </dev/null >"$work/idle.out" 2>&1) &
pid=$!
sleep 2  # past start-up
cpu0=$(cpu_seconds "$pid"); sw0=$(switches "$pid")
sleep "$idle_seconds"
cpu1=$(cpu_seconds "$pid"); sw1=$(switches "$pid")
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
awk -v a="$cpu0" -v b="$cpu1" -v s="$idle_seconds" -v w0="$sw0" -v w1="$sw1" 'BEGIN {
  printf "CPU %.3f s in %d s = %.3f%% of one core; %.1f context switches per second\n", b - a, s, 100 * (b - a) / s, (w1 - w0) / s }'
echo "log rows written: $(grep -c '^[0-9]' "$work/RIZED.LOG")"
tail -1 "$work/idle.out"

echo
echo "== Status server: /y=sim /n at the real pace, scraped every 5 s, ${idle_seconds} s"
port=$((20000 + RANDOM % 20000))
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$vdoc" /y=sim /n="$port" </dev/null >"$work/served.out" 2>&1) &
pid=$!
sleep 2
cpu0=$(cpu_seconds "$pid")
for _ in $(seq $((idle_seconds / 5))); do
  curl -s -o /dev/null "http://127.0.0.1:$port/metrics"
  sleep 5
done
cpu1=$(cpu_seconds "$pid")
awk -v a="$cpu0" -v b="$cpu1" -v s="$idle_seconds" 'BEGIN {
  printf "CPU %.3f s in %d s = %.3f%% of one core\n", b - a, s, 100 * (b - a) / s }'
# The server's CPU per request, civetweb included: 200 of each, one at a time.
for path in /metrics /status.json /screen.png; do
  cpu0=$(cpu_seconds "$pid")
  for _ in $(seq 200); do curl -s -o /dev/null "http://127.0.0.1:$port$path"; done
  cpu1=$(cpu_seconds "$pid")
  awk -v a="$cpu0" -v b="$cpu1" -v p="$path" 'BEGIN { printf "%s: %.3f ms of CPU per request\n", p, (b - a) * 1000 / 200 }'
done
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true

echo
echo "== Throughput: one simulated day, log on"
( cd "$work" && rm -f RIZED.LOG && /usr/bin/time -f "%e s wall, %U s user, %M KiB peak resident" "$vdoc" /y=sim /b /l 2>&1 | tail -2 )

echo
echo "== Throughput: the recorded Thunderbolt (105 s) concatenated to about a day, log on"
for _ in $(seq 823); do cat "$capture"; done >"$work/day.bin"
bytes=$(stat -c %s "$work/day.bin")
start=$(date +%s.%N)
( cd "$work" && rm -f RIZED.LOG && /usr/bin/time -f "%M KiB peak resident" "$vdoc" "/y=$work/day.bin" /b /l 2>&1 | tail -2 )
end=$(date +%s.%N)
awk -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN { t = e - s;
  printf "vdoc: %d bytes in %.2f s = %.1f MB/s, %.0f simulated seconds per second\n", b, t, b / t / 1e6, 86415 / t }'
start=$(date +%s.%N)
gpsdecode <"$work/day.bin" >/dev/null
end=$(date +%s.%N)
awk -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN { t = e - s;
  printf "gpsdecode (decoding only): %d bytes in %.2f s = %.1f MB/s\n", b, t, b / t / 1e6 }'

echo
echo "== Parts (Google Benchmark)"
TMPDIR="$work" "$build/bench/vdoc_bench" --benchmark_filter="${BENCH_FILTER:-.}" 2>/dev/null
