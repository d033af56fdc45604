#!/usr/bin/env bash
# The program's figures on a terminal, each printed next to its goal:
#  - in tmux at 80 x 50: the bytes and write calls that reach the terminal
#    for one year sheet (counted with strace), up to the key wait and in
#    all; wakeups (voluntary context switches), processor ticks and time on
#    the processor during a 3-second key wait;
#  - on a pseudo-terminal of 80 x 50 (bench/pty_bench.py): time from exec to
#    the whole sheet against `cal -y` and a one-line echo, runs interleaved;
#    wakeups and ticks during a 3-second key wait; the Escape latency, from a
#    lone ESC byte to the end of the process.
#
#   bench/terminal_bench.sh [[LABEL=]PROGRAM ...]     (default build/zuvuza)
#
# Several programs (builds of the program linked differently, say) are
# measured in one run, their pty runs interleaved. YEAR (default 1993) and
# RUNS (interleaved pty runs of each, default 300) come from the environment.
#
# Needs (Debian packages): tmux strace ncal python3
#   apt-get install -y tmux strace ncal python3
set -euo pipefail

bench_dir=$(cd "$(dirname "$0")" && pwd)
year=${YEAR:-1993}
runs=${RUNS:-300}
[ $# -gt 0 ] || set -- build/zuvuza
missing=()
for tool in tmux strace cal python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (apt-get install -y tmux strace ncal python3)" >&2
  exit 1
fi
labels=()
programs=()
for item in "$@"; do
  if [[ $item == *=* ]]; then
    labels+=("${item%%=*}")
    path=${item#*=}
  else
    labels+=("")
    path=$item
  fi
  [ -x "$path" ] || { echo "no program at $path" >&2; exit 1; }
  programs+=("$(realpath "$path")")
done

work=$(mktemp -d)
socket=
t() { tmux -L "$socket" -f /dev/null "$@"; }
# Each session has a server of its own: one just killed may still hold its
# socket.
new_server() {
  end_server
  socket="zuvuza-bench-$$-$1"
}
end_server() {
  [ -n "$socket" ] || return 0
  t kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
}
cleanup() {
  end_server
  rm -rf "$work"
}
trap cleanup EXIT

banner_shown() {
  t capture-pane -p | sed -n 50p | grep -qF "press any key to quit"
}
wait_banner() {
  for _ in $(seq 1 400); do
    banner_shown && return 0
    sleep 0.025
  done
  echo "the year sheet did not appear" >&2
  t capture-pane -p >&2
  exit 1
}
# Sum of the byte counts that write calls to the terminal returned (strace -y
# names each descriptor's file: /dev/tty or a pty); writes to other files,
# the program's own memory file among them, are left out. With GOAL, the
# verdict against at most 12,000 bytes in at most 8 calls.
written() {
  awk -v goal="${2:-}" '/^(write|writev|pwrite64)\([0-9]+<\/dev\/(tty|pts\/[0-9]+)>,/ {
         n = $NF; if (n ~ /^[0-9]+$/) { sum += n; calls++ } }
       END {
         printf "%d bytes in %d write calls", sum, calls
         if (goal != "")
           printf "   goal <= 12000 bytes in <= 8: %s",
                  (sum <= 12000 && calls <= 8) ? "met" : "NOT MET"
         printf "\n" }' "$1"
}

# Of process $pid: voluntary context switches, nanoseconds on the processor,
# utime + stime in ticks.
figures() {
  awk '/^voluntary_ctxt_switches/ {printf "%s ", $2}' "/proc/$pid/status"
  awk '{printf "%s ", $1}' "/proc/$pid/schedstat"
  sed 's/.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'
}

echo "== year sheet $year in tmux at 80 x 50, TERM as tmux sets it"
for i in "${!programs[@]}"; do
  program=${programs[$i]}
  label=${labels[$i]:+ [${labels[$i]}]}
  echo "zuvuza$label:"

  # Bytes to the terminal.
  new_server "bytes-$i"
  rm -f "$work/trace"
  t new-session -d -x 80 -y 50 -e LANG=C.UTF-8 \
    "strace -qq -y -o '$work/trace' -e trace=write,writev,pwrite64 '$program' $year; sleep 600"
  wait_banner
  sleep 0.3 # the key wait has begun: nothing more is written until a key
  cp "$work/trace" "$work/trace-sheet"
  t send-keys x
  for _ in $(seq 1 200); do
    grep -q "^+++ exited" "$work/trace" 2>/dev/null && break
    sleep 0.025
  done
  echo "  start to key wait:  $(written "$work/trace-sheet" goal)"
  echo "  whole run:          $(written "$work/trace")"

  # Wakeups and processor time while waiting for a key.
  new_server "wait-$i"
  t new-session -d -x 80 -y 50 -e LANG=C.UTF-8 "echo \$\$ >'$work/pid'; exec '$program' $year"
  wait_banner
  pid=$(cat "$work/pid")
  sleep 0.2
  read -r switches_before ns_before ticks_before < <(figures)
  sleep 3
  read -r switches_after ns_after ticks_after < <(figures)
  t send-keys x
  awk -v switches=$((switches_after - switches_before)) -v ns=$((ns_after - ns_before)) \
    -v ticks=$((ticks_after - ticks_before)) -v hz="$(getconf CLK_TCK)" 'BEGIN {
    printf "  3-second key wait:  %.1f wakeups/s, %d ticks of 1/%d s, %.2f ms on the processor (%.3f%%)\n",
           switches / 3, ticks, hz, ns / 1e6, ns / 3e9 * 100
    printf "                      goal <= 1 wakeup/s: %s; goal no processor time: %s\n",
           switches / 3 <= 1 ? "met" : "NOT MET", ticks == 0 ? "met" : "NOT MET" }'
done
end_server

echo
echo "== year sheet $year on a pseudo-terminal (bench/pty_bench.py)"
pty_programs=()
for i in "${!programs[@]}"; do
  pty_programs+=("${labels[$i]}=${programs[$i]}")
done
python3 "$bench_dir/pty_bench.py" --runs "$runs" --year "$year" "${pty_programs[@]}"
