#!/usr/bin/env python3
"""One build of the program measured whole, or two side by side.

  bench/compare.py [--runs N] [--headless-runs N] [--year YEAR] BEFORE [AFTER]

With two programs, prints each figure before and after, the change, and
whether the change is beyond the noise. Every figure comes from whole
processes started the way bench/pty_bench.py and bench/process_bench.py
start them, with TERM=xterm-256color and LANG=C.UTF-8:

- on a fresh pty of 80 x 50: the time from exec to the whole sheet (the
  banner and the twelve month frames read on the pty master), net of a
  one-line echo's started the same way (the floor, interleaved), and the
  processor time of those runs (user and system, getrusage); the peak
  resident memory of a whole run (GNU time, which forks and so reports the
  program's own; a child of posix_spawn, a vfork, would report Python's
  memory as its peak); the bytes and
  write calls that reach the terminal in one whole run, to the key and the
  restored display (strace); wakeups and processor time during a 3-second
  key wait; the Escape latency; the instructions of one run (callgrind);
- on a pty of 80 x 24: the same time to the sheet, bytes and instructions
  on the path where the program asks for 80 x 50 and the pty takes that
  size, as xterm would, and the size back at the end;
- without a terminal (a new session, standard input and output /dev/null):
  the whole process, against /bin/true, its time on the processor and
  minor page faults (getrusage of the child; the faults' mean), its peak
  memory and instructions;
- the file: its size and the `size` of its text, data and bss.

Timed runs take turns (the two programs and their sizes of pty in one
round, in an order drawn anew each round), so a machine that gets busier
or quieter moves both alike. A time is the median with its quartiles; the
noise of a change of medians is its 99 % interval from 1000 resamples of
the runs (the echo's too, for a net time), and a change counts as worse or
better only outside it. Counts
of bytes, calls and file sizes are exact; instructions vary by less than
0.5 % from run to run, the noise given them.

Needs python3 3.9 or later, strace, GNU time, and valgrind for the instructions (perf
stat where valgrind is missing; left out without either). Debian:
  apt-get install -y python3 strace time valgrind
"""

import argparse
import gc
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import process_bench  # noqa: E402
import pty_bench  # noqa: E402

SMALL_ROWS = 24
SLOW_TIMEOUT = 120.0  # a run under strace or valgrind
PEAK_RUNS = 10
GNU_TIME = "/usr/bin/time"
INSTRUCTION_NOISE = 0.005
TERMINAL_WRITE = re.compile(
    rb"^(?:[0-9]+ +)?(?:write|writev|pwrite64|pwritev2?)\([0-9]+</dev/(?:tty|pts/[0-9]+)>,"
    rb".*\) += ([0-9]+)$")


def spawn_on_pty(argv, rows, timeout):
    """One whole run on a pty: the sheet, a key, the end; returns the bytes
    read and the resource usage of argv[0]'s process."""
    pid, master = pty_bench.spawn(argv, rows)
    data = pty_bench.read_sheet(pid, master, timeout)
    rest, status, usage = pty_bench.finish(pid, master, b"x", timeout=timeout)
    if status != 0:
        sys.exit(f"{argv}: ended with wait status {status:#x}")
    return data, data + rest, usage


def terminal_writes(path, year, rows):
    """Bytes and write calls to the terminal in one whole run (strace -f),
    and the bytes read on the pty up to the sheet."""
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "trace")
        argv = [shutil.which("strace"), "-f", "-qq", "-y", "-o", trace,
                "-e", "trace=write,writev,pwrite64,pwritev,pwritev2", path, year]
        to_sheet, _, _ = spawn_on_pty(argv, rows, SLOW_TIMEOUT)
        with open(trace, "rb") as lines:
            sizes = [int(m[1]) for m in map(TERMINAL_WRITE.match, lines.read().splitlines()) if m]
    return sum(sizes), len(sizes), len(to_sheet)


