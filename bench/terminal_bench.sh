#!/usr/bin/env bash
# Whole-process figures of the program on a terminal (tmux, 80 x 50):
#  - the bytes and write calls that reach the terminal for one year sheet
#    (counted with strace), up to the key wait and in all;
#  - the processor time it uses during a 3-second key wait.
#   bench/terminal_bench.sh [PROGRAM] [YEAR]
set -euo pipefail

program=$(realpath "${1:-build/zuvuza}")
year=${2:-1993}
command -v tmux >/dev/null || { echo "needs tmux"; exit 1; }
command -v strace >/dev/null || { echo "needs strace"; exit 1; }

work=$(mktemp -d)
socket="zuvuza-bench-$$"
t() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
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
  echo "the year sheet did not appear"
  t capture-pane -p
  exit 1
}
# Sum of the byte counts that write calls to the terminal returned (strace -y
# names each descriptor's file: /dev/tty or a pty); writes to other files,
# the program's own memory file among them, are left out.
written() {
  awk '/^writev?\([0-9]+<\/dev\/(tty|pts\/[0-9]+)>,/ {
         n = $NF; if (n ~ /^[0-9]+$/) { sum += n; calls++ } }
       END { printf "%d bytes in %d write calls\n", sum, calls }' "$1"
}

# 1. Bytes to the terminal.
t new-session -d -x 80 -y 50 -e LANG=C.UTF-8 \
  "strace -qq -y -o '$work/trace' -e trace=write,writev '$program' $year; sleep 600"
wait_banner
sleep 0.2  # let the trace catch up with the screen
cp "$work/trace" "$work/trace-sheet"
t send-keys x
for _ in $(seq 1 200); do
  grep -q "exited" "$work/trace" 2>/dev/null && break
  pgrep -f "strace -qq -y -o $work/trace" >/dev/null || break
  sleep 0.025
done
echo "year sheet $year, 80 x 50, TERM as tmux sets it:"
echo "  up to the key wait: $(written "$work/trace-sheet")"
echo "  whole run:          $(written "$work/trace")"
# A server just killed may still hold its socket: the next part has its own.
cleanup_server() {
  t kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
}
cleanup_server
socket="zuvuza-bench-wait-$$"

# 2. Processor time while waiting for a key.
t new-session -d -x 80 -y 50 -e LANG=C.UTF-8 \
  "echo \$\$ >'$work/pid'; exec '$program' $year"
wait_banner
pid=$(cat "$work/pid")
before=$(awk '{print $1}' "/proc/$pid/schedstat")
sleep 3
after=$(awk '{print $1}' "/proc/$pid/schedstat")
t send-keys x
awk -v ns=$((after - before)) 'BEGIN {
  printf "key wait of 3 s: %.2f ms of processor time (%.3f%% of one processor)\n",
         ns / 1e6, ns / 3e9 * 100 }'
