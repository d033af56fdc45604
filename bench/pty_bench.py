#!/usr/bin/env python3
"""The program on a pseudo-terminal of 80 x 50, against `cal -y` on the same.

  bench/pty_bench.py [--runs N] [--year YEAR] LABEL=PROGRAM [LABEL=PROGRAM ...]

Figures, each printed next to its goal:

1. Time from exec to the whole year sheet: the banner row and the twelfth
   month frame have arrived. Against `cal -y YEAR` printing its year and a
   one-line `echo`, all three run the same way (a new session on a fresh
   pty, TERM=xterm-256color, LANG=C.UTF-8). The runs are interleaved and
   their order turns each round; the echo's median is the floor that is
   subtracted from the others before they are compared.
2. During a 3-second key wait: wakeups (voluntary context switches,
   /proc/PID/status), processor ticks (utime + stime, /proc/PID/stat) and
   time on the processor (/proc/PID/schedstat).
3. Escape latency: from a lone ESC byte written to the pty to the end of
   the process (a pidfd says when).

Needs python3 (3.9 or later: posix_spawn with setsid, pidfd_open) and cal (Debian: ncal); Linux only.
"""

import argparse
import fcntl
import os
import re
import select
import shutil
import statistics
import struct
import sys
import termios
import time

ROWS, COLUMNS = 50, 80
ENVIRONMENT = {
    "TERM": "xterm-256color",
    "LANG": "C.UTF-8",
    "PATH": "/usr/bin:/bin",
    "HOME": os.environ.get("HOME", "/"),
}
# The banner's words, with whatever blanks or escapes a renderer puts
# between them.
BANNER = re.compile(
    rb"(?:\s|\x1b\[[0-9;]*[A-Za-z])+".join(
        re.escape(word.encode()) for word in "zuvuza year calendar - press any key to quit".split()
    )
)
FRAME_END = "╝".encode()  # the bottom right corner of a month window
MONTHS = 12
TIMEOUT = 10.0


