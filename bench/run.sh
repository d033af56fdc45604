#!/usr/bin/env bash
# The program's speed and size on this machine, in one run, side by side:
#  1. the whole process, `zuvuza 1993 </dev/null` without a terminal, against
#     `cal -y 1993` and /bin/true (hyperfine), with the C++ runtime linked in
#     (the default) and shared;
#  2. peak resident memory of the same runs (GNU time);
#  3. the year grid and a whole run in-process on a headless emulated PC
#     (Google Benchmark);
#  4. bytes and write calls that reach a terminal (tmux, 80 x 50) from the
#     start to the key wait, and processor time during a 3-second key wait.
#
#   bench/run.sh [BUILD_DIR]     (default build-bench; built here as Release)
#
# Needs: cmake ninja-build g++ libncurses-dev libbenchmark-dev hyperfine
# ncal time strace tmux (Debian package names).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
missing=()
for tool in hyperfine cal /usr/bin/time strace tmux setsid; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (apt-get install -y hyperfine ncal time strace tmux)" >&2
  exit 1
fi

echo "== building $build (Release) and $build-shared (C++ runtime shared)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVUZA_BENCH=ON \
  -DZUVUZA_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
cmake -S . -B "$build-shared" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVUZA_TESTS=OFF \
  -DZUVUZA_STATIC_RUNTIME=OFF >/dev/null
cmake --build "$build-shared" --target zuvuza >/dev/null
program=$(realpath "$build/zuvuza")
shared=$(realpath "$build-shared/zuvuza")
echo "$program: $(stat -c %s "$program") bytes; shared libraries:" \
  "$(ldd "$program" | awk '/=>/ {print $1}' | tr '\n' ' ')"

work=$(mktemp -d)
socket="zuvuza-run-$$"
t() { tmux -L "$socket" -f /dev/null "$@"; }
trap 't kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo
echo "== 1. whole process, no terminal (setsid), standard input /dev/null"
# setsid: neither hyperfine nor the runs it starts have a controlling
# terminal, so the program runs headless; hyperfine gives each run
# /dev/null as its standard input.
setsid -w hyperfine -N --warmup 50 --runs 1000 --style basic \
  --export-markdown "$work/process.md" \
  -n zuvuza "$program 1993" -n "zuvuza, C++ runtime shared" "$shared 1993" \
  -n "cal -y" "cal -y 1993" -n true /bin/true >/dev/null 2>&1
cat "$work/process.md"

echo
echo "== 2. peak resident memory (GNU time %M, KB)"
for run in "zuvuza:$program 1993" "zuvuza, C++ runtime shared:$shared 1993" \
  "cal -y:cal -y 1993" "true:/bin/true"; do
  name=${run%%:*}
  command=${run#*:}
  # shellcheck disable=SC2086
  kb=$(setsid -w /usr/bin/time -f %M $command </dev/null 2>&1 >/dev/null | tail -1)
  printf '  %-28s %6s KB\n' "$name" "$kb"
done

echo
echo "== 3. in-process, headless emulated PC (Google Benchmark)"
"$build/bench/sheet_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  2>/dev/null | grep -E "^(Benchmark|-|[A-Z])" | grep -E "Benchmark|_median|_stddev|---"

echo
echo "== 4. on a terminal: tmux at 80 x 50"
banner_shown() { t capture-pane -p | sed -n 50p | grep -qF "press any key to quit"; }
wait_banner() {
  for _ in $(seq 1 400); do
    banner_shown && return 0
    sleep 0.025
  done
  echo "the year sheet did not appear" >&2
  t capture-pane -p >&2
  exit 1
}
# Bytes that write calls to the terminal returned (strace -y names each
# descriptor's file: /dev/tty or a pty); writes to other files, the memory
# file that ncurses draws into among them, are left out.
written() {
  awk '/^(write|writev|pwrite64)\([0-9]+<\/dev\/(tty|pts\/[0-9]+)>,/ {
         n = $NF; if (n ~ /^[0-9]+$/) { sum += n; calls++ } }
       END { printf "%d bytes in %d write calls\n", sum, calls }' "$1"
}
t new-session -d -x 80 -y 50 -e LANG=C.UTF-8 \
  "strace -qq -y -o '$work/trace' -e trace=write,writev,pwrite64 '$program' 1993; sleep 600"
wait_banner
sleep 0.3  # the key wait has begun: nothing more is written until a key
cp "$work/trace" "$work/trace-sheet"
t send-keys x
for _ in $(seq 1 200); do
  grep -q "^+++ exited" "$work/trace" 2>/dev/null && break
  sleep 0.025
done
echo "  start to key wait: $(written "$work/trace-sheet")"
echo "  whole run:         $(written "$work/trace")"
t kill-server >/dev/null 2>&1 || true

# A server of its own for the second run: the first may still be closing.
socket="$socket-idle"
t new-session -d -x 80 -y 50 -e LANG=C.UTF-8 "echo \$\$ >'$work/pid'; exec '$program' 1993"
wait_banner
pid=$(cat "$work/pid")
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
run_ns() { awk '{print $1}' "/proc/$pid/schedstat"; }
ticks_before=$(ticks)
ns_before=$(run_ns)
sleep 3
ns_after=$(run_ns)
ticks_after=$(ticks)
t send-keys x
awk -v ns=$((ns_after - ns_before)) -v ticks=$((ticks_after - ticks_before)) \
  -v hz="$(getconf CLK_TCK)" 'BEGIN {
  printf "  3-second key wait: %.2f ms on the processor (%.3f%%); utime+stime %d ticks of 1/%d s\n",
         ns / 1e6, ns / 3e9 * 100, ticks, hz }'
