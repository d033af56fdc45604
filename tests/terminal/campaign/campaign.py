#!/usr/bin/env python3
"""Randomised runs of the program on pseudo-terminals, each checked against
what the program promises on a terminal.

    campaign.py PROGRAM --seed N              one run, its scenario printed
    campaign.py PROGRAM --seeds A-B [-j N]    a range of seeds, in N processes
    campaign.py PROGRAM --scenario "{...}"    a scenario as printed, edited
    campaign.py PROGRAM --seeds A-B --slice K/N --skip FILE
                                              every N-th seed from A + K, less
                                              the seeds FILE lists

Each seed draws a scenario with random.Random(seed): the terminal's size and
type, the locale (a Latin-1 one too), NO_COLOR, how the terminal carries out
the size request (at once, late: only at the next step or the end, never,
only the rows, or to a third size it has room for), whether it answers the
questions it is asked as xterm does, where the keys come from (the terminal,
a pipe with bytes or held open, a file, a closed standard input), a terminal
that takes no output for a while, and a few steps: keys (characters, xterm's
function and cursor keys, pastes, unknown sequences, a terminal's answers,
bare UTF-8 lead bytes, a lone Esc), signals, resizes by hand, a hang-up,
each at a moment the harness waits for (the program started, its size
request sent, its screen shown and the program back in its key wait,
stopped, blocked in a write, reading its key). Nothing waits for a time to
pass; every wait has a generous deadline.

After the run the invariants are checked, each where its precondition holds
(see `judge_process`, `judge_terminal`): the status, the settings and the size as found (or the size
the user chose), the alternate screen left, the cursor shown and the keypad
mode off after the last time they were set, exactly the bytes typed after
the quitting key left for the shell, little processor time, no core file.
At every stop the terminal must be given back as well. A failure prints the
seed, the scenario as a dict of the drawn choices, and how to replay it.
"""

import argparse
import ast
import atexit
import concurrent.futures
import fcntl
import multiprocessing
import os
import random
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "support"))
import pty_harness as h  # noqa: E402

CPU_BOUND = 1.0  # seconds of user + system time a run may take: it never spins
ARGUMENTS = ["1993"]

# ---- What a scenario is drawn from ----

SIZES = [(24, 80), (24, 80), (25, 80), (50, 80), (60, 132), (10, 40), (40, 100), (0, 0)]
USER_SIZES = [(30, 90), (55, 100), (20, 70), (52, 81), (45, 80), (60, 120), (12, 50)]
TERMS = ["xterm", "xterm-256color", "screen", "vt100", "linux"]
LOCALES = ["C.UTF-8", "C", None]
LATIN1 = "en_US.ISO-8859-1"  # made with localedef where it can be (Debian: locales)
SIGNALS = {"TSTP": signal.SIGTSTP, "CONT": signal.SIGCONT, "WINCH": signal.SIGWINCH,
           "TERM": signal.SIGTERM, "HUP": signal.SIGHUP, "INT": signal.SIGINT,
           "QUIT": signal.SIGQUIT}
# What xterm answers when asked its version and its device attributes.
XTERM_ANSWERS = {b"\x1b[>q": b"\x1bP>|XTerm(390)\x1b\\", b"\x1b[>c": b"\x1b[>41;390;0c",
                 b"\x1b[c": b"\x1b[?64;1;2;6;9;15;18;21;22c"}
FATAL = ("TERM", "HUP", "QUIT")  # their default action ends the program; never ignored here
SELF_ENDING = ("file", "empty file", "closed")  # standard inputs that end the run at once