def spawn(argv):
    """Runs argv in a new session on a new 80 x 50 pty; returns (pid, master).

    posix_spawn (vfork and exec, nothing of Python run in the child): the
    child, a session leader, opens the pty and so makes it its controlling
    terminal."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    try:
        pid = os.posix_spawn(
            argv[0], argv, ENVIRONMENT, setsid=True,
            file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1),
                (os.POSIX_SPAWN_DUP2, 0, 2),
            ])
    finally:
        os.close(slave)  # the child's end only: its exit then ends the reads
    return pid, master


def read_until(master, done, data=b""):
    """Reads the pty until done(data) holds; returns (data, ended)."""
    deadline = time.monotonic() + TIMEOUT
    while not done(data):
        if not select.select([master], [], [], max(0.0, deadline - time.monotonic()))[0]:
            raise TimeoutError(f"no whole output within {TIMEOUT} s; got {len(data)} bytes")
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every slave end is closed, the process has ended
            return data, True
        if not chunk:
            return data, True
        data += chunk
    return data, False


def finish(pid, master, key=None):
    """Sends key (if any), reads the pty dry and reaps the process."""
    if key is not None:
        os.write(master, key)
    try:
        read_until(master, lambda _: False)
    except TimeoutError:
        os.kill(pid, 9)
    os.close(master)
    _, status = os.waitpid(pid, 0)
    return status


def sheet_shown(data):
    return data.count(FRAME_END) >= MONTHS and BANNER.search(data) is not None


class Command:
    """A program run on the pty, and what counts as its whole output."""

    def __init__(self, label, argv, is_sheet):
        self.label, self.argv, self.is_sheet = label, argv, is_sheet
        self.length = None  # bytes of the whole output (cal, echo)
        self.times = []

    def learn(self):
        """One untimed run: the length of the whole output of cal and echo."""
        pid, master = spawn(self.argv)
        if self.is_sheet:
            read_until(master, sheet_shown)
            finish(pid, master, b"x")
        else:
            data, _ = read_until(master, lambda _: False)
            finish(pid, master)
            if not data:
                sys.exit(f"{self.label}: no output on the pty")
            self.length = len(data)

    def run_once(self):
        start = time.perf_counter_ns()
        pid, master = spawn(self.argv)
        if self.is_sheet:
            read_until(master, sheet_shown)
        else:
            read_until(master, lambda data: len(data) >= self.length)
        elapsed = time.perf_counter_ns() - start
        finish(pid, master, b"x" if self.is_sheet else None)
        self.times.append(elapsed)

    def median_ms(self):
        return statistics.median(self.times) / 1e6


def verdict(met):
    return "met" if met else "NOT MET"


def time_to_sheet(programs, year, runs):
    echo = Command("echo", [shutil.which("echo") or "/bin/echo", "zuvuza"], False)
    cal = Command(f"cal -y {year}", [shutil.which("cal") or "/usr/bin/cal", "-y", year], False)
    sheets = [Command(label, [path, year], True) for label, path in programs]
    commands = [echo, cal] + sheets
    for command in commands:
        command.learn()
    for _ in range(5):  # warm the caches
        for command in commands:
            command.run_once()
            command.times.clear()
    for round_ in range(runs):
        shift = round_ % len(commands)
        for command in commands[shift:] + commands[:shift]:
            command.run_once()

    print(f"1. exec to the whole output on a pty {COLUMNS} x {ROWS} "
          f"(TERM={ENVIRONMENT['TERM']}), median of {runs} interleaved runs")
    floor = echo.median_ms()
    net_cal = cal.median_ms() - floor
    print(f"   {echo.label:<28} {floor:7.3f} ms   (the floor, subtracted below)")
    print(f"   {cal.label:<28} {cal.median_ms():7.3f} ms   net {net_cal:6.3f} ms")
    for sheet in sheets:
        net = sheet.median_ms() - floor
        ratio = net / net_cal if net_cal > 0 else float("inf")
        print(f"   zuvuza {sheet.label:<21} {sheet.median_ms():7.3f} ms   net {net:6.3f} ms"
              f"   {ratio:5.2f}x cal -y   goal <= 0.75x: {verdict(ratio <= 0.75)}")


def proc_figures(pid):
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status if ":" in line)
    with open(f"/proc/{pid}/stat") as stat:
        # The fields after the command name, which is in parentheses.
        after = stat.read().rsplit(")", 1)[1].split()
    with open(f"/proc/{pid}/schedstat") as schedstat:
        on_cpu_ns = int(schedstat.read().split()[0])
    return {
        "voluntary": int(fields["voluntary_ctxt_switches"]),
        "involuntary": int(fields["nonvoluntary_ctxt_switches"]),
        "ticks": int(after[11]) + int(after[12]),  # utime + stime
        "on_cpu_ns": on_cpu_ns,
    }


def key_wait(programs, year, seconds=3.0):
    hz = os.sysconf("SC_CLK_TCK")
    print(f"2. a {seconds:.0f}-second key wait on the pty")
    for label, path in programs:
        pid, master = spawn([path, year])
        read_until(master, sheet_shown)
        time.sleep(0.2)  # the sheet is out: the key wait has begun
        before = proc_figures(pid)
        time.sleep(seconds)
        after = proc_figures(pid)
        finish(pid, master, b"x")
        wakeups = (after["voluntary"] - before["voluntary"]) / seconds
        ticks = after["ticks"] - before["ticks"]
        on_cpu = (after["on_cpu_ns"] - before["on_cpu_ns"]) / 1e6
        print(f"   zuvuza {label:<21} {wakeups:7.1f} wakeups/s"
              f" ({after['involuntary'] - before['involuntary']} involuntary switches),"
              f" {ticks} ticks of 1/{hz} s, {on_cpu:.2f} ms on the processor")
        print(f"   {'':<28} goal <= 1 wakeup/s: {verdict(wakeups <= 1.0)};"
              f" goal no processor time: {verdict(ticks == 0)}")


def escape_latency(programs, year, runs):
    print(f"3. Escape latency: a lone ESC byte to the end of the process, median of {runs} runs")
    for label, path in programs:
        latencies = []
        for _ in range(runs):
            pid, master = spawn([path, year])
            read_until(master, sheet_shown)
            time.sleep(0.05)
            pidfd = os.pidfd_open(pid)
            start = time.perf_counter_ns()
            os.write(master, b"\x1b")
            deadline = time.monotonic() + TIMEOUT
            while True:
                ready = select.select([master, pidfd], [], [], max(0.0, deadline - time.monotonic()))[0]
                if pidfd in ready:
                    latencies.append(time.perf_counter_ns() - start)
                    break
                if not ready:
                    os.kill(pid, 9)
                    sys.exit(f"zuvuza {label}: Escape did not end the program")
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
            os.close(pidfd)
            finish(pid, master)
        latencies.sort()
        print(f"   zuvuza {label:<21} {statistics.median(latencies) / 1e6:7.2f} ms"
              f" (fastest {latencies[0] / 1e6:.2f}, slowest {latencies[-1] / 1e6:.2f});"
              " no goal: the escape delay that tells a lone ESC from a key's sequence is 25 ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=300, help="interleaved runs of each (300)")
    parser.add_argument("--escape-runs", type=int, default=15)
    parser.add_argument("--year", default="1993")
    parser.add_argument("programs", nargs="+", metavar="LABEL=PROGRAM")
    arguments = parser.parse_args()
    programs = []
    for item in arguments.programs:
        label, _, path = item.rpartition("=")
        programs.append((f"[{label}]" if label else "", os.path.realpath(path)))
    if not shutil.which("cal"):
        sys.exit("cal is missing (Debian: ncal)")
    time_to_sheet(programs, arguments.year, arguments.runs)
    key_wait(programs, arguments.year)
    escape_latency(programs, arguments.year, arguments.escape_runs)


if __name__ == "__main__":
    main()
