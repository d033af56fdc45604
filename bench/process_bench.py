#!/usr/bin/env python3
"""Whole processes without a terminal, interleaved: the program against
/bin/true and `cal -y`.

  bench/process_bench.py [--runs N] [--year YEAR] LABEL=PROGRAM [LABEL=PROGRAM ...]

Each run is started the same way: posix_spawn in a new session (so no
controlling terminal: the program runs headless), standard input and
output on /dev/null, timed from the spawn to the end of the wait. The
commands take turns run after run, so a machine that gets busier or
quieter meanwhile moves all of them alike; the first 100 rounds only warm
the caches. Prints each median and its ratio to /bin/true's, the goal
next to the program's.

Needs python3 (3.9 or later: posix_spawn with setsid, pidfd_open) and cal (Debian: ncal).
"""

import argparse
import os
import select
import shutil
import statistics
import sys
import time

WARM_UP = 100
TIMEOUT = 10.0


def run_once(argv, null, environment=None):
    """One run; returns (milliseconds, resource usage of the child). A run
    that outlasts TIMEOUT is killed and ends the benchmark."""
    actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, environment or os.environ, file_actions=actions,
                         setsid=True)
    pidfd = os.pidfd_open(pid)
    ended = select.select([pidfd], [], [], TIMEOUT)[0]
    if not ended:
        os.kill(pid, 9)
    _, _, usage = os.wait4(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e6
    os.close(pidfd)
    if not ended:
        sys.exit(f"{argv[0]} did not end within {TIMEOUT} s")
    return elapsed, usage


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=2000)
    parser.add_argument("--year", default="1993")
    parser.add_argument("programs", nargs="+", metavar="LABEL=PROGRAM")
    args = parser.parse_args()

    commands = []
    for entry in args.programs:
        label, _, program = entry.rpartition("=")
        commands.append((label or program, [os.path.realpath(program), args.year]))
    cal = shutil.which("cal")
    if cal:
        commands.append((f"cal -y {args.year}", [cal, "-y", args.year]))
    commands.append(("/bin/true", ["/bin/true"]))

    null = os.open(os.devnull, os.O_RDWR)
    times = {label: [] for label, _ in commands}
    for round_number in range(WARM_UP + args.runs):
        for label, argv in commands:
            elapsed, _ = run_once(argv, null)
            if round_number >= WARM_UP:
                times[label].append(elapsed)

    true = statistics.median(times["/bin/true"])
    print(f"   {args.runs} interleaved runs each, median from spawn to the end of the wait")
    for label, _ in commands:
        median = statistics.median(times[label])
        line = f"   {label:<26} {median:6.3f} ms {median / true:6.2f} x /bin/true"
        if label not in ("/bin/true", f"cal -y {args.year}"):
            line += f"   goal <= 1.0x: {'met' if median <= true else 'NOT MET'}"
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
