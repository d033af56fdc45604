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

Needs python3 (3.9 or later: posix_spawn with setsid, pidfd_open) and cal
(Debian: ncal); Linux only.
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
# The xterm window-size request: CSI 8 ; rows ; columns t.
SIZE_REQUEST = re.compile(rb"\x1b\[8;([0-9]+);([0-9]+)t")
IDENTITY_ANSWERS = ((b"\x1b[>q", b"\x1bP>|XTerm(390)\x1b\\"), (b"\x1b[>c", b"\x1b[>41;390;0c"),
                    (b"\x1b[c", b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"))
FRAME_END = "╝".encode()  # the bottom right corner of a month window
MONTHS = 12
TIMEOUT = 10.0


def resize(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def spawn(argv, rows=ROWS, columns=COLUMNS):
    """Runs argv in a new session on a new pty of columns x rows; returns
    (pid, master).

    posix_spawn (vfork and exec, nothing of Python run in the child): the
    child, a session leader, opens the pty and so makes it its controlling
    terminal."""
    master, slave = os.openpty()
    resize(slave, rows, columns)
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


def read_until(master, done, data=b"", timeout=TIMEOUT):
    """Reads the pty until done(data) holds; returns (data, ended).

    A size request in what is read is carried out as xterm does: the pty
    takes the size asked for, and the program is told by SIGWINCH."""
    deadline = time.monotonic() + timeout
    while not done(data):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([master], [], [], remaining)[0]:
            raise TimeoutError(f"no whole output within {timeout} s; got {len(data)} bytes")
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every slave end is closed, the process has ended
            return data, True
        if not chunk:
            return data, True
        seen = len(data)
        data += chunk
        # From a little before the new bytes: a request may be split across reads.
        for request in SIZE_REQUEST.finditer(data, max(0, seen - 15)):
            if request.end() > seen:
                resize(master, int(request[1]), int(request[2]))
        # Who it is, asked before a grow: answered as xterm answers.
        for query, answer in IDENTITY_ANSWERS:
            at = data.find(query, max(0, seen - len(query) + 1))
            if at >= 0 and at + len(query) > seen:
                os.write(master, answer)
    return data, False


def finish(pid, master, key=None, timeout=TIMEOUT):
    """Sends key (if any), reads the pty dry and reaps the process; returns
    (data read, wait status, resource usage)."""
    if key is not None:
        os.write(master, key)
    data = b""
    try:
        data, _ = read_until(master, lambda _: False, timeout=timeout)
    except TimeoutError:
        os.kill(pid, 9)
    os.close(master)
    _, status, usage = os.wait4(pid, 0)
    return data, status, usage


def sheet_shown(data):
    return data.count(FRAME_END) >= MONTHS and BANNER.search(data) is not None


def read_sheet(pid, master, timeout=TIMEOUT):
    """Reads the pty up to the whole sheet; returns what was read. A
    program that ends or stalls before it ends the benchmark (killed)."""
    try:
        data, _ = read_until(master, sheet_shown, timeout=timeout)
    except TimeoutError as error:
        os.kill(pid, 9)
        sys.exit(f"no whole sheet from process {pid}: {error}")
    if not sheet_shown(data):
        sys.exit(f"process {pid} ended before its whole sheet; got {len(data)} bytes")
    return data


class Command:
    """A program run on the pty, and what counts as its whole output."""

    def __init__(self, label, argv, is_sheet, rows=ROWS):
        self.label, self.argv, self.is_sheet, self.rows = label, argv, is_sheet, rows
        self.length = None  # bytes of the whole output (cal, echo)
        self.times = []
        self.processor_ms = []  # user and system time of each run

    def learn(self):
        """One untimed run: the length of the whole output of cal and echo."""
        pid, master = spawn(self.argv, self.rows)
        if self.is_sheet:
            read_sheet(pid, master)
            finish(pid, master, b"x")
        else:
            data, _ = read_until(master, lambda _: False)
            finish(pid, master)
            if not data:
                sys.exit(f"{self.label}: no output on the pty")
            self.length = len(data)

    def run_once(self):
        start = time.perf_counter_ns()
        pid, master = spawn(self.argv, self.rows)
        if self.is_sheet:
            read_sheet(pid, master)
        else:
            read_until(master, lambda data: len(data) >= self.length)
        elapsed = time.perf_counter_ns() - start
        _, _, usage = finish(pid, master, b"x" if self.is_sheet else None)
        self.times.append(elapsed)
        self.processor_ms.append((usage.ru_utime + usage.ru_stime) * 1e3)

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
            command.processor_ms.clear()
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


def key_wait_figures(path, year, seconds=3.0):
    """Wakeups per second, involuntary switches, ticks and milliseconds on
    the processor during a key wait of so many seconds."""
    pid, master = spawn([path, year])
    read_sheet(pid, master)
    time.sleep(0.2)  # the sheet is out: the key wait has begun
    before = proc_figures(pid)
    time.sleep(seconds)
    after = proc_figures(pid)
    finish(pid, master, b"x")
    return ((after["voluntary"] - before["voluntary"]) / seconds,
            after["involuntary"] - before["involuntary"],
            after["ticks"] - before["ticks"],
            (after["on_cpu_ns"] - before["on_cpu_ns"]) / 1e6)


def key_wait(programs, year, seconds=3.0):
    hz = os.sysconf("SC_CLK_TCK")
    print(f"2. a {seconds:.0f}-second key wait on the pty")
    for label, path in programs:
        wakeups, involuntary, ticks, on_cpu = key_wait_figures(path, year, seconds)
        print(f"   zuvuza {label:<21} {wakeups:7.1f} wakeups/s"
              f" ({involuntary} involuntary switches),"
              f" {ticks} ticks of 1/{hz} s, {on_cpu:.2f} ms on the processor")
        print(f"   {'':<28} goal <= 1 wakeup/s: {verdict(wakeups <= 1.0)};"
              f" goal no processor time: {verdict(ticks == 0)}")


def escape_latency_ns(path, year):
    """One run: nanoseconds from a lone ESC byte on the pty to the end of
    the process."""
    pid, master = spawn([path, year])
    read_sheet(pid, master)
    time.sleep(0.05)
    pidfd = os.pidfd_open(pid)
    start = time.perf_counter_ns()
    os.write(master, b"\x1b")
    deadline = time.monotonic() + TIMEOUT
    while True:
        ready = select.select([master, pidfd], [], [], max(0.0, deadline - time.monotonic()))[0]
        if pidfd in ready:
            latency = time.perf_counter_ns() - start
            break
        if not ready:
            os.kill(pid, 9)
            sys.exit(f"zuvuza {path}: Escape did not end the program")
        try:
            os.read(master, 65536)
        except OSError:
            pass
    os.close(pidfd)
    finish(pid, master)
    return latency


def escape_latency(programs, year, runs):
    print(f"3. Escape latency: a lone ESC byte to the end of the process, median of {runs} runs")
    for label, path in programs:
        latencies = sorted(escape_latency_ns(path, year) for _ in range(runs))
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