def peak_memory_kb(path, year, rows):
    """The maximum resident set of PEAK_RUNS whole runs, in KB, on a pty of
    that many rows or (rows None) without a terminal (GNU time)."""
    peaks = []
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out")
        argv = [GNU_TIME, "-f", "%M", "-o", out, path, year]
        for _ in range(PEAK_RUNS):
            if rows is None:
                subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               env=pty_bench.ENVIRONMENT, start_new_session=True,
                               timeout=SLOW_TIMEOUT, check=True)
            else:
                spawn_on_pty(argv, rows, SLOW_TIMEOUT)
            peaks.append(int(open(out).read().split()[-1]))
    return peaks


def instructions(path, year, rows):
    """Instructions of one whole run, on a pty of that many rows or (rows
    None) without a terminal; None where nothing can count them."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out")
        if shutil.which("valgrind"):
            argv = [shutil.which("valgrind"), "--tool=callgrind", f"--callgrind-out-file={out}",
                    "--log-file=/dev/null", path, year]
        elif shutil.which("perf"):
            argv = [shutil.which("perf"), "stat", "-x,", "-e", "instructions:u", "-o", out,
                    "--", path, year]
        else:
            return None
        if rows is None:
            subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=pty_bench.ENVIRONMENT,
                           start_new_session=True, timeout=SLOW_TIMEOUT, check=True)
        else:
            spawn_on_pty(argv, rows, SLOW_TIMEOUT)
        text = open(out).read()
    found = (re.search(r"^(?:summary|totals): ([0-9]+)", text, re.M)
             or re.search(r"^([0-9]+),[^,]*,instructions", text, re.M))
    return int(found[1]) if found else None


def file_figures(path):
    result = subprocess.run(["size", path], capture_output=True, text=True, timeout=60)
    text, data, bss = (int(field) for field in result.stdout.splitlines()[1].split()[:3])
    return os.path.getsize(path), text, data, bss


def pty_times(paths, year, runs):
    """Interleaved runs on a pty: a one-line echo (the floor), then each
    program to the sheet at 80 x 50, then each at 80 x 24; the
    milliseconds to the output and on the processor of every run of each."""
    echo = pty_bench.Command("echo", [shutil.which("echo") or "/bin/echo", "zuvuza"], False)
    commands = [echo] + [pty_bench.Command(f"{i}/{rows}", [path, year], True, rows)
                         for rows in (pty_bench.ROWS, SMALL_ROWS)
                         for i, path in enumerate(paths)]
    for command in commands:
        command.learn()
    order = random.Random(2)
    for round_ in range(5 + runs):
        if round_ == 5:  # the first five only warm the caches
            for command in commands:
                command.times.clear()
                command.processor_ms.clear()
        for command in order.sample(commands, len(commands)):
            command.run_once()
    return ([[t / 1e6 for t in command.times] for command in commands],
            [command.processor_ms for command in commands])


def headless_runs(paths, year, runs):
    """Interleaved runs without a terminal, /bin/true last; for each: the
    milliseconds, milliseconds on the processor and minor page faults of
    every run."""
    commands = [[path, year] for path in paths] + [["/bin/true"]]
    figures = [([], [], []) for _ in commands]
    null = os.open(os.devnull, os.O_RDWR)
    order = random.Random(3)
    for round_ in range(process_bench.WARM_UP + runs):
        for i in order.sample(range(len(commands)), len(commands)):
            elapsed, usage = process_bench.run_once(commands[i], null, pty_bench.ENVIRONMENT)
            if round_ >= process_bench.WARM_UP:
                processor_ms = (usage.ru_utime + usage.ru_stime) * 1e3
                for values, value in zip(figures[i], (elapsed, processor_ms, usage.ru_minflt)):
                    values.append(value)
    os.close(null)
    return figures


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], statistics.median(values), q[2]


def change_interval(before, after, centre, floor=None, rounds=1000):
    """99 % interval of centre(after) over centre(before), each less the
    floor's centre, less one, from resamples of the rounds: the runs of one
    round are drawn together, so what the machine did meanwhile stays in
    each draw as it was in the rounds."""
    rng = random.Random(1)
    count = len(before)
    changes = []
    for _ in range(rounds):
        draw = rng.choices(range(count), k=count)
        base = centre([floor[i] for i in draw]) if floor else 0
        changes.append((centre([after[i] for i in draw]) - base)
                       / (centre([before[i] for i in draw]) - base) - 1)
    changes.sort()
    return changes[int(0.005 * rounds)], changes[int(0.995 * rounds) - 1]


class Row:
    """A figure of each program: a list of samples (timed, noisy) or one
    number (a count), with its unit and format; samples may be net of the
    centre of a floor's."""

    def __init__(self, name, values, unit="", digits=0, spread=False, noise=0.0,
                 centre=statistics.median, floor=None):
        self.name, self.values, self.unit, self.digits = name, values, unit, digits
        self.spread, self.noise, self.centre, self.floor = spread, noise, centre, floor
        self.base = centre(floor) if floor else 0

    def number(self, value):
        return f"{value:,.{self.digits}f}"

    def cell(self, value):
        if value is None:
            return "n/a"
        if not isinstance(value, list):
            return f"{self.number(value)}{self.unit}"
        text = f"{self.number(self.centre(value) - self.base)}{self.unit}"
        if not self.spread:
            return text
        low, _, high = quartiles(value)
        return f"{text} ({self.number(low - self.base)}-{self.number(high - self.base)})"

    def change(self):
        before, after = self.values
        if before is None or after is None:
            return ""
        if isinstance(before, list):
            b, a = self.centre(before) - self.base, self.centre(after) - self.base
        else:
            b, a = before, after
        if b == 0:  # no ratio: the difference, and any rise is worse
            verdict = "worse" if a > 0 else "same"
            difference = f"{'+' if a >= 0 else ''}{self.number(a)}{self.unit}"
            return f"{difference:>6}{'':<25} {verdict}"
        if isinstance(before, list):
            low, high = change_interval(before, after, self.centre, self.floor)
        else:
            low, high = -self.noise, self.noise
        change = a / b - 1
        if isinstance(before, list):
            noise = f"[{low * 100:+.1f} to {high * 100:+.1f} %]"
        else:
            noise = f"±{self.noise * 100:.1f} %" if self.noise else "exact"
        verdict = "worse" if low > 0 else "better" if high < 0 else "same"
        if not isinstance(before, list) and a == b:
            verdict = "same"
        return f"{change * 100:+6.1f} % {noise:<22} {verdict}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=1000,
                        help="interleaved runs of each program and pty size (1000)")
    parser.add_argument("--headless-runs", type=int, default=2000,
                        help="interleaved runs without a terminal (2000)")
    parser.add_argument("--escape-runs", type=int, default=30)
    parser.add_argument("--year", default="1993")
    parser.add_argument("programs", nargs="+", metavar="PROGRAM")
    arguments = parser.parse_args()
    if len(arguments.programs) > 2:
        parser.error("one program, or two: before and after")
    for path in arguments.programs:
        if not os.access(path, os.X_OK):
            sys.exit(f"no program at {path}")
    for tool in ("strace", "size", GNU_TIME):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (Debian: strace, binutils, time)")
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {os.uname().release},"
          f" {os.cpu_count()} processors, load {os.getloadavg()[0]:.1f} at the start")
    for name, path in zip(("before", "after") if len(arguments.programs) == 2 else ("program",),
                          arguments.programs):
        print(f"{name}: {os.path.realpath(path)}")
    # Each program is run from a copy made the same way, at paths of the same
    # length: a file just written by the linker and one copied sit in the
    # page cache differently, which moves the page faults of a run.
    with tempfile.TemporaryDirectory() as work:
        paths = []
        for i, path in enumerate(arguments.programs):
            os.mkdir(os.path.join(work, str(i)))
            paths.append(shutil.copy(path, os.path.join(work, str(i), "zuvuza")))
        measure(paths, arguments)
    return 0


