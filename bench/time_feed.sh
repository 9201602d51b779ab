#!/usr/bin/env bash
# The time feed (/k): its added CPU per second at the receiver's real pace,
# and the spread of the samples' offsets with the simulator on the host's
# clock (what the serial path itself adds: the simulator sends at its
# second, so every offset would be 0 on a perfect path).
#   bench/time_feed.sh [VDOC]     (SECONDS=60 by default; run by bench/run.sh)
set -euo pipefail
vdoc=$(realpath "${1:-build-bench/vdoc}")
seconds=${SECONDS_MEASURED:-60}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
clock_ticks=$(getconf CLK_TCK)
cpu_seconds() { awk -v t="$clock_ticks" '{printf "%.3f", ($14 + $15) / t}' "/proc/$1/stat"; }

# Stands in for chronyd: takes each SOCK datagram and writes its offset (s).
cat >"$work/listen.py" <<'PY'
import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
out = open(sys.argv[2], "a", buffering=1)  # appended: the script empties it
while True:
    d = s.recv(64)
    sec, usec, offset, pulse, leap, pad, magic = struct.unpack("qqdiiii", d)
    out.write("%.9f\n" % offset)
PY
python3 "$work/listen.py" "$work/feed.sock" "$work/offsets" &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/feed.sock" ] && break; sleep 0.1; done

run() {  # $1 folder, then vdoc's arguments
  local dir=$1; shift
  mkdir -p "$dir"
  (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$vdoc" /y=sim:survey=0:warmup=0 "$@" </dev/null >"$dir/out" 2>&1) &
  echo $!
}
plain=$(run "$work/plain")
fed=$(run "$work/fed" "/k=sock:$work/feed.sock")
pids+=("$plain" "$fed")
sleep 20  # past start-up, and the simulated receiver has its time
: >"$work/offsets"
a0=$(cpu_seconds "$plain"); b0=$(cpu_seconds "$fed")
sleep "$seconds"
a1=$(cpu_seconds "$plain"); b1=$(cpu_seconds "$fed")
echo "== Time feed: /y=sim at the real pace, ${seconds} s side by side"
awk -v p0="$a0" -v p1="$a1" -v f0="$b0" -v f1="$b1" -v s="$seconds" 'BEGIN {
  printf "without /k: CPU %.3f s = %.3f%% of one core\n", p1 - p0, 100 * (p1 - p0) / s
  printf "with /k=sock: CPU %.3f s = %.3f%% of one core (added: %.2f ms of CPU per second)\n", f1 - f0,
         100 * (f1 - f0) / s, 1000 * ((f1 - f0) - (p1 - p0)) / s }'
sort -g "$work/offsets" | awk '{ x[NR] = $1 * 1000; s += x[NR] } END {
  if (NR == 0) { print "no samples"; exit }
  m = s / NR; for (i = 1; i <= NR; i++) v += (x[i] - m) ^ 2
  printf "sample offsets (true minus system time), %d samples: mean %.3f ms, standard deviation %.3f ms, " \
         "median %.3f ms, range %.3f to %.3f ms\n", NR, m, sqrt(v / NR), x[int((NR + 1) / 2)], x[1], x[NR] }'
