#!/usr/bin/env bash
# The benchmarks of the whole program and of its parts, in one run:
#   bench/run.sh                           (about three minutes; figures on standard output)
#   BASELINE=/path/to/old/vdoc bench/run.sh   (each whole-program figure also for that build)
#   BASELINE_REV=<commit> bench/run.sh         (the same, for that commit built in a worktree)
# Idle cost at the real pace off-screen, in text mode (tmux) and in a window
# (Xvfb), the status server's cost, throughput over a simulated day and over a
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
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vdoc vdoc_bench >/dev/null
vdoc="$PWD/$build/vdoc"
work=$(mktemp -d)
xvfb=""
cleanup() {
  tmux -L "vdoc-bench-$$" kill-server 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  [ ! -d "$work/baseline" ] || git worktree remove --force "$work/baseline"
  rm -rf "$work"
}
trap cleanup EXIT
capture=tests/data/captures/python-tsip-thunderbolt.bin
idle_seconds=${IDLE_SECONDS:-60}

clock_ticks=$(getconf CLK_TCK)
cpu_seconds() {  # user + system time of a running process, in seconds
  awk -v t="$clock_ticks" '{printf "%.3f", ($14 + $15) / t}' "/proc/$1/stat"
}
switches() {  # context switches of all threads of a running process
  cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'
}

# Each measure is taken for this build's vdoc and, when BASELINE names
# another vdoc binary (an older build), for that one beside it.
programs=("$vdoc")
if [ -z "${BASELINE:-}" ] && [ -n "${BASELINE_REV:-}" ]; then
  git worktree add -q --detach "$work/baseline" "$BASELINE_REV"
  cmake -S "$work/baseline" -B "$work/baseline/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$work/baseline/build" -j"${JOBS:-$(nproc)}" --target vdoc >/dev/null
  BASELINE="$work/baseline/build/vdoc"
fi
if [ -n "${BASELINE:-}" ]; then
  programs+=("$(realpath "$BASELINE")")
fi
label() { [ "$1" = "$vdoc" ] && echo "this build" || echo "baseline"; }

# Runs "$@" in the background in its own folder; prints its pid.
idle_off_screen() {  # $1 vdoc, $2 folder
  (cd "$2" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$1" /y=sim /l </dev/null >"$2/out" 2>&1) &
  echo $!
}
idle_text_mode() {  # in a detached tmux terminal of 100 x 40
  tmux -L "vdoc-bench-$$" new-session -d -s "t$3" -x 100 -y 40 \
    "cd '$2' && exec env -u DISPLAY -u WAYLAND_DISPLAY '$1' /y=sim /l /t 2>'$2/out'"
  sleep 0.5
  tmux -L "vdoc-bench-$$" display -p -t "t$3" '#{pane_pid}'
}
idle_window() {  # $4: the X display
  (cd "$2" && exec env -u WAYLAND_DISPLAY DISPLAY="$4" "$1" /y=sim /l </dev/null >"$2/out" 2>&1) &
  echo $!
}

echo "== Idle cost: /y=sim at the real pace, log on, ${idle_seconds} s, all side by side"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/xdisplay" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/xdisplay" ] && break; sleep 0.1; done
display=":$(head -1 "$work/xdisplay")"
names=() pids=()
n=0
for program in "${programs[@]}"; do
  for mode in off_screen text_mode window; do
    n=$((n + 1))
    mkdir -p "$work/idle$n"
    names+=("$(label "$program"), $mode")
    pids+=("$("idle_$mode" "$program" "$work/idle$n" "$n" "$display")")
  done
done
sleep 3  # past start-up
cpu0=() sw0=()
for pid in "${pids[@]}"; do cpu0+=("$(cpu_seconds "$pid")"); sw0+=("$(switches "$pid")"); done
x0=$(cpu_seconds "$xvfb")
sleep "$idle_seconds"
for i in "${!pids[@]}"; do
  pid=${pids[$i]}
  awk -v n="${names[$i]}" -v a="${cpu0[$i]}" -v b="$(cpu_seconds "$pid")" -v s="$idle_seconds" \
      -v w0="${sw0[$i]}" -v w1="$(switches "$pid")" 'BEGIN {
    printf "%-26s CPU %.3f s in %d s = %.3f%% of one core; %.1f context switches per second\n", n ":", b - a, s,
           100 * (b - a) / s, (w1 - w0) / s }'
done
awk -v a="$x0" -v b="$(cpu_seconds "$xvfb")" -v s="$idle_seconds" -v k="${#programs[@]}" 'BEGIN {
  printf "%-26s CPU %.3f s in %d s = %.3f%% of one core, serving %d window(s)\n", "Xvfb:", b - a, s, 100 * (b - a) / s, k }'
for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
tmux -L "vdoc-bench-$$" kill-server 2>/dev/null || true
sleep 1
for i in $(seq "$n"); do
  echo "${names[$((i - 1))]}: log rows written: $(grep -c '^[0-9]' "$work/idle$i/RIZED.LOG" 2>/dev/null || echo 0)"
done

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
idle_rate=$(awk -v a="$cpu0" -v b="$cpu1" -v s="$idle_seconds" 'BEGIN { print (b - a) / s }')
# The server's CPU per request, the HTTP library and the program thread's
# part included, less the idle cost of the time taken: $1 path, $2 requests,
# $3 pause between two of them.
per_request() {
  local c0 c1 t0 t1
  c0=$(cpu_seconds "$pid"); t0=$(date +%s.%N)
  for _ in $(seq "$2"); do
    curl -s -o /dev/null "http://127.0.0.1:$port$1"
    [ "$3" = 0 ] || sleep "$3"
  done
  c1=$(cpu_seconds "$pid"); t1=$(date +%s.%N)
  awk -v a="$c0" -v b="$c1" -v t0="$t0" -v t1="$t1" -v r="$idle_rate" -v n="$2" 'BEGIN {
    printf "%.3f", ((b - a) - r * (t1 - t0)) * 1000 / n }'
}
for path in /metrics /status.json /history.json /screen.png; do
  echo "$path: $(per_request "$path" 200 0) ms of CPU per request (200 one after the other)"