def measure(paths, arguments):
    """Runs everything on the programs at paths and prints the table."""
    year = arguments.year

    gc.disable()  # no collection in the middle of a timed run
    times, processor = pty_times(paths, year, arguments.runs)
    headless = headless_runs(paths, year, arguments.headless_runs)
    gc.enable()
    count = len(paths)
    writes = {rows: [terminal_writes(path, year, rows) for path in paths]
              for rows in (pty_bench.ROWS, SMALL_ROWS)}
    waits = [pty_bench.key_wait_figures(path, year) for path in paths]
    escapes = [[pty_bench.escape_latency_ns(path, year) / 1e6
                for _ in range(arguments.escape_runs)] for path in paths]
    counted = {rows: [instructions(path, year, rows) for path in paths]
               for rows in (None, pty_bench.ROWS, SMALL_ROWS)}
    peaks = {rows: [peak_memory_kb(path, year, rows) for path in paths]
             for rows in (None, pty_bench.ROWS)}
    files = [file_figures(path) for path in paths]
    true_ms = statistics.median(headless[-1][0])

    big, small = f"{pty_bench.COLUMNS} x {pty_bench.ROWS}", f"{pty_bench.COLUMNS} x {SMALL_ROWS}"
    on_big, on_small = writes[pty_bench.ROWS], writes[SMALL_ROWS]
    sections = [
        (f"on a pty (echo {statistics.median(times[0]):.3f} ms)", [
            Row(f"exec to the sheet, {big}, net", times[1:1 + count], " ms", 3, True,
                floor=times[0]),
            Row(f"exec to the sheet, {small}, size request, net", times[1 + count:], " ms", 3,
                True, floor=times[0]),
            Row(f"processor time of those runs, {big}", processor[1:1 + count], " ms", 3, True),
            Row(f"processor time of those runs, {small}", processor[1 + count:], " ms", 3, True),
            Row(f"peak resident memory, {big}", peaks[pty_bench.ROWS], " KB"),
            Row(f"bytes to the terminal, {big}, whole run", [w[0] for w in on_big]),
            Row(f"write calls, {big}, whole run", [w[1] for w in on_big]),
            Row(f"bytes on the pty up to the sheet, {big}", [w[2] for w in on_big]),
            Row(f"bytes to the terminal, {small}, whole run", [w[0] for w in on_small]),
            Row(f"write calls, {small}, whole run", [w[1] for w in on_small]),
            Row("wakeups/s in a 3-second key wait", [w[0] for w in waits], "", 1),
            Row("processor in that wait", [w[3] for w in waits], " ms", 2),
            Row("Escape to the end of the process", escapes, " ms", 2, True),
            Row(f"instructions, whole run, {big}", counted[pty_bench.ROWS],
                noise=INSTRUCTION_NOISE),
            Row(f"instructions, whole run, {small}", counted[SMALL_ROWS],
                noise=INSTRUCTION_NOISE),
        ]),
        (f"without a terminal (/bin/true {true_ms:.3f} ms)", [
            Row("whole process", [h[0] for h in headless[:count]], " ms", 3, True),
            Row("processor time", [h[1] for h in headless[:count]], " ms", 3, True),
            Row("peak resident memory", peaks[None], " KB"),
            Row("minor page faults", [h[2] for h in headless[:count]], "", 1,
                centre=statistics.mean),
            Row("instructions, whole run", counted[None], noise=INSTRUCTION_NOISE),
        ]),
        ("the file", [
            Row("bytes", [f[0] for f in files]),
            Row("text (size)", [f[1] for f in files]),
            Row("data (size)", [f[2] for f in files]),
            Row("bss (size)", [f[3] for f in files]),
        ]),
    ]
    print(f"times: median (quartiles) of {arguments.runs} runs on each pty size,"
          f" {arguments.headless_runs} without a terminal, {arguments.escape_runs} for Escape;"
          f" load {os.getloadavg()[0]:.1f} at the end")
    header = ["", "before", "after", "change [99 % noise]"] if count == 2 else ["", "figure"]
    widths = [48, 26, 26]
    for title, rows in sections:
        print()
        print("".join(f"{h:<{w}}" for h, w in zip([title] + header[1:], widths)).rstrip())
        for row in rows:
            cells = [row.name] + [row.cell(v) for v in row.values]
            if count == 2:
                cells.append(row.change())
            print("".join(f"{c:<{w}}" for c, w in zip(cells, widths + [0])).rstrip())


if __name__ == "__main__":
    sys.exit(main())