# Keys by name: their bytes and their kind. "safe" keys may be typed while
# the terminal is cooked (before the program takes it, while it is
# stopped): the line discipline passes them unchanged. "raw" keys are
# control bytes, typed only while the program has the terminal. "isig" are
# also the terminal's signal keys, never typed while it keeps them (keys
# from a pipe). "lead" is a UTF-8 lead byte with nothing to complete it;
# "continuation" a byte that would complete one, never typed after a lead.
# "esc" is a lone Esc, typed only as the very last key of a run, as
# anything after it within its short wait would make it Alt. An "answer"
# (a terminal's device attributes) is no key, so never the last.
KEYS = {
    "a": (b"a", "safe"), "Z": (b"Z", "safe"), "7": (b"7", "safe"), "space": (b" ", "safe"),
    "~": (b"~", "safe"), "q": (b"q", "safe"),
    "Enter": (b"\r", "raw"), "Tab": (b"\t", "raw"), "Backspace": (b"\x7f", "raw"),
    "Ctrl+H": (b"\x08", "raw"), "Ctrl+D": (b"\x04", "raw"), "Ctrl+S": (b"\x13", "raw"),
    "Ctrl+Q": (b"\x11", "raw"), "Ctrl+C": (b"\x03", "isig"), "Ctrl+Z": (b"\x1a", "isig"),
    "Ctrl+\\": (b"\x1c", "isig"),
    "é": ("é".encode(), "safe"), "ß": ("ß".encode(), "safe"), "€": ("€".encode(), "safe"),
    "😀": ("😀".encode(), "safe"),
    "Up": (b"\x1b[A", "safe"), "Up (keypad)": (b"\x1bOA", "safe"), "Left": (b"\x1b[D", "safe"),
    "Home": (b"\x1b[H", "safe"), "End (keypad)": (b"\x1bOF", "safe"), "F1": (b"\x1bOP", "safe"),
    "F5": (b"\x1b[15~", "safe"), "F12": (b"\x1b[24~", "safe"), "Delete": (b"\x1b[3~", "safe"),
    "PageUp": (b"\x1b[5~", "safe"), "Ctrl+Up": (b"\x1b[1;5A", "safe"),
    "Shift+F3": (b"\x1b[1;2R", "safe"),
    "Menu": (b"\x1b[29~", "safe"), "kitty F13": (b"\x1b[57376u", "safe"),
    "DA answer": (b"\x1b[?64;1c", "answer"), "DA2 answer": (b"\x1b[>41;354;0c", "answer"),
    "Alt+x": (b"\x1bx", "safe"),
    "lead E9": (b"\xe9", "lead"), "lead C3": (b"\xc3", "lead"),
    "byte 80": (b"\x80", "continuation"), "byte FF": (b"\xff", "safe"),
    "Esc": (b"\x1b", "esc"),
}
KEY_GROUPS = [  # (weight, names) for a key of a burst
    (30, ["a", "Z", "7", "space", "~", "q"]),
    (8, ["Enter", "Tab", "Backspace", "Ctrl+H", "Ctrl+D", "Ctrl+S", "Ctrl+Q", "Ctrl+C", "Ctrl+Z",
         "Ctrl+\\"]),
    (10, ["é", "ß", "€", "😀"]),
    (22, ["Up", "Up (keypad)", "Left", "Home", "End (keypad)", "F1", "F5", "F12", "Delete",
          "PageUp", "Ctrl+Up", "Shift+F3"]),
    (6, ["Menu", "kitty F13", "DA answer", "DA2 answer"]),
    (5, ["Alt+x"]),
    (5, ["lead E9", "lead C3"]),
    (4, ["byte 80", "byte FF"]),
    (5, ["Esc"]),
]
PASTES = ["echo ok", "ls -l", "y" * 40, "git status", "exit"]


def pick(rnd, weighted):
    """One of the keys of `weighted` (a dict of weights)."""
    names = list(weighted)
    return rnd.choices(names, [weighted[n] for n in names])[0]


def allowed(name, where, previous, last):
    """Whether key `name` may be typed at this point of a burst: `where` is
    "raw" (the program's terminal), "cooked" or "pipe" (the terminal keeps
    its signal keys)."""
    kind = KEYS[name][1]
    if kind in ("esc", "answer"):
        # A lone Esc comes last; an answer never does, as it is no key.
        return last == (kind == "esc")
    if where == "cooked" and kind in ("raw", "isig"):
        return False
    if where == "pipe" and kind == "isig":
        return False
    if previous is not None and KEYS.get(previous, (b"", ""))[1] == "lead" and \
            kind == "continuation":
        return False
    return True


def draw_burst(rnd, where, final):
    """Some keys typed at once: a few keys, or a paste (its characters, with
    Enter where raw)."""
    keys = []
    count = rnd.choice([1, 1, 1, 2, 3, 5])
    for index in range(count):
        if index > 0 and rnd.random() < 0.15:
            text = rnd.choice(PASTES) + ("\r" if where != "cooked" else "")
            keys.append("paste " + text)
            continue
        while True:
            names = rnd.choices([g[1] for g in KEY_GROUPS], [g[0] for g in KEY_GROUPS])[0]
            name = rnd.choice(names)
            previous = keys[-1] if keys else None
            if allowed(name, where, previous, final and index == count - 1):
                break
        keys.append(name)
    return keys


def key_bytes(name):
    if name.startswith("paste "):
        return name[len("paste "):].encode()
    return KEYS[name][0]


def first_key(keys, latin1=False):
    """The bytes of the first key of a burst: a paste's first character; in
    Latin-1 every byte is a character."""
    data = key_bytes(keys[0])
    if keys[0].startswith("paste ") or (latin1 and data[0] >= 0x80):
        return data[:1]
    return data


_latin1 = []


def latin1_path():
    """A folder holding the Latin-1 locale (LOCPATH), made once; None where
    localedef or the locale's sources are missing."""
    if not _latin1:
        folder = tempfile.mkdtemp(prefix="zuvuza-campaign-locale-")
        atexit.register(shutil.rmtree, folder, True)
        made = shutil.which("localedef") and os.path.exists("/usr/share/i18n/locales/en_US") \
            and subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                                os.path.join(folder, LATIN1)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) is not None
        _latin1.append(folder if made and os.path.isdir(os.path.join(folder, LATIN1)) else None)
    return _latin1[0]


def asked_size(rows, columns):
    return max(rows, 50), max(columns, 80)


def third_size(rows, columns):
    """What a terminal with room for less than the sheet takes when asked
    for it: between the size it has and the size asked for."""
    return (rows + 50) // 2, max(columns, (columns + 80) // 2)


