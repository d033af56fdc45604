#!/usr/bin/env bash
# The terminal campaign at length: seeds of tests/terminal/campaign/campaign.py
# run in turn, from a first seed, for a number of seconds or a count of seeds;
# the seed, scenario and replay line of every failure are printed, and a
# summary at the end. The status is 1 when a seed failed.
#
#   fuzz/terminal_campaign.sh PROGRAM (--seconds S | --count N) [--first SEED] [-j JOBS]
#                             [--skip FILE]
set -u
here=$(cd "$(dirname "$0")" && pwd)
campaign=$here/../tests/terminal/campaign/campaign.py
usage() {
  echo "usage: $0 PROGRAM (--seconds S | --count N) [--first SEED] [-j JOBS] [--skip FILE]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
program=$1
shift
seconds='' count='' first=1000 jobs=4 skip=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --skip) skip=(--skip "$2"); shift 2 ;;
    *) usage ;;
  esac
done
[ -n "$seconds$count" ] || usage
chunk=$((jobs * 8))
next=$first
failed=0
ran=0
deadline=$((SECONDS + ${seconds:-0}))
out=$(mktemp)
trap 'rm -f "$out"' EXIT
while :; do
  if [ -n "$count" ]; then
    [ "$ran" -lt "$count" ] || break
    [ $((count - ran)) -ge "$chunk" ] || chunk=$((count - ran))
  fi
  if [ -n "$seconds" ] && [ "$SECONDS" -ge "$deadline" ]; then
    break
  fi
  last=$((next + chunk - 1))
  python3 "$campaign" "$program" --seeds "$next-$last" -j "$jobs" "${skip[@]}" </dev/null >"$out"
  grep -v ' seeds failed$' "$out"
  summary=$(tail -n 1 "$out")
  case $summary in
    *" seeds failed") failed=$((failed + ${summary%% *})) ;;
    *) echo "the campaign broke off at seeds $next-$last: $summary" >&2; exit 2 ;;
  esac
  ran=$((ran + chunk))
  next=$((last + 1))
done
echo "seeds $first-$((next - 1)): $failed failed"
[ "$failed" -eq 0 ]
