#!/usr/bin/env bash
# The program's speed and size on this machine, in one run, side by side,
# each figure next to its goal, for the program linked three ways: as a
# static PIE (the default), with only the C++ runtime linked in, and shared
# (ZUVUZA_LINK; cmake/link_mode.cmake):
#  1. the whole process, `zuvuza 1993 </dev/null` without a terminal, against
#     `cal -y 1993` and /bin/true (hyperfine, then bench/process_bench.py with
#     the runs interleaved);
#  2. peak resident memory of the same runs (GNU time);
#  3. the year grid and a whole run in-process on a headless emulated PC
#     (Google Benchmark);
#  4. instructions of one run without a terminal, and whether its first
#     exception sorted the unwind tables (callgrind; left out without
#     valgrind);
#  5. on a terminal (bench/terminal_bench.sh): bytes and writes, time to the
#     sheet against `cal -y` on a pty, wakeups and processor time during a
#     key wait, the Escape latency.
#
#   bench/run.sh [BUILD_DIR]     (default build-bench; built here as Release,
#                                 and BUILD_DIR-static-runtime, BUILD_DIR-shared)
#
# Needs (Debian packages), valgrind optional:
#   apt-get install -y cmake ninja-build g++ libncurses-dev libbenchmark-dev \
#     hyperfine ncal time strace tmux python3 valgrind
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
missing=()
for tool in hyperfine cal /usr/bin/time strace tmux setsid python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing: ${missing[*]} (apt-get install -y hyperfine ncal time strace tmux python3)" >&2
  exit 1
fi

echo "== building $build (Release, linked as a static PIE), $build-static-runtime and $build-shared"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVUZA_BENCH=ON \
  -DZUVUZA_TESTS=OFF -DZUVUZA_LINK=static-pie >/dev/null
cmake --build "$build" >/dev/null
for link in static-runtime shared; do
  cmake -S . -B "$build-$link" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVUZA_TESTS=OFF \
    -DZUVUZA_BENCH=OFF -DZUVUZA_LINK=$link >/dev/null
  cmake --build "$build-$link" --target zuvuza >/dev/null
done
links=(static-pie static-runtime shared)
declare -A program=(
  [static-pie]=$(realpath "$build/zuvuza")
  [static-runtime]=$(realpath "$build-static-runtime/zuvuza")
  [shared]=$(realpath "$build-shared/zuvuza")
)
for link in "${links[@]}"; do
  libraries=$(ldd "${program[$link]}" 2>/dev/null | awk '/=>/ {printf " %s", $1}' || true)
  echo "  $link: $(stat -c %s "${program[$link]}") bytes; shared libraries:${libraries:- none}"
done
grep -q "ZUVUZA_HAVE_STATIC_PIE:INTERNAL=1" "$build/CMakeCache.txt" ||
  echo "  (this toolchain cannot link a static PIE: $build has the C++ runtime linked in)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo
echo "== 1. whole process, no terminal (setsid), standard input /dev/null"
# setsid: neither hyperfine nor the runs it starts have a controlling
# terminal, so the program runs headless; hyperfine gives each run
# /dev/null as its standard input.
hyperfine_runs=()
for link in "${links[@]}"; do
  hyperfine_runs+=(-n "zuvuza [$link]" "${program[$link]} 1993")
done
setsid -w hyperfine -N --warmup 50 --runs 1000 --style none --export-json "$work/process.json" \
  "${hyperfine_runs[@]}" -n "cal -y 1993" "cal -y 1993" -n /bin/true /bin/true >/dev/null 2>&1
python3 - "$work/process.json" <<'PYTHON'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
true = results["/bin/true"]["median"]
cal = results["cal -y 1993"]["median"]
print(f"   {'':<26} {'median':>8} {'mean ± sd':>16} {'x true':>7} {'x cal -y':>8}")
for name, r in results.items():
    line = (f"   {name:<26} {r['median'] * 1e3:6.3f} ms {r['mean'] * 1e3:6.3f} ± {r['stddev'] * 1e3:5.3f}"
            f" {r['median'] / true:7.2f} {r['median'] / cal:8.2f}")
    if name.startswith("zuvuza"):
        line += f"   goal <= 1.0x /bin/true: {'met' if r['median'] <= true else 'NOT MET'}"
    print(line)
PYTHON
echo "   the same, the runs interleaved (bench/process_bench.py):"
process_runs=()
for link in "${links[@]}"; do
  process_runs+=("zuvuza [$link]=${program[$link]}")
done
setsid -w python3 bench/process_bench.py --runs 1000 "${process_runs[@]}"

echo
echo "== 2. peak resident memory (GNU time %M)"
rss() {
  local name=$1
  shift
  local kb
  kb=$(setsid -w /usr/bin/time -f %M "$@" </dev/null 2>&1 >/dev/null | tail -1)
  printf '   %-26s %6s KB' "$name" "$kb"
  if [[ $name == zuvuza* ]]; then
    [ "$kb" -le 2048 ] && printf '   goal <= 2 MB: met' || printf '   goal <= 2 MB: NOT MET'
  fi
  printf '\n'
}
for link in "${links[@]}"; do
  rss "zuvuza [$link]" "${program[$link]}" 1993
done
rss "cal -y 1993" cal -y 1993
rss /bin/true /bin/true

echo
echo "== 3. in-process, headless emulated PC (Google Benchmark, median of 5)"
"$build/bench/sheet_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json 2>/dev/null >"$work/sheet.json"
python3 - "$work/sheet.json" <<'PYTHON'
import json, sys
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    us = b["real_time"] * scale[b["time_unit"]]
    line = f"   {b['run_name']:<26} {us:7.1f} µs"
    if b["run_name"] == "YearGridOfTwelveWindows":
        line += f"   goal < 50 µs: {'met' if us < 50 else 'NOT MET'}"
    print(line)
PYTHON

echo
echo "== 4. instructions of one run without a terminal (callgrind)"
if command -v valgrind >/dev/null; then
  for link in "${links[@]}"; do
    out="$work/callgrind.$link"
    setsid -w valgrind --tool=callgrind --callgrind-out-file="$out" "${program[$link]}" 1993 \
      </dev/null >/dev/null 2>&1
    instructions=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
    sorts="none"
    # frame_heapsort and frame_downheap: the first throw sorting the unwind tables.
    if grep -q "frame_heapsort" "$out"; then sorts="frame_heapsort ran (unwind tables sorted)"; fi
    printf '   %-26s %10s instructions; sorting of unwind tables: %s\n' \
      "zuvuza [$link]" "$instructions" "$sorts"
  done
else
  echo "   left out: valgrind was not found (Debian: valgrind)"
fi

echo
echo "== 5. on a terminal"
bash bench/terminal_bench.sh "static-pie=${program[static-pie]}" \
  "static-runtime=${program[static-runtime]}" "shared=${program[shared]}" | sed 's/^/   /'