def asks(rows, columns):
    """The program asks a terminal of this size to grow (a size of 0 x 0 is
    no size)."""
    return rows > 0 and columns > 0 and (rows < 50 or columns < 80)


class Drawer:
    def __init__(self, seed):
        self.rnd = random.Random(seed)
        self.steps = []
        self.size = None
        self.avoid = set()
        self.largest = None

    def step(self, at, do, **what):
        self.steps.append(dict(at=at, do=do, **what))

    def user_size(self):
        """A size the user gives the window by hand: none that the program
        asks for or takes, none larger than a terminal with little room has."""
        sizes = [s for s in USER_SIZES if s not in self.avoid and s != self.size and
                 (self.largest is None or (s[0] <= self.largest[0] and s[1] <= self.largest[1]))]
        if not sizes:
            return None
        self.size = self.rnd.choice(sizes)
        return list(self.size)

    def resize(self, at):
        size = self.user_size()
        if size is not None:
            self.step(at, "resize", size=size)

    def stopped(self, where):
        """Steps while stopped, then the continue; True when the run is over
        with the continue (a key typed ahead, or a signal pending)."""
        rnd = self.rnd
        over = False
        for _ in range(rnd.choice([0, 1, 1, 2])):
            choice = pick(rnd, {"resize": 4, "type": 3, "WINCH": 1, "fatal": 1})
            if choice == "resize":
                self.resize("stopped")
            elif choice == "type":
                self.step("stopped", "type", keys=draw_burst(rnd, "cooked", where == "terminal"))
                over = over or where == "terminal"
            elif choice == "WINCH":
                self.step("stopped", "signal", name="WINCH")
            else:
                self.step("stopped", "signal", name=rnd.choice(["TERM", "HUP"]))
                over = True
            if over:
                break
        self.step("stopped", "signal", name="CONT")
        return over

    def draw(self, seed):
        rnd = self.rnd
        s = {"seed": seed}
        rows, columns = rnd.choice(SIZES)
        s["size"] = [rows, columns]
        s["term"] = rnd.choice(TERMS)
        s["locale"] = rnd.choice(LOCALES)
        # A Latin-1 terminal now and then, from a draw of its own so that the
        # other choices of a seed stay what they were without it.
        if random.Random("%d latin-1" % seed).random() < 0.06:
            s["locale"] = LATIN1
        s["no_color"] = rnd.random() < 0.25
        s["stdin"] = pick(rnd, {"terminal": 60, "pipe": 14, "held pipe": 10, "file": 6,
                                "empty file": 4, "closed": 6})
        s["answer"] = pick(rnd, {"at once": 40, "late": 15, "never": 20, "rows only": 12,
                                 "third size": 13})
        if s["answer"] == "third size" and not asks(rows, columns):
            s["answer"] = "at once"  # nothing is asked: no third size to take
        # Whether the terminal answers what it is asked, as xterm does: a
        # draw of its own, as it came after the others.
        s["answers"] = "xterm" if random.Random("%d answers" % seed).random() < 0.4 else "none"
        self.largest = third_size(rows, columns) if s["answer"] == "third size" else None
        s["stall"] = pick(rnd, {"none": 84, "unread": 8, "held output": 8})
        self.size = (rows, columns)
        self.avoid = {(rows, columns), asked_size(rows, columns), third_size(rows, columns)}
        self.draw_steps(s, rows, columns)
        s["steps"] = self.steps
        return s

    def draw_steps(self, s, rows, columns):
        rnd = self.rnd
        where = s["stdin"]
        pipe = where in ("pipe", "held pipe")
        # The start.
        if s["stall"] == "held output":
            # Blocked in its first write; maybe a signal then; let go.
            if rnd.random() < 0.5:
                name = rnd.choice(["TERM", "HUP", "QUIT", "INT", "WINCH"])
                self.step("blocked", "signal", name=name)
                if name in FATAL:
                    self.step("exit", "release")
                    return
            self.step("blocked", "release")
        elif s["stall"] == "unread":
            self.step("asleep", "release")
        if where in ("file", "empty file", "closed"):
            # The program ends by itself at once: at most a signal at the start.
            if rnd.random() < 0.4:
                name = rnd.choice(list(SIGNALS))
                self.step("start", "signal", name=name)
                if name == "TSTP":
                    self.step("stopped", "signal", name="CONT")
            return
        if s["stall"] == "none" and rnd.random() < 0.35:
            at = "request" if asks(rows, columns) and rnd.random() < 0.6 else "start"
            choice = pick(rnd, {"signal": 7, "type": 2 if where == "terminal" else 0,
                                "hang-up": 1})
            if choice == "type":
                self.step(at, "type", keys=draw_burst(rnd, "cooked", True))
                return
            if choice == "hang-up":
                self.step(at, "hang-up")
                return
            name = rnd.choice(list(SIGNALS))
            self.step(at, "signal", name=name)
            if name in FATAL:
                return
            if name == "TSTP" and self.stopped(where):
                return
        # The screen shown: a few things happen.
        for _ in range(rnd.choice([0, 0, 1, 1, 2, 3])):
            choice = pick(rnd, {"signal": 3, "stop": 3, "resize": 3, "type": 2 if pipe else 0})
            if choice == "signal":
                self.step("shown", "signal", name=rnd.choice(["WINCH", "CONT", "INT"]))
            elif choice == "stop":
                if pipe and rnd.random() < 0.5:
                    self.step("shown", "type", keys=["Ctrl+Z"])
                else:
                    self.step("shown", "signal", name="TSTP")
                if self.stopped(where):
                    return
            elif choice == "resize":
                self.resize("shown")
            else:
                self.step("shown", "type", keys=draw_burst(rnd, "pipe", False))
        # The end.
        if where == "terminal":
            end = pick(rnd, {"key": 70, "fatal": 12, "hang-up": 6, "stalled": 12})
        elif where == "pipe":
            end = pick(rnd, {"pipe key": 60, "signal key": 12, "fatal": 12, "hang-up": 6,
                             "end of input": 10})
        else:
            end = pick(rnd, {"end of input": 40, "signal key": 20, "fatal": 25, "hang-up": 15})
        if end == "key":
            self.step("shown", "type", keys=draw_burst(rnd, "raw", True))
        elif end == "pipe key":
            self.step("shown", "pipe", keys=draw_burst(rnd, "raw", True))
        elif end == "signal key":
            self.step("shown", "type", keys=[rnd.choice(["Ctrl+C", "Ctrl+\\"])])
            return
        elif end == "fatal":
            self.step("shown", "signal", name=rnd.choice(FATAL))
            return
        elif end == "hang-up":
            self.step("shown", "hang-up")
            return
        elif end == "end of input":
            self.step("shown", "end of input")
            return
        else:
            # The terminal stops taking output; the key; the program blocked
            # in its first write of the end; let go, or a signal meanwhile.
            self.step("shown", "hold output")
            self.step("shown", "type", keys=draw_burst(rnd, "raw", True))
            if rnd.random() < 0.5:
                self.step("blocked", "signal", name=rnd.choice(FATAL))
                self.step("exit", "release")
            else:
                self.step("blocked", "release")
            return
        # While the program ends after its key: maybe a signal.
        if rnd.random() < 0.3:
            name = rnd.choice(list(SIGNALS))
            self.step("ending", "signal", name=name)
            if name == "TSTP":
                self.step("stopped", "signal", name="CONT")