done
# One open page: its event stream for a while (what the page loads once
# besides is a few kB); vdoc's CPU beyond its idle cost, and the bytes.
c0=$(cpu_seconds "$pid"); t0=$(date +%s.%N)
bytes=$(timeout "$((idle_seconds / 2))" curl -sN "http://127.0.0.1:$port/events" | wc -c || true)
c1=$(cpu_seconds "$pid"); t1=$(date +%s.%N)
awk -v a="$c0" -v b="$c1" -v t0="$t0" -v t1="$t1" -v r="$idle_rate" -v n="$bytes" 'BEGIN {
  printf "one open page (/events): %.3f%% of one core beyond idle, %.0f bytes per second\n",
         100 * ((b - a) - r * (t1 - t0)) / (t1 - t0), n / (t1 - t0) }'
# A picture is served again for half a second; spaced wider, each request
# has the screen rendered on the program thread and encoded as PNG.
echo "/screen.png: $(per_request /screen.png 20 0.6) ms of CPU per request (20, each a new picture)"
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true

echo
echo "== Throughput: one simulated day, log on (three rounds, the builds alternately: take the best)"
for round in 1 2 3; do
  for program in "${programs[@]}"; do
    ( cd "$work" && rm -f RIZED.LOG && /usr/bin/time -f "$(label "$program") round $round: %e s wall, %U s user, %M KiB peak resident" \
        "$program" /y=sim /b /l 2>&1 | tail -1 )
  done
done

echo
echo "== Throughput: the recorded Thunderbolt (105 s) concatenated to about a day, log on"
for _ in $(seq 823); do cat "$capture"; done >"$work/day.bin"
bytes=$(stat -c %s "$work/day.bin")
seconds() {  # wall time of "$@", in seconds
  local s e
  s=$(date +%s.%N); "$@"; e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}
# Alternately, best of three each, so that both see the same machine.
decode_best=999
declare -A vdoc_best text_best
for _ in 1 2 3; do
  t=$(seconds sh -c 'gpsdecode <"$1" >/dev/null' sh "$work/day.bin")
  decode_best=$(awk -v a="$decode_best" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
  for program in "${programs[@]}"; do
    t=$(cd "$work" && rm -f RIZED.LOG && seconds sh -c '"$1" "/y=$2" /b /l >/dev/null 2>&1' sh "$program" "$work/day.bin")
    vdoc_best[$program]=$(awk -v a="${vdoc_best[$program]:-999}" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
    # The same in text mode, whose screen a batch run also keeps.
    t=$(cd "$work" && rm -f RIZED.LOG && seconds sh -c '"$1" "/y=$2" /b /l /t >/dev/null 2>&1' sh "$program" "$work/day.bin")
    text_best[$program]=$(awk -v a="${text_best[$program]:-999}" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
  done
done
awk -v b="$bytes" -v t="$decode_best" 'BEGIN {
  printf "gpsdecode (decoding only): %d bytes in %.3f s = %.1f MB/s\n", b, t, b / t / 1e6 }'
for program in "${programs[@]}"; do
  peak=$(cd "$work" && rm -f RIZED.LOG && /usr/bin/time -f "%M" "$program" "/y=$work/day.bin" /b /l 2>&1 >/dev/null | tail -1)
  awk -v n="$(label "$program")" -v b="$bytes" -v t="${vdoc_best[$program]}" -v g="$decode_best" -v m="$peak" 'BEGIN {
    printf "%s: %d bytes in %.3f s = %.1f MB/s, %.0f simulated seconds per second, %.2f times gpsdecode; %d KiB peak resident\n",
           n, b, t, b / t / 1e6, 86415 / t, t / g, m }'
  awk -v n="$(label "$program")" -v t="${text_best[$program]}" -v o="${vdoc_best[$program]}" 'BEGIN {
    printf "%s, text mode (/t): %.3f s, %.2f times off-screen\n", n, t, t / o }'
done

echo
echo "== Peak memory over the recorded day: resident, and the heap alone"
# The resident peak counts the pages of the shared libraries too, which
# differ between builds with different features; the heap peak (valgrind's
# massif, where installed) is what the program itself takes.
for program in "${programs[@]}"; do
  peak=$(cd "$work" && rm -f RIZED.LOG && /usr/bin/time -f "%M" "$program" "/y=$work/day.bin" /b /l 2>&1 >/dev/null | tail -1)
  heap="(valgrind not installed)"
  if command -v valgrind >/dev/null; then
    (cd "$work" && rm -f RIZED.LOG && valgrind -q --tool=massif --massif-out-file="$work/massif.out" \
       "$program" "/y=$work/day.bin" /b /l >/dev/null 2>&1)
    heap="$(awk -F= '/^mem_heap_B=/ && $2 > m { m = $2 } END { printf "%d KiB", m / 1024 }' "$work/massif.out") heap"
  fi
  echo "$(label "$program"): $peak KiB peak resident, $heap"
done

echo
SECONDS_MEASURED="$idle_seconds" bench/time_feed.sh "$vdoc"

echo
echo "== Parts (Google Benchmark)"
TMPDIR="$work" "$build/bench/vdoc_bench" --benchmark_filter="${BENCH_FILTER:-.}" 2>/dev/null