def draw(seed):
    return Drawer(seed).draw(seed)


# ---- The terminal's description ----

CAPABILITIES = ("smcup", "rmcup", "civis", "cnorm", "smkx", "rmkx")
_descriptions = {}


def description(term):
    """The strings of `term`'s description that set and undo the modes, the
    padding taken out; read by curses in a child process, once per type."""
    if term not in _descriptions:
        code = ("import curses, sys\n"
                "curses.setupterm(sys.argv[1], 1)\n"
                "for name in sys.argv[2:]:\n"
                "    print(name, (curses.tigetstr(name) or b'').hex())\n")
        out = subprocess.run([sys.executable, "-c", code, term] + list(CAPABILITIES),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, check=True, text=True).stdout
        strings = {}
        for line in out.splitlines():
            name, value = (line.split() + [""])[:2]
            strings[name] = re.sub(rb"\$<[0-9.*/]*>", b"", bytes.fromhex(value))
        _descriptions[term] = strings
    return _descriptions[term]


# The modes by their own sequences too, whichever form the program sends.
MODES = [("the alternate screen", "smcup", b"\x1b[?1049h", "rmcup", b"\x1b[?1049l"),
         ("the cursor hidden", "civis", b"\x1b[?25l", "cnorm", b"\x1b[?25h"),
         ("the keypad mode", "smkx", b"\x1b[?1h", "rmkx", b"\x1b[?1l")]


def modes_left(out, strings):
    """Each mode set is undone after the last time it was set."""
    wrong = []
    for what, on, on_mode, off, off_mode in MODES:
        ons = [x for x in (strings.get(on), on_mode) if x]
        offs = [x for x in (strings.get(off), off_mode) if x]
        last_on = max(out.rfind(x) for x in ons)
        if last_on >= 0 and max(out.rfind(x) for x in offs) < last_on:
            wrong.append(what + " not undone")
    return wrong


# ---- The terminal's settings ----

FLAG_NAMES = {
    0: ["IGNBRK", "BRKINT", "IGNPAR", "PARMRK", "INPCK", "ISTRIP", "INLCR", "IGNCR", "ICRNL",
        "IUCLC", "IXON", "IXANY", "IXOFF", "IMAXBEL", "IUTF8"],
    1: ["OPOST", "OLCUC", "ONLCR", "OCRNL", "ONOCR", "ONLRET", "OFILL", "OFDEL"],
    2: ["CSIZE", "CSTOPB", "CREAD", "PARENB", "PARODD", "HUPCL", "CLOCAL"],
    3: ["ISIG", "ICANON", "ECHO", "ECHOE", "ECHOK", "ECHONL", "NOFLSH", "TOSTOP", "ECHOCTL",
        "ECHOPRT", "ECHOKE", "FLUSHO", "PENDIN", "IEXTEN", "EXTPROC"],
}
FIELDS = ["iflag", "oflag", "cflag", "lflag", "ispeed", "ospeed"]


def normal(settings):
    cc = [c if isinstance(c, int) else c[0] for c in settings[6]]
    return settings[:6] + [cc]


def settings_differ(found, now):
    """The fields and flags in which `now` is not `found`, by name."""
    found, now = normal(found), normal(now)
    said = []
    for index, field in enumerate(FIELDS):
        if found[index] != now[index]:
            names = [n for n in FLAG_NAMES.get(index, [])
                     if (found[index] ^ now[index]) & getattr(termios, n, 0)]
            said.append("%s %#x, not %#x (%s)" % (field, now[index], found[index],
                                                  " ".join(names) or "other bits"))
    if found[6] != now[6]:
        said.append("cc %s" % [(i, now[6][i], found[6][i]) for i in range(len(found[6]))
                               if now[6][i] != found[6][i]])
    return said


# ---- The program on its pseudo-terminal ----

class Run(h.PtyRun):
    """A run whose terminal may answer a size request with the rows alone,
    and whose reader may hold off reading until let go (a terminal that
    does not read what it is sent)."""

    def __init__(self, program, args, rows_only=False, unread=False, **options):
        self.rows_only = rows_only
        self.reading = threading.Event()
        if not unread:
            self.reading.set()
        super().__init__(program, args, **options)

    def _read(self):
        while not self.reading.wait(0.1):
            with self.lock:
                if self.closed:
                    return
        super()._read()

    def _take_size(self, rows, columns):
        if self.rows_only:
            columns = h.get_size(self.master)[1]
        super()._take_size(rows, columns)

    def let_read(self):
        self.reading.set()

    def started(self):
        """The program itself runs (the child has made its exec)."""
        try:
            return os.readlink("/proc/%d/exe" % self.pid) == self.program
        except OSError:
            return False

    def asleep(self):
        """The program sleeps, waiting for something (a key, a size, a write
        the terminal does not take)."""
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            return False
        return state == "S" and self.started()

    def in_key_wait(self):
        """Asleep in a wait that only a key, a resize or a signal ends (a
        poll or ppoll without a timeout), not in a wait for a size or an
        answer, which has one."""
        if os.uname().machine in h.SYSCALLS:
            ppoll = self.sleeping_in("ppoll")
            if ppoll is not None:
                return ppoll[2] == 0
            poll = self.sleeping_in("poll")
            return poll is not None and (poll[2] & 0xFFFFFFFF) >= 0x80000000
        return self.asleep()

    def pending(self, number):
        """`number` is sent but not yet taken by the program."""
        try:
            with open("/proc/%d/status" % self.pid) as f:
                masks = [int(line.split()[1], 16) for line in f
                         if line.startswith(("SigPnd:", "ShdPnd:"))]
        except OSError:
            return False
        return any(mask & (1 << (number - 1)) for mask in masks)

    def queued(self):
        """How many bytes wait on the terminal for their reader."""
        fd = os.open(self.terminal_name, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
        finally:
            os.close(fd)

    def blocked_in_write(self):
        if os.uname().machine in h.SYSCALLS:
            return self.sleeping_in("write") is not None
        return self.asleep()

    def bytes_read(self):
        """What the program has read so far, in bytes (from any file)."""
        try:
            with open("/proc/%d/io" % self.pid) as f:
                for line in f:
                    if line.startswith("rchar:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None


class NotHere(Exception):
    """The scenario needs something this machine lacks."""


class Over(Exception):
    """The program has ended: the steps left are not carried out."""


class Player:
    """Carries out a scenario's steps and gathers what the checks need."""

    def __init__(self, program, scenario, work):
        self.program = program
        self.s = scenario
        self.work = work
        self.failures = []
        self.r = None
        self.typed = b""  # every byte typed on the terminal that it queues, in order
        self.quit_end = None  # where in `typed` the key that is to end the sheet ends
        self.consumed = False  # the program read its key before a signal came
        self.statuses = {("exit", 0)}  # how the run may end
        self.definite = None  # a signal that must end the run
        self.size = tuple(scenario["size"])  # the size the program must leave
        self.hung_up = False
        self.held = False  # the terminal takes no output
        self.held_at_end = False
        self.stops = 0
        self.shown_mark = 0
        self.writer = None
        self.read_before = None
        self.echoed = False

    def fail(self, message):
        self.failures.append(message)

    # ---- Moments ----

    def over(self):
        return self.r.status is not None

    def wait(self, what, condition):
        """Waits for `condition` or the program's end; Over at the end."""
        r = self.r
        met = []

        def done():
            if condition():
                met.append(True)
                return True
            return r.status is not None
        r.wait_until(what, done)
        if not met:
            raise Over()

    def settled(self):
        r = self.r
        if r.output.find(b"quit", self.shown_mark) < 0 or not r._all_read() or \
                not r.in_key_wait():
            return False
        if self.s["stdin"] == "terminal":
            return r.raw()
        return normal(r.terminal_settings()) != normal(r.cooked)

    def reach(self, at):
        r = self.r
        if at == "start":
            self.wait("the program started", r.started)
        elif at == "request":
            self.wait("the size request", lambda: bool(r.requests))
        elif at == "shown":
            self.wait("the screen shown and the program asleep", self.settled)
        elif at == "blocked":
            self.wait("the program blocked in a write", r.blocked_in_write)
            # Blocked in a write of its end: it has read its key.
            self.consumed = self.quit_end is not None
        elif at == "asleep":
            self.wait("the program asleep", r.asleep)
        elif at == "ending":
            self.wait("the program's key read",
                      lambda: (r.bytes_read() or 0) > self.read_before)
            self.consumed = True
        elif at == "exit":
            r.wait_until("the end", lambda: r.status is not None)
        elif at != "stopped":
            raise ValueError(at)

    # ---- Steps ----

    def signal(self, name, at):
        number = SIGNALS[name]
        # Sent while the program may be ending by itself, a signal may come
        # too late to end it; else one that ends the program must.
        maybe = at == "ending" or (at == "start" and self.s["stdin"] in SELF_ENDING)
        if name in FATAL and not maybe:
            self.definite = number
            self.statuses = {s for s in self.statuses if s[0] == "signal"}
            self.statuses.add(("signal", number))
        elif name in FATAL or name == "INT":
            self.statuses.add(("signal", number))
        mark = len(self.r.bytes())  # before: the screen anew may come at once
        try:
            self.r.kill(number)
        except ProcessLookupError:
            return
        if name == "TSTP":
            self.stopped()
        elif name == "CONT" and at == "stopped":
            self.shown_mark = mark
        elif at == "shown":
            # Taken before the next step, which then finds the program
            # back in its key wait once it has done what the signal asks.
            self.wait("SIG%s taken" % name, lambda: not self.r.pending(number))

    def stopped(self):
        """Waits for the stop; the terminal must then be given back."""
        r = self.r
        self.stops += 1
        self.wait("the stop", lambda: r.events.count("stopped") >= self.stops)
        r.wait_read()
        what = "stopped (%d)" % self.stops
        differ = settings_differ(r.cooked, r.terminal_settings())
        if differ:
            self.fail("%s with the settings not as found: %s" % (what, "; ".join(differ)))
        for wrong in modes_left(r.bytes(), description(self.s["term"])):
            self.fail("%s with %s" % (what, wrong))
        if self.s["answer"] in ("at once", "never", "rows only", "third size") and \
                self.s["stall"] == "none" and r.size() != self.size:
            self.fail("%s at the size %s, not %s" % (what, r.size(), self.size))

    def type(self, keys, at):
        data = b"".join(key_bytes(k) for k in keys)
        if keys in (["Ctrl+C"], ["Ctrl+\\"]) and self.s["stdin"] != "terminal":
            number = signal.SIGINT if keys == ["Ctrl+C"] else signal.SIGQUIT
            self.definite = number
            self.statuses = {("signal", number)}
            self.typed = b""  # the terminal flushes its queue at a signal key
            self.r.type(data)
            return
        if keys == ["Ctrl+Z"] and self.s["stdin"] != "terminal":
            self.typed = b""
            self.r.type(data)
            self.stopped()
            return
        if self.s["stdin"] == "terminal" and self.quit_end is None:
            # A terminal's answers are read whole and are no keys: the key
            # that ends the sheet is the first other one, and what came
            # before it is taken with it.
            keys_left = [k for k in keys if KEYS.get(k, (b"", ""))[1] != "answer"]
            if keys_left:
                before = b"".join(key_bytes(k) for k in keys[:keys.index(keys_left[0])])
                self.quit_end = len(self.typed) + len(before) + \
                    len(first_key(keys_left, self.s["locale"] == LATIN1))
        self.read_before = self.r.bytes_read() or 0
        if at != "shown":
            self.echoed = True  # typed while the terminal may echo it
        self.typed += data
        self.r.type(data)
        if self.s["stdin"] != "terminal" and at == "shown":
            # The terminal takes what is typed in its own time: the bytes
            # must be in its queue, under the program's settings, before
            # the program ends and puts the shell's back.
            self.wait("the typed bytes queued", lambda: self.r.queued() >= len(self.typed))

    def pipe(self, keys):
        self.read_before = self.r.bytes_read() or 0
        os.write(self.writer, b"".join(key_bytes(k) for k in keys))

    def resize(self, size, at):
        r = self.r
        self.size = tuple(size)
        if at != "stopped":
            self.shown_mark = len(r.bytes())  # before: the screen anew may come at once
        r.resize(*size)

    def carry_out(self, step):
        at, do = step["at"], step["do"]
        r = self.r
        if self.s["answer"] == "late" and at in ("shown", "stopped") and not self.held:
            # The requests so far carried out late, after an event; a
            # change of size shows the screen anew, which the step awaits.
            mark, size = len(r.bytes()), r.size()
            r.carry_out_held()
            if at == "shown" and r.size() != size:
                self.shown_mark = mark
        self.reach(at)
        if do == "signal":
            self.signal(step["name"], at)
        elif do == "type":
            self.type(step["keys"], at)
        elif do == "pipe":
            self.pipe(step["keys"])
        elif do == "resize":
            self.resize(step["size"], at)
        elif do == "hang-up":
            self.hung_up = True
            self.statuses.add(("signal", signal.SIGHUP))
            if at in ("start", "request"):
                # Before its first write: nothing can be shown, and that is told.
                self.statuses.add(("exit", 255))
            r.hang_up()
        elif do == "end of input":
            os.close(self.writer)
            self.writer = None
        elif do == "hold output":
            self.held = True
            r.stop_output()
        elif do == "release":
            if self.over():
                self.held_at_end = self.held
            self.held = False
            r.release_output()
            r.let_read()

    # ---- The run ----

    def environment(self):
        drop = {"TERM", "LANG", "LANGUAGE", "NO_COLOR", "COLUMNS", "LINES", "KONSOLE_VERSION",
                "INSIDE_EMACS", "TERMINFO", "TERMINFO_DIRS", "TERMCAP", "ESCDELAY", "TMUX",
                "STY", "VTE_VERSION", "TERM_PROGRAM", "COLORTERM", "WT_SESSION"}
        env = {k: v for k, v in os.environ.items() if k not in drop and not k.startswith("LC_")}
        env["TERM"] = self.s["term"]
        if self.s["locale"] == LATIN1:
            folder = latin1_path()
            if folder is None:
                raise NotHere("a Latin-1 locale (localedef, Debian: locales)")
            env["LOCPATH"] = folder
        if self.s["locale"]:
            env["LC_ALL"] = self.s["locale"]
        if self.s["no_color"]:
            env["NO_COLOR"] = "1"
        suppressions = os.path.join(os.path.dirname(HERE), "front", "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                     "suppressions=" + suppressions]))
        return env

    def options(self):
        s = self.s
        rows, columns = s["size"]
        answer = s["answer"]
        self.keep_left = not any(step["do"] == "hang-up" for step in s["steps"])
        options = dict(rows=rows, columns=columns, env=self.environment(),
                       grows=answer != "never", rows_only=answer == "rows only",
                       unread=s["stall"] == "unread", hold_output=s["stall"] == "held output",
                       limits={resource.RLIMIT_CORE: 0},
                       keep_left=self.keep_left)
        if answer == "late":
            options["hold_requests"] = True
        if s.get("answers") == "xterm":
            options["answers"] = XTERM_ANSWERS
        if answer == "third size":
            options["largest"] = third_size(rows, columns)
        where = s["stdin"]
        if where in ("pipe", "held pipe"):
            fifo = os.path.join(self.work, "keys")
            os.mkfifo(fifo)
            options["stdin"] = fifo
        elif where in ("file", "empty file"):
            path = os.path.join(self.work, "keys")
            with open(path, "wb") as f:
                if where == "file":
                    f.write(b"".join(key_bytes(k) for k in draw_burst(
                        random.Random(s["seed"] + 1), "raw", True)))
            options["stdin"] = path
        elif where == "closed":
            options["close_standard"] = (0,)
        return options

    def open_writer(self):
        """The pipe's writing end, opened once the program opens it to read
        (so that no other process holds it and closing it is the end of
        input)."""
        fifo = os.path.join(self.work, "keys")

        def opened():
            try:
                self.writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                return False
            flags = fcntl.fcntl(self.writer, fcntl.F_GETFL)
            fcntl.fcntl(self.writer, fcntl.F_SETFL, flags & ~os.O_NONBLOCK)
            return True
        end = time.monotonic() + h.DEADLINE
        while not opened():
            if time.monotonic() > end:
                raise h.Failure("the program never opened its standard input")
            time.sleep(0.005)

    def play(self):
        description(self.s["term"])  # read, and the locale made, before the time is counted
        if self.s["locale"] == LATIN1:
            latin1_path()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        self.r = Run(self.program, ARGUMENTS, **self.options())
        r = self.r
        try:
            if self.s["stdin"] in ("pipe", "held pipe"):
                self.open_writer()
            try:
                for step in self.s["steps"]:
                    self.carry_out(step)
            except Over:
                self.held_at_end = self.held_at_end or self.held
            if self.held:
                self.held = False
                r.release_output()
            r.let_read()
            r.wait_exit()
            if self.s["answer"] == "late" and not self.hung_up:
                r.carry_out_held()  # what the terminal still had to do
            self.judge_terminal()
        except h.Failure as failure:
            self.fail("hang: %s" % failure)
        finally:
            if self.writer is not None:
                os.close(self.writer)
            r.close()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        self.cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        if not any(f.startswith("hang") for f in self.failures):
            self.judge_process()
        return self.failures

    def judge_process(self):
        """The invariants of the process, which hold for every run."""
        status = self.r.status
        # The status: 0, or a signal sent that ends the program; no crash.
        ended = ("exit", os.WEXITSTATUS(status)) if os.WIFEXITED(status) else \
            ("signal", os.WTERMSIG(status)) if os.WIFSIGNALED(status) else ("other", status)
        if ended not in self.statuses:
            self.fail("ended with %s, not %s" % (h.describe(status), " or ".join(
                "exit status %d" % v if k == "exit" else "signal %d" % v
                for k, v in sorted(self.statuses))))
        if os.WIFSIGNALED(status) and os.WCOREDUMP(status):
            self.fail("a core dumped")
        cores = [name for name in os.listdir(os.getcwd()) if name.startswith("core")]
        if cores:
            self.fail("core files left: %s" % cores)
            for name in cores:
                os.unlink(name)
        # Time on the processor: the key wait and every other wait sleep.
        if self.cpu >= CPU_BOUND:
            self.fail("%.2f s of processor time" % self.cpu)

    def judge_terminal(self):
        """The invariants of the terminal, each where it holds."""
        r, s = self.r, self.s
        if self.hung_up:
            return  # nobody is left to look at the terminal
        differ = settings_differ(r.cooked, r.terminal_settings())
        if differ:
            self.fail("the settings not as found: %s" % "; ".join(differ))
        # A signal while the terminal takes no output: what it does not
        # take is given up, the size request back among it.
        incomplete = self.held_at_end and self.definite is not None
        if not incomplete and r.size() != self.size:
            self.fail("the size %s at the end, not %s (requests %s)" %
                      (r.size(), self.size, [q[:2] for q in r.requests]))
        if not incomplete:
            for wrong in modes_left(r.bytes(), description(s["term"])):
                self.fail(wrong + " at the end")
        # A Latin-1 terminal gets no byte 80h-9Fh (it would answer a C1
        # control), unless the terminal itself echoed one typed.
        if s["locale"] == LATIN1 and not self.echoed:
            c1 = sorted({b for b in r.bytes() if 0x80 <= b <= 0x9F})
            if c1:
                self.fail("C1 bytes sent to a Latin-1 terminal: %s" % [hex(b) for b in c1])
        # What is left for the shell: what was typed after the key that
        # ended the sheet (all of it when the keys came from elsewhere, or
        # the program ended before it read one).
        if not self.keep_left:
            return
        took_key = self.quit_end is not None and (self.consumed or h.exited_with(r.status, 0))
        want = self.typed[self.quit_end:] if took_key else self.typed
        if r.left is None:
            self.fail("what is left on the terminal was not read")
        elif r.left != want:
            self.fail("left for the shell %r, not %r" % (r.left[:60], want[:60]))


def replay(program, seed):
    return "%s %s --seed %d" % (os.path.relpath(__file__), program, seed)


def run_seed(program, seed, scenario=None):
    """One seed, or a scenario written by hand, in a folder of its own (any
    core file lands there)."""
    scenario = scenario or draw(seed)
    work = tempfile.mkdtemp(prefix="zuvuza-campaign-")
    here = os.getcwd()
    os.chdir(work)
    try:
        failures = Player(program, scenario, work).play()
    except NotHere as missing:
        print("seed %d not here: it needs %s" % (seed, missing))
        failures = []
    except Exception as error:  # a fault of the harness: told as one
        failures = ["the harness failed: %r" % error]
    finally:
        os.chdir(here)
        shutil.rmtree(work, ignore_errors=True)
    return seed, scenario, failures


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            first, last = part.split("-")
            seeds.extend(range(int(first), int(last) + 1))
        else:
            seeds.append(int(part))
    return seeds


def known(path):
    """The seeds a file lists, one a line, each with a description."""
    seeds = set()
    with open(path) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                seeds.add(int(line.split()[0]))
    return seeds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--scenario", help="a scenario as printed (a dict), to replay or shrink")
    parser.add_argument("--seeds", help="A-B, or a list: 1,5,9-12")
    parser.add_argument("--slice", help="K/N: every N-th seed, from the K-th")
    parser.add_argument("--skip", help="a file of seeds to leave out")
    parser.add_argument("-j", "--jobs", type=int, default=1)
    parser.add_argument("-v", "--verbose", action="store_true")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    if options.scenario:
        scenario = ast.literal_eval(options.scenario)
        seed, scenario, failures = run_seed(program, scenario.get("seed", 0), scenario)
        print("%s: %s" % ("FAIL" if failures else "ok", "; ".join(failures) or repr(scenario)))
        return 1 if failures else 0
    if options.seed is not None:
        seeds = [options.seed]
        options.verbose = True
    elif options.seeds:
        seeds = parse_seeds(options.seeds)
    else:
        parser.error("--seed or --seeds")
    if options.slice:
        index, count = map(int, options.slice.split("/"))
        seeds = seeds[index::count]
    if options.skip:
        left_out = known(options.skip)
        seeds = [seed for seed in seeds if seed not in left_out]
    failed = 0
    if options.jobs > 1:
        context = multiprocessing.get_context("fork")
        pool = concurrent.futures.ProcessPoolExecutor(options.jobs, mp_context=context)
        results = pool.map(run_seed, [program] * len(seeds), seeds)
    else:
        results = (run_seed(program, seed) for seed in seeds)
    for seed, scenario, failures in results:
        if failures:
            failed += 1
            print("FAIL seed %d: %s" % (seed, "; ".join(failures)))
            print("  scenario: %r" % scenario)
            print("  replay: %s" % replay(options.program, seed))
        elif options.verbose:
            print("ok seed %d: %r" % (seed, scenario))
        sys.stdout.flush()
    print("%d of %d seeds failed" % (failed, len(seeds)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
