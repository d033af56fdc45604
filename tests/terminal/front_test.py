#!/usr/bin/env python3
"""The program on the terminals a user has, and every way out of it.

    front_test.py PROGRAM CASE

Each case runs the built program on a pseudo-terminal (pty_harness.py) or,
where the screen itself is looked at, in tmux at a fixed size, and checks
the bytes, their order, the terminal's settings and size, and the status.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_harness as h  # noqa: E402

PROGRAM = None
CASES = {}
failures = []


def case(function):
    CASES[function.__name__] = function
    return function


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


def sanitized():
    """Built with the sanitizers, which need address space and descriptors
    of their own and handle a stack overflow themselves."""
    with open(PROGRAM, "rb") as f:
        return b"__asan_init" in f.read()


class NotHere(Exception):
    """The case cannot be shown by this build of the program."""


def run(*args, **options):
    env = dict(options.pop("env", None) or os.environ)
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                 "suppressions=" + suppressions]))
    return h.PtyRun(PROGRAM, list(args), env=env, **options)


def ends_as_found(run_, status, want, rows=24, columns=80, what=""):
    """The end every way out must reach: the status, the settings as found,
    the size back, the alternate screen left after it was entered."""
    label = (what + ": ") if what else ""
    check(status == want if isinstance(want, int) and not isinstance(want, bool) else want(status),
          "%sended with %s" % (label, h.describe(status)))
    check(run_.settings_as_found(), label + "terminal settings not as found")
    check(run_.size() == (rows, columns),
          "%ssize %s at the end, not %s" % (label, run_.size(), (rows, columns)))
    out = run_.bytes()
    entered = out.rfind(h.ENTER_ALTERNATE)
    if entered >= 0:
        left = out.rfind(h.LEAVE_ALTERNATE)
        check(left > entered, label + "the alternate screen was not left")
        check(out.rfind(h.SHOW_CURSOR) > entered, label + "the cursor was not shown again")


def restored_in_order(run_, mark, back, what=""):
    """After `mark`: the screen cleared with the cursor home, then the size
    asked back (the request `back`), then the alternate screen left."""
    out = run_.bytes()
    home = out.find(h.CLEAR_HOME, mark)
    asked = out.find(back, mark)
    left = out.find(h.LEAVE_ALTERNATE, mark)
    check(0 <= home < asked < left,
          "%snot: cleared and home, size back, alternate screen left (%d %d %d)" %
          ((what + ": ") if what else "", home, asked, left))


def exit_code(code):
    return lambda status: h.exited_with(status, code)


def killed_by(number):
    return lambda status: h.died_by(status, number)


# ---- The size request ----

@case
def size_request_order():
    """Alternate screen, then the grow request, then the sheet; at the end
    the screen cleared with the cursor home, the size asked back and taken,
    and only then the alternate screen left."""
    with run("1993", rows=24, columns=80, grows=True) as r:
        sheet = r.wait_sheet()
        out = r.bytes()
        entered = out.find(h.ENTER_ALTERNATE)
        asked = out.find(b"\x1b[8;50;80t")
        check(entered >= 0, "the alternate screen was not entered")
        check(0 <= entered < asked < sheet, "not: alternate screen, request, sheet")
        check(r.size() == (50, 80), "the terminal did not take 80 x 50")
        key_at = len(out)
        r.type(b"x")
        status = r.wait_exit()
        restored_in_order(r, key_at, b"\x1b[8;24;80t")
        ends_as_found(r, status, exit_code(0))


@case
def grow_never_shrinks():
    """Each dimension is asked for as the larger of what the terminal has and
    what the sheet needs."""
    for rows, columns, asked in ((30, 100, b"\x1b[8;50;100t"), (60, 60, b"\x1b[8;60;80t")):
        with run("1993", rows=rows, columns=columns, grows=True) as r:
            r.wait_sheet()
            check(asked in r.bytes(), "at %d x %d the request is not %r: %r" %
                  (columns, rows, asked, r.requests))
            check(len(r.requests) == 1, "more than one request: %r" % r.requests)
            r.type(b"q")
            ends_as_found(r, r.wait_exit(), exit_code(0), rows, columns,
                          "%d x %d" % (columns, rows))
    # Large enough already: nothing is asked.
    with run("1993", rows=50, columns=80, grows=True) as r:
        r.wait_sheet()
        r.type(b"q")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "80 x 50")
        check(not r.requests, "a terminal large enough was asked to resize: %r" % r.requests)


@case
def user_size_kept():
    """A size the user chose during the run is not forced back."""
    with run("1993", rows=24, columns=80, grows=True) as r:
        sheet = r.wait_sheet()
        r.resize(55, 90)
        r.wait_sheet(sheet + 1)  # shown anew at the new size
        r.type(b"x")
        status = r.wait_exit()
        check(len(r.requests) == 1, "the size was asked back over the user's: %r" % r.requests)
        ends_as_found(r, status, exit_code(0), 55, 90)


@case
def smaller_size_taken():
    """A terminal whose screen has room for fewer rows than asked takes what
    it can: the notice at that size, and at the end, by a key or a signal,
    the size it had at the start asked back and taken."""
    for ending in ("key", "TERM", "TSTP"):
        with run("1993", rows=24, columns=80, grows=True, largest=(40, 90)) as r:
            r.wait_for(b"80 x 40")  # the notice, at the size taken
            check([request[:2] for request in r.requests] == [(50, 80)],
                  "%s: the requests are not 80 x 50 alone: %r" % (ending, r.requests))
            check(r.size() == (40, 80), "%s: the terminal took %s" % (ending, r.size()))
            if ending == "TSTP":
                # Given back at the stop, taken again at the continue, once.
                r.kill(signal.SIGTSTP)
                r.wait_event("stopped")
                check(r.size() == (24, 80), "TSTP: stopped at %s" % (r.size(),))
                mark = r.wait_read()
                r.kill(signal.SIGCONT)
                r.wait_for(b"80 x 40", mark)
                check([request[:2] for request in r.requests] == [(50, 80), (24, 80), (50, 80)],
                      "TSTP: the requests are %r" % r.requests)
            mark = len(r.bytes())
            if ending in ("key", "TSTP"):
                r.type(b"x")
                status, want = r.wait_exit(), exit_code(0)
            else:
                r.kill(signal.SIGTERM)
                status, want = r.wait_exit(), killed_by(signal.SIGTERM)
            restored_in_order(r, mark, b"\x1b[8;24;80t", ending)
            ends_as_found(r, status, want, what=ending)


@case
def konsole_gets_no_request():
    """Konsole changes its terminal's size without its window: no request
    there, the notice instead."""
    env = dict(os.environ, KONSOLE_VERSION="221203")
    with run("1993", rows=24, columns=80, grows=True, env=env) as r:
        r.wait_for(b"80 x 24")
        check(b"80 x 50" in r.bytes(), "the notice does not give the size needed")
        check(b"\x1b[8;" not in r.bytes(), "a size request was sent to Konsole")
        r.type(b" ")
        ends_as_found(r, r.wait_exit(), exit_code(0))


@case
def repaint_after_size_change():
    """After any change of size the screen is drawn whole from a cleared
    terminal, on vt100 (no alternate screen, no colours) as on xterm."""
    for term, clear in (("vt100", b"\x1b[H\x1b[J"), ("xterm", h.CLEAR_HOME)):
        env = dict(os.environ, TERM=term)
        with run("1993", rows=24, columns=80, grows=True, env=env) as r:
            sheet = r.wait_sheet()
            out = r.bytes()
            asked = out.find(b"\x1b[8;50;80t")
            cleared = out.find(clear, asked)
            check(0 <= asked < cleared < sheet,
                  "%s: the first sheet after the grow is not drawn on a cleared terminal" % term)
            check(out.count(b"December") == 1, "%s: the sheet drawn more than once" % term)
            # The user makes it larger still: cleared, every row anew.
            mark = len(out)
            r.resize(60, 100)
            again = r.wait_sheet(mark)
            out = r.bytes()
            cleared = out.find(clear, mark)
            check(0 <= cleared < again, "%s: not cleared before the sheet at 100 x 60" % term)
            for text in (b"January", b"December", b"Su Mo Tu"):
                check(out.find(text, cleared) >= 0, "%s: %r not drawn anew" % (term, text))
            r.type(b"x")
            ends_as_found(r, r.wait_exit(), exit_code(0), 60, 100, term)


def sleeping_without_timeout(r):
    """The program sleeps in ppoll with no timeout (its arguments: fds,
    nfds, timeout, mask, ...)."""
    arguments = r.sleeping_in("ppoll")
    return arguments is not None and arguments[2] == 0


@case
def key_wait_sleeps():
    """The key wait sleeps until a key, a change of size or a signal: an idle
    sheet sleeps in a wait without a timeout, which nothing but one of those
    ends (it used to wake up a hundred times a second)."""
    if os.uname().machine not in h.SYSCALLS:
        raise NotHere("the number of ppoll on %s is not known here" % os.uname().machine)
    with run("1993", rows=50, columns=80) as r:
        r.wait_sheet()
        r.wait_until("the key wait asleep without a timeout",
                     lambda: sleeping_without_timeout(r))
        mark = len(r.bytes())
        r.resize(60, 100)  # wakes it: the sheet anew, centred
        r.wait_sheet(mark)
        r.wait_until("the key wait asleep again", lambda: sleeping_without_timeout(r))
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 60, 100)


# ---- Signals ----

ENDING_SIGNALS = ["USR1", "USR2", "ALRM", "VTALRM", "PROF", "TRAP", "PWR", "STKFLT", "IO",
                  "TERM", "HUP", "QUIT", "XCPU", "SYS", "ABRT", "PIPE", "BUS",
                  "ILL", "SEGV", "RTMIN", "RTMAX"]

# Those of them that would leave a core file: none is made.
NO_CORE = {h.resource.RLIMIT_CORE: 0}


def signal_number(name):
    if name == "RTMIN":
        return signal.SIGRTMIN
    if name == "RTMAX":
        return signal.SIGRTMAX
    return getattr(signal, "SIG" + name)


@case
def ending_signals_at_the_key_wait():
    """Every signal whose default action ends the process: the terminal as
    found (settings, size, alternate screen, cursor), then the end by it."""
    for name in ENDING_SIGNALS:
        number = signal_number(name)
        with run("1993", rows=24, columns=80, grows=True, limits=NO_CORE) as r:
            mark = r.wait_sheet()
            r.kill(number)
            status = r.wait_exit()
            restored_in_order(r, mark, b"\x1b[8;24;80t", "SIG" + name)
            ends_as_found(r, status, killed_by(number), what="SIG" + name)


@case
def ending_signals_during_start_up():
    """A signal while the program waits for the terminal to take the size it
    asked for: restored all the same; the size, taken late, put back."""
    for name in ("TERM", "USR1", "HUP", "ALRM"):
        number = signal_number(name)
        with run("1993", rows=24, columns=80, grows=True, hold_requests=True) as r:
            r.wait_until("the size request", lambda: r.requests)
            r.resize(50, 80)  # taken, but only now
            r.hold_requests = False
            r.kill(number)
            ends_as_found(r, r.wait_exit(), killed_by(number), what="SIG" + name)
            check(b"\x1b[8;24;80t" in r.bytes(), "SIG%s: the size was not asked back" % name)
        # Before anything is drawn: at the request, the terminal not yet grown.
        with run("1993", rows=24, columns=80, grows=True, hold_requests=True) as r:
            r.wait_until("the size request", lambda: r.requests)
            r.kill(number)
            ends_as_found(r, r.wait_exit(), killed_by(number), what="SIG%s at once" % name)


@case
def ignored_signals_stay_ignored():
    """A signal ignored at start (nohup, trap '' HUP, a shell without job
    control for SIGTSTP) stays ignored."""
    ignored = [signal.SIGHUP, signal.SIGUSR1, signal.SIGTERM, signal.SIGQUIT, signal.SIGTSTP]
    with run("1993", rows=50, columns=80, ignore=ignored) as r:
        r.wait_sheet()
        for number in ignored:
            r.kill(number)
        r.kill(signal.SIGINT)  # Ctrl+C is a key; SIGINT does nothing
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80)


@case
def stop_and_continue():
    """SIGTSTP gives the terminal back and stops; SIGCONT takes it again and
    draws the whole screen. After SIGSTOP (nothing to catch) and a shell that
    put its own settings back, SIGCONT does the same."""
    with run("1993", rows=24, columns=80, grows=True) as r:
        mark = r.wait_sheet()
        r.kill(signal.SIGTSTP)
        r.wait_event("stopped")
        # Stopped, the program writes nothing more: once all it wrote is
        # read, whatever comes is from after the continue.
        r.wait_read()
        out = r.bytes()
        restored_in_order(r, mark, b"\x1b[8;24;80t", "stopped")
        check(out.find(h.SHOW_CURSOR, mark) >= 0, "stopped with the cursor hidden")
        check(r.settings_as_found(), "stopped with the terminal raw")
        check(r.size() == (24, 80), "stopped with the terminal at %s" % (r.size(),))
        mark = len(out)
        r.kill(signal.SIGCONT)
        again = r.wait_sheet(mark)
        out = r.bytes()
        check(0 <= out.find(h.ENTER_ALTERNATE, mark) < again,
              "the alternate screen not taken again")
        check(r.raw(), "not in raw mode after the continue")
        check(r.size() == (50, 80), "the size not asked for again")
        for text in (b"January", b"December"):
            check(out.find(text, mark) >= 0, "%r not drawn anew after the continue" % text)

        r.kill(signal.SIGSTOP)
        r.wait_event("stopped", 2)
        mark = r.wait_read()
        r.set_cooked()  # as a shell does when it takes the terminal back
        r.kill(signal.SIGCONT)
        r.wait_until("the sheet drawn anew after SIGSTOP",
                     lambda: r.output.find(b"January", mark) >= 0)
        r.wait_until("raw mode after SIGSTOP and SIGCONT", r.raw)
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0))
    # Waiting on a redirected standard input (a pipe): stopped and continued
    # there too, and the end leaves the full screen it took again.
    reading, writing = os.pipe()
    r = run("1993", rows=50, columns=80, stdin=reading)
    os.close(reading)
    try:
        r.wait_sheet()
        r.kill(signal.SIGTSTP)
        r.wait_event("stopped")
        check(r.settings_as_found(), "stopped on the pipe with the terminal raw")
        mark = len(r.bytes())
        r.kill(signal.SIGCONT)
        r.wait_until("the full screen taken again",
                     lambda: r.output.find(h.ENTER_ALTERNATE, mark) >= 0)
        r.wait_until("raw mode again", r.raw)
        os.write(writing, b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "on a pipe")
    finally:
        os.close(writing)
        r.close()


@case
def raw_mode_and_signal_keys():
    """Raw mode while the sheet is shown: no input or output processing, no
    echo, no signals or flow control from the keyboard, a byte at a time.
    So Ctrl+C, Ctrl+\\, Ctrl+Z, Ctrl+S and Ctrl+Q are keys like any other."""
    off = {
        "input": (0, ["IGNBRK", "BRKINT", "PARMRK", "ISTRIP", "INLCR", "IGNCR", "ICRNL", "IXON"]),
        "output": (1, ["OPOST"]),
        "local": (3, ["ECHO", "ECHONL", "ICANON", "ISIG", "IEXTEN"]),
    }
    for key in (b"\x03", b"\x1c", b"\x1a", b"\x13", b"\x11"):
        with run("1993", rows=50, columns=80) as r:
            r.wait_sheet()
            settings = r.terminal_settings()
            for group, (index, names) in off.items():
                left = [name for name in names if settings[index] & getattr(h.termios, name)]
                check(not left, "%r: %s flags left on in raw mode: %s" % (key, group, left))
            cc = settings[6]
            check(cc[h.termios.VMIN] in (1, b"\x01") and cc[h.termios.VTIME] in (0, b"\x00"),
                  "%r: not a byte at a time (VMIN %r, VTIME %r)" %
                  (key, cc[h.termios.VMIN], cc[h.termios.VTIME]))
            r.type(key)
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "key %r" % key)


@case
def signals_blocked_at_start():
    """Started with the resize, stop and continue signals blocked (a parent
    may leave them so): the key wait still wakes for a change of size, and
    a stop and a continue still give the terminal back and take it again."""
    blocked = [signal.SIGWINCH, signal.SIGTSTP, signal.SIGCONT]
    with run("1993", rows=50, columns=80, blocked=blocked) as r:
        mark = r.wait_sheet()
        r.resize(60, 100)
        mark = r.wait_sheet(mark + 1)
        r.kill(signal.SIGTSTP)
        r.wait_event("stopped")
        mark = r.wait_read()
        check(r.settings_as_found(), "stopped with the terminal raw")
        r.kill(signal.SIGCONT)
        r.wait_sheet(mark)
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 60, 100)


@case
def stack_overflow():
    """A crash for want of stack, in the screen library among others: the
    emergency restore runs on a stack of its own."""
    # Under AddressSanitizer a stack overflow it meets first is its report,
    # then an abort (abort_on_error) or its exit status 1 (the default).
    crashes = (signal.SIGSEGV, signal.SIGABRT) if sanitized() else (signal.SIGSEGV,)

    def crashed_by(status):
        return (any(h.died_by(status, number) for number in crashes) or
                (sanitized() and h.exited_with(status, 1)))
    crashed = 0
    for kilobytes in (16, 24, 32, 48, 64):
        with run("1993", rows=24, columns=80, grows=True,
                 limits={h.resource.RLIMIT_STACK: kilobytes * 1024}) as r:
            try:
                r.wait_until("the end or the sheet",
                             lambda: r.status is not None or h.BANNER in r.output)
            except h.Failure:
                pass
            if r.status is None:
                r.type(b"x")
            status = r.wait_exit()
            if crashed_by(status):
                crashed += 1
            ends_as_found(r, status, lambda s: h.exited_with(s, 0) or crashed_by(s),
                          what="stack of %d KiB" % kilobytes)
    check(crashed > 0, "no stack limit made the program crash: the case shows nothing")


@case
def out_of_memory():
    """Every limit on memory from the one the sheet needs down to where the
    program cannot be loaded: the terminal as found, never terminate; each
    failure told, by the error stop, by the front end or by ncurses."""
    if sanitized():
        raise NotHere("a limit on address space: the sanitizers reserve terabytes of it")

    def attempt(kilobytes):
        r = run("1993", rows=50, columns=80, limits={h.resource.RLIMIT_AS: kilobytes * 1024})
        try:
            r.wait_until("the end or the sheet",
                         lambda: r.status is not None or h.BANNER in r.output)
            if r.status is None:
                r.type(b"x")
            return r, r.wait_exit()
        except BaseException:
            r.close()
            raise

    # The least memory the sheet needs, to a step.
    low, high = 1024, 256 * 1024
    while high - low > 32:
        middle = (low + high) // 2
        r, status = attempt(middle)
        r.close()
        if h.exited_with(status, 0):
            high = middle
        else:
            low = middle
    told = set()
    for kilobytes in range(high, max(high - 2048, 512), -24):
        r, status = attempt(kilobytes)
        what = "%d KiB" % kilobytes
        check(not h.died_by(status, signal.SIGABRT), what + ": ended by terminate")
        # 127: the loader gave up; SIGSEGV: the stack could not grow (before
        # the terminal was touched, or restored on the signal's own stack).
        ends_as_found(r, status, lambda s: any(h.exited_with(s, code) for code in (0, 1, 127, 255))
                      or h.died_by(s, signal.SIGSEGV), 50, 80, what)
        out = r.bytes()
        if h.exited_with(status, 255):
            check(b"zuvuza: " in out or b"Out of memory in module" in out,
                  what + ": status 255 without a word why")
            told.add("ours")
        if h.exited_with(status, 1):
            check(b"Out of memory" in out, what + ": status 1 without a word why")
        r.close()
    check("ours" in told, "no limit made the front end run out of memory: the case shows nothing")


# ---- The process ----

@case
def front_end_failures_are_told():
    """What keeps the sheet from the screen is told on standard error, with
    a status other than 0, the terminal untouched; never a blank wait."""
    cases = [
        ("TERM=dumb", dict(env=dict(os.environ, TERM="dumb")), b"'dumb' has no cursor addressing"),
        ("10000 x 10000", dict(rows=10000, columns=10000), b"10000 x 10000 characters"),
        ("1000 x 900 in 48 MiB", dict(rows=900, columns=1000,
                                      limits={h.resource.RLIMIT_AS: 48 << 20}),
         b"no memory for a screen of 1000 x 900"),
    ]
    for name, options, message in cases:
        if sanitized() and "limits" in options:
            print("not here: %s (the sanitizers need descriptors and address space)" % name)
            continue
        rows = options.pop("rows", 50)
        columns = options.pop("columns", 80)
        errors = tempfile.TemporaryFile()
        with run("1993", rows=rows, columns=columns, stderr=errors.fileno(), **options) as r:
            status = r.wait_exit()
            errors.seek(0)
            said = errors.read()
            check(h.exited_with(status, 255), "%s: %s" % (name, h.describe(status)))
            check(said.startswith(b"zuvuza: ") and message in said and said.count(b"\n") == 1,
                  "%s: standard error says %r" % (name, said))
            check(r.bytes() == b"", "%s: the terminal got %r" % (name, r.bytes()[:80]))
            check(r.settings_as_found(), name + ": terminal settings not as found")
    # The usage line and an early error stop need no full screen.
    env = dict(os.environ, TERM="dumb")
    with run("93", rows=50, columns=80, env=env) as r:
        status = r.wait_exit()
        check(h.exited_with(status, 0), "usage on dumb: " + h.describe(status))
        check(b"The Format should be (zuvuza 1993)." in r.bytes(), "usage on dumb: no usage line")
    with run("9e99", rows=50, columns=80, env=env) as r:
        r.wait_for(b"Press any key to return to system")
        r.type(b"x")
        status = r.wait_exit()
        check(h.exited_with(status, 255), "error stop on dumb: " + h.describe(status))
        check(b"Overflow in module" in r.bytes(), "error stop on dumb: no error line")


def standard_files_are_null(r, closed, what):
    files = r.open_files()
    for fd in closed:
        check(files[fd] == "/dev/null", "%s: fd %d is %s during the run, not /dev/null" %
              (what, fd, files[fd]))


@case
def standard_files_closed():
    """With fds 0-2 closed the terminal is not opened on one of them: each is
    /dev/null for the run, the date and banner go to standard output
    (/dev/null now), not into the screen; the end of standard input ends the
    run."""
    # Held at its first write to the terminal, which takes no output yet:
    # by then it has opened the terminal, and its files can be looked at.
    with run("1993", rows=50, columns=80, close_standard=True, hold_output=True) as r:
        r.wait_until("the terminal opened", r.holds_terminal)
        standard_files_are_null(r, (0, 1, 2), "fds 0-2 closed")
        r.release_output()
        status = r.wait_exit()
        out = r.bytes()
        check("╔".encode() in out, "no sheet drawn")
        check(h.BANNER not in out and b"-19" not in out and b"-20" not in out,
              "the banner or the date reached the screen")
        ends_as_found(r, status, exit_code(0), 50, 80)
    # Some of them closed: where standard input is still the terminal, a key
    # ends the run; where standard output is, the banner is on the screen.
    for closed in ((2,), (1, 2), (0, 2)):
        what = "fds %s closed" % ", ".join(map(str, closed))
        with run("1993", rows=50, columns=80, close_standard=closed, hold_output=True) as r:
            r.wait_until("the terminal opened", r.holds_terminal)
            standard_files_are_null(r, closed, what)
            r.release_output()
            if 0 not in closed:
                r.wait_for(b"December")
                r.type(b"x")
            status = r.wait_exit()
            shown = h.BANNER in r.bytes()
            check(shown == (1 not in closed),
                  "%s: the banner %s the screen" % (what, "reached" if shown else "is not on"))
            ends_as_found(r, status, exit_code(0), 50, 80, what)


@case
def no_controlling_terminal():
    """setsid: standard input and output are the terminal, /dev/tty is not."""
    with run("1993", rows=50, columns=80, controlling=False) as r:
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80)


@case
def hang_up_while_ignored():
    """The terminal hangs up while SIGHUP is ignored: the key wait ends as
    the end of input does, at once, with status 0."""
    with run("1993", rows=50, columns=80, ignore=[signal.SIGHUP]) as r:
        r.wait_sheet()
        r.hang_up()
        status = r.wait_exit()
        check(h.exited_with(status, 0), "after the hang-up: " + h.describe(status))


@case
def standard_output_failures():
    """A failed write to a redirected standard output is told, status 255;
    a closed pipe still ends the process by SIGPIPE, the terminal restored."""
    for args in (["19933"], ["1993"]):
        errors = tempfile.TemporaryFile()
        with run(*args, rows=50, columns=80, stdout="/dev/full", stdin="/dev/null",
                 stderr=errors.fileno()) as r:
            status = r.wait_exit()
            errors.seek(0)
            said = errors.read()
            check(h.exited_with(status, 255), "%s >/dev/full: %s" % (args[0], h.describe(status)))
            check(said == b"zuvuza: standard output: No space left on device\n",
                  "%s >/dev/full: standard error says %r" % (args[0], said))
            ends_as_found(r, status, exit_code(255), 50, 80, args[0] + " >/dev/full")
    reading, writing = os.pipe()
    os.close(reading)
    with run("1993", rows=50, columns=80, stdout=writing, stdin="/dev/null") as r:
        os.close(writing)
        ends_as_found(r, r.wait_exit(), killed_by(signal.SIGPIPE), 50, 80, "closed pipe")


# ---- The terminal shared: with what the user types next, with other
# programs, with a terminal that is slow or stops reading ----

@case
def typed_ahead_stays_for_the_shell():
    """The key that ends the sheet is taken alone: what was typed after it,
    in the same burst, is left for whoever reads the terminal next."""
    for burst, left in ((b"xecho ok\r", b"echo ok\r"), (b"q" + b"y" * 2000, b"y" * 2000),
                        ("é".encode() + b"ls\r", b"ls\r"), (b"\x1bOBpwd\r", b"pwd\r")):
        with run("1993", rows=50, columns=80, keep_left=True) as r:
            r.wait_sheet()
            r.type(burst)
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, repr(burst[:12]))
            check(r.left == left, "%r: left for the shell %r, not %r" %
                  (burst[:12], (r.left or b"")[:40], left[:40]))


@case
def keys_from_a_pipe_keep_the_signal_keys():
    """Standard input a pipe: the keys come from there, and the terminal
    keeps its signal keys: Ctrl+C and Ctrl+\\ end the run, the terminal
    restored, Ctrl+Z stops it; nothing typed is echoed over the sheet."""
    reading, writing = os.pipe()
    with run("1993", rows=50, columns=80, stdin=reading, keep_left=True) as r:
        os.close(reading)
        r.wait_sheet()
        mark = len(r.bytes())
        r.type(b"abc")
        os.write(writing, b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "a byte on the pipe")
        check(b"abc" not in r.bytes()[mark:], "what was typed was echoed over the sheet")
        check(r.left == b"abc", "what was typed is not left for the shell: %r" % r.left)
    os.close(writing)
    for key, number in ((b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)):
        reading, writing = os.pipe()
        with run("1993", rows=50, columns=80, stdin=reading) as r:
            os.close(reading)
            r.wait_sheet()
            r.type(key)
            ends_as_found(r, r.wait_exit(), killed_by(number), 50, 80, repr(key))
        os.close(writing)
    reading, writing = os.pipe()
    with run("1993", rows=50, columns=80, stdin=reading) as r:
        os.close(reading)
        r.wait_sheet()
        r.type(b"\x1a")  # Ctrl+Z
        r.wait_event("stopped")
        check(r.settings_as_found(), "Ctrl+Z: stopped with the terminal not as found")
        mark = len(r.bytes())
        r.kill(signal.SIGCONT)
        r.wait_sheet(mark)
        os.write(writing, b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "Ctrl+Z, then a byte on the pipe")
    os.close(writing)


@case
def late_grow_is_given_back():
    """A terminal that carries out the grow request late (after the key,
    after an ending signal) still ends at the size it had: the size is
    asked back whenever it is the one found or the one asked for."""
    with run("1993", rows=24, columns=80, grows=True, request_delay=0.4) as r:
        r.wait_for(b"80 x 24")  # the notice: the grow not yet carried out
        r.type(b"x")
        status = r.wait_exit()
        r.wait_until("both requests carried out", lambda: r.carried_out == 2)
        check([q[:2] for q in r.requests] == [(50, 80), (24, 80)],
              "after the key: requests %r" % r.requests)
        ends_as_found(r, status, exit_code(0), what="the key before the grow")
    for attempt in range(5):
        with run("1993", rows=24, columns=80, grows=True, request_delay=0.4) as r:
            time.sleep(0.002)  # SIGTERM at any moment of the start: this one, 2 ms in
            r.kill(signal.SIGTERM)
            status = r.wait_exit()
            r.wait_until("every request carried out", lambda: r.carried_out == len(r.requests))
            ends_as_found(r, status, killed_by(signal.SIGTERM),
                          what="SIGTERM 2 ms in (%d), requests %r" % (attempt, r.requests))


@case
def stalled_terminal_does_not_hold_the_end():
    """A terminal that takes no more output: SIGTERM still ends the run
    within a few seconds, the settings put back first; then again once a
    write already blocks."""
    for blocked_first in (False, True):
        what = "blocked in a write" if blocked_first else "at the key wait"
        with run("1993", rows=50, columns=80, hold_output=blocked_first) as r:
            if blocked_first:
                r.wait_until("the program blocked in a write",
                             lambda: r.sleeping_in("write") is not None)
            else:
                r.wait_sheet()
                r.stop_output()
            r.kill(signal.SIGTERM)
            try:
                status = r.wait_exit(deadline=5)
            finally:
                r.release_output()
            check(h.died_by(status, signal.SIGTERM), "%s: %s" % (what, h.describe(status)))
            check(r.settings_as_found(), what + ": terminal settings not as found")


@case
def descriptor_limits():
    """Any limit on open files, with the terminal on standard input and
    output: the sheet, or a message that names the cause and status 255;
    never a silent run without the screen, never a terminal type blamed."""
    if sanitized():
        raise NotHere("the sanitizers need descriptors of their own")
    env = dict(os.environ, TERM="xterm-256color")
    shown = set()
    for limit in range(3, 9):
        errors = tempfile.TemporaryFile()
        with run("1993", rows=50, columns=80, env=env, stderr=errors.fileno(),
                 limits={h.resource.RLIMIT_NOFILE: limit}) as r:
            r.wait_until("the end or the sheet",
                         lambda: r.status is not None or h.BANNER in r.output)
            sheet = h.BANNER in r.bytes()
            if sheet:
                r.type(b"x")
            status = r.wait_exit()
            errors.seek(0)
            said = errors.read()
            what = "ulimit -n %d" % limit
            if sheet:
                shown.add(limit)
                ends_as_found(r, status, exit_code(0), 50, 80, what)
            else:
                check(h.exited_with(status, 255), "%s: no sheet and %s" % (what, h.describe(status)))
                check(said.startswith(b"zuvuza: ") and b"(Too many open files)" in said and
                      b"nor" not in said and said.count(b"\n") == 1,
                      "%s: standard error says %r" % (what, said))
                check(r.settings_as_found(), what + ": terminal settings not as found")
    check(8 in shown, "not even 8 descriptors show the sheet: %r" % sorted(shown))


@case
def file_size_limit():
    """ulimit -f 0: nothing the terminal needs goes through a file; a write
    to a redirected standard output past the limit is told as the failed
    write it is; SIGXFSZ does not end the run."""
    if sanitized():
        raise NotHere("the sanitizers write their reports to files")
    limits = {h.resource.RLIMIT_FSIZE: 0}
    with run("1993", rows=50, columns=80, limits=limits) as r:
        r.wait_sheet()
        r.kill(signal.SIGXFSZ)  # ignored
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "on the terminal")
    with tempfile.TemporaryDirectory(prefix="zuvuza-fsize-") as folder:
        output = os.path.join(folder, "out")
        open(output, "w").close()
        # Standard error a pipe: a file would be under the limit too.
        reading, writing = os.pipe()
        with run("1993", rows=50, columns=80, limits=limits, stderr=writing,
                 stdout=output) as r:
            os.close(writing)
            r.wait_for(b"December")  # the date and the banner go to the file
            r.type(b"x")
            status = r.wait_exit()
            said = os.read(reading, 4096)
            os.close(reading)
            ends_as_found(r, status, exit_code(255), 50, 80, "standard output to a file")
            check(said == b"zuvuza: standard output: File too large\n",
                  "standard output to a file: standard error says %r" % said)


def compile_description(folder, source):
    """Compiles terminal descriptions with tic into `folder`, a TERMINFO."""
    tic = shutil.which("tic")
    if tic is None:
        raise Missing("tic (Debian: ncurses-bin)")
    path = os.path.join(folder, "source")
    with open(path, "w") as f:
        f.write(source)
    made = subprocess.run([tic, "-x", "-o", folder, path], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    if made.returncode != 0:
        raise h.Failure("tic: %r" % made.stdout[-300:])


# 300 and 600 bytes of a harmless sequence (attributes off).
LONG_ENTER = "\\E[?1049h" + "\\E[0m" * 75
LONG_LEAVE = "\\E[0m" * 150 + "\\E[?1049l"


def unescaped(text):
    return text.replace("\\E", "\x1b").encode()


@case
def odd_descriptions():
    """Descriptions from a private TERMINFO: strings of any length carried
    out whole (the end, a stop and continue, an ending signal); one whose
    cursor addressing takes a text parameter refused with a message; one
    that blocks when read leaves Ctrl+C working."""
    with tempfile.TemporaryDirectory(prefix="zuvuza-terminfo-") as folder:
        compile_description(folder, (
            "zuvuza-long|an xterm with long strings,\n"
            "\tsmcup=%s, rmcup=%s, use=xterm,\n"
            "zuvuza-textcup|an xterm whose cursor addressing takes a text,\n"
            "\tcup=\\E[%%p1%%s;%%p2%%dH, use=xterm,\n") % (LONG_ENTER, LONG_LEAVE))
        enter, leave = unescaped(LONG_ENTER), unescaped(LONG_LEAVE)
        env = dict(os.environ, TERMINFO=folder, TERM="zuvuza-long")
        with run("1993", rows=50, columns=80, env=env) as r:
            r.wait_sheet()
            check(r.bytes().startswith(enter), "the long smcup not sent whole at the start")
            mark = len(r.bytes())
            r.kill(signal.SIGTSTP)
            r.wait_event("stopped")
            r.wait_until("the long rmcup at the stop", lambda: r.output.find(leave, mark) >= 0)
            mark = len(r.bytes())
            r.kill(signal.SIGCONT)
            r.wait_sheet(mark)
            check(r.bytes().find(enter, mark) >= 0, "the long smcup not sent whole after the stop")
            mark = len(r.bytes())
            r.type(b"x")
            status = r.wait_exit()
            check(r.bytes().find(leave, mark) >= 0, "the long rmcup not sent whole at the end")
            ends_as_found(r, status, exit_code(0), 50, 80, "long strings")
        with run("1993", rows=50, columns=80, env=env) as r:
            r.wait_sheet()
            mark = len(r.bytes())
            r.kill(signal.SIGTERM)
            status = r.wait_exit()
            check(r.bytes().find(leave, mark) >= 0, "the long rmcup not sent whole on SIGTERM")
            ends_as_found(r, status, killed_by(signal.SIGTERM), 50, 80, "long strings, SIGTERM")

        errors = tempfile.TemporaryFile()
        env = dict(os.environ, TERMINFO=folder, TERM="zuvuza-textcup")
        with run("1993", rows=50, columns=80, env=env, stderr=errors.fileno()) as r:
            status = r.wait_exit()
            errors.seek(0)
            said = errors.read()
            check(h.exited_with(status, 255), "text cup: " + h.describe(status))
            check(said == b"zuvuza: the description of the terminal type 'zuvuza-textcup' gives "
                          b"cup a text parameter: it cannot be used\n",
                  "text cup: standard error says %r" % said)
            check(r.bytes() == b"", "text cup: the terminal got %r" % r.bytes()[:80])
            check(r.settings_as_found(), "text cup: terminal settings not as found")

        fifo = os.path.join(folder, "z", "zuvuza-fifo")
        os.mkfifo(fifo)
        env = dict(os.environ, TERMINFO=folder, TERM="zuvuza-fifo")
        with run("1993", rows=50, columns=80, env=env) as r:
            writer = None

            def reading():
                nonlocal writer
                try:
                    writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                except OSError:
                    return False
                return True
            r.wait_until("the description opened", reading)
            r.type(b"\x03")
            status = r.wait_exit()
            os.close(writer)
            check(h.died_by(status, signal.SIGINT),
                  "Ctrl+C while the description is read: " + h.describe(status))
            # The terminal's own echo of the key, and nothing from the program.
            check(r.bytes() in (b"", b"^C"),
                  "a blocked description: the terminal got %r" % r.bytes()[:80])
            check(r.settings_as_found(), "a blocked description: terminal settings not as found")


@case
def start_up_modes_undone():
    """What the start-up sets is undone at the end, or not sent at all: no
    meta mode (xterm's smm), which nothing would reset."""
    with run("1993", rows=50, columns=80, env=dict(os.environ, TERM="xterm")) as r:
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80)
        check(b"\x1b[?1034h" not in r.bytes(), "meta mode sent, and never reset")


@case
def emacs_shell_without_a_type():
    """TERM unset inside Emacs' shell: the dumb terminal it is (the one-line
    message, status 255); TERM unset elsewhere keeps the xterm fallback."""
    env = {k: v for k, v in os.environ.items() if k != "TERM"}
    errors = tempfile.TemporaryFile()
    with run("1993", rows=50, columns=80, stderr=errors.fileno(),
             env=dict(env, INSIDE_EMACS="29.1,comint", TERM="")) as r:
        status = r.wait_exit()
        errors.seek(0)
        said = errors.read()
        check(h.exited_with(status, 255), "inside Emacs: " + h.describe(status))
        check(said.startswith(b"zuvuza: the terminal has no type") and said.count(b"\n") == 1,
              "inside Emacs: standard error says %r" % said)
        check(r.bytes() == b"", "inside Emacs: the terminal got %r" % r.bytes()[:80])
        check(r.settings_as_found(), "inside Emacs: terminal settings not as found")
    with run("1993", rows=50, columns=80, env=dict(env, TERM="")) as r:
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "TERM unset elsewhere")


@case
def settings_of_another_program_kept():
    """Another program changed the terminal's settings while the sheet was
    up (a pager on the same terminal): they are left to it at the end."""
    with run("1993", rows=50, columns=80) as r:
        r.wait_sheet()
        pager = h.termios.tcgetattr(r.master)
        pager[3] = (pager[3] | h.termios.ISIG) & ~(h.termios.ICANON | h.termios.ECHO)
        pager[6][h.termios.VMIN] = 1
        h.termios.tcsetattr(r.master, h.termios.TCSANOW, pager)
        r.type(b"x")
        check(h.exited_with(r.wait_exit(), 0), "did not end with status 0")
        check(h.termios.tcgetattr(r.master) == pager, "the other program's settings overwritten")
        check(r.bytes().rfind(h.LEAVE_ALTERNATE) > 0, "the alternate screen not left")


@case
def no_colour_wanted():
    """NO_COLOR set and not empty: the same sheet without colours; empty, as
    if unset."""
    colour = re.compile(rb"\x1b\[(3|4)[0-7]m|\x1b\[(38|48);[25];")
    for value, coloured in (("1", False), ("", True)):
        with run("1993", rows=50, columns=80, env=dict(os.environ, NO_COLOR=value)) as r:
            r.wait_sheet()
            r.type(b"x")
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "NO_COLOR=%r" % value)
            out = r.bytes()
            check(bool(colour.search(out)) == coloured,
                  "NO_COLOR=%r: colours %s" % (value, "missing" if coloured else "sent"))
            check("╔═".encode() in out and b"December" in out, "NO_COLOR=%r: no sheet" % value)


# ---- The codeset, and what is typed ----

class Missing(Exception):
    """Something the case needs is not installed."""


def latin1_locale(directory):
    """Makes en_US.ISO-8859-1 in `directory` (Debian: locales)."""
    localedef = shutil.which("localedef")
    if localedef is None or not os.path.exists("/usr/share/i18n/locales/en_US"):
        raise Missing("localedef and the locale sources (Debian: locales)")
    made = subprocess.run([localedef, "-i", "en_US", "-f", "ISO-8859-1",
                           os.path.join(directory, "en_US.ISO-8859-1")],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if not os.path.isdir(os.path.join(directory, "en_US.ISO-8859-1")):
        raise Missing("a Latin-1 locale: localedef said %r" % made.stdout[-200:])
    return directory


def locale_env(**variables):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    env.update(variables)
    return env


@case
def latin1_terminal():
    """A locale naming another codeset: line drawing through the terminal's
    alternate character set, never a byte 80h-9Fh (xterm would answer a C1
    control, and the answer would count as a key); its keys are read in it."""
    with tempfile.TemporaryDirectory(prefix="zuvuza-locale-") as directory:
        env = locale_env(LOCPATH=latin1_locale(directory), LANG="en_US.ISO-8859-1")
        with run("1993", rows=50, columns=80, env=env) as r:
            r.wait_sheet()
            out = r.bytes()
            c1 = sorted({b for b in out if 0x80 <= b <= 0x9F})
            check(not c1, "C1 bytes sent to a Latin-1 terminal: %s" % [hex(b) for b in c1])
            check(re.search(rb"\x1b\(0(\x1b\[[0-9;]*m)*lq", out) is not None,
                  "the frames not in the line-drawing set")
            check("║".encode() not in out, "UTF-8 frames sent to a Latin-1 terminal")
            r.type(b"\xe9")  # é in Latin-1: a key like any other
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80)
    # A C, POSIX or unset locale keeps UTF-8.
    for variables in ({"LANG": "C"}, {"LC_ALL": "POSIX"}, {}):
        with run("1993", rows=50, columns=80, env=locale_env(**variables)) as r:
            r.wait_sheet()
            check("╔══".encode() in r.bytes(), "%r: the frames not in UTF-8" % variables)
            r.type(b"x")
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, repr(variables))


@case
def invalid_utf8_is_a_key():
    """Bytes that are no UTF-8 count as keys (code page 437 lacks them)."""
    for typed in (b"\xff\xfe", b"\x80", b"\xc3A"):
        with run("1993", rows=50, columns=80) as r:
            r.wait_sheet()
            r.type(typed)
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, repr(typed))


# ---- The screen, in tmux ----

class Tmux:
    """The program in a tmux pane of a fixed size, run by a small script that
    prints a line before, waits for Enter, runs it, then prints its status."""

    def __init__(self, columns, rows, args, term=None, options=()):
        if shutil.which("tmux") is None:
            raise Missing("tmux")
        self.work = tempfile.mkdtemp(prefix="zuvuza-tmux-")
        self.socket = "zuvuza-front-%d" % os.getpid()
        script = os.path.join(self.work, "run.sh")
        with open(script, "w") as f:
            f.write("cd %s || exit 1\n" % self.work)
            if term:
                f.write("export TERM=%s\n" % term)
            f.write("echo before the run\nread -rs _\n")
            f.write('"$@"; echo "$?" >status.new; mv status.new status\n')
            f.write("echo program ended\nexec sleep 600\n")
        self.t("kill-server")
        command = ["new-session", "-d", "-x", str(columns), "-y", str(rows),
                   "-e", "LANG=C.UTF-8", "bash", script, PROGRAM] + list(args)
        for _ in range(40):
            if self.t(*command).returncode == 0:
                break
            time.sleep(0.05)
        for option in options:
            self.t("set-option", "-g", *option)
        # The line may be wrapped in a narrow pane.
        self.wait_for("the pane", lambda: "before the run" in "".join(self.screen()))
        self.t("send-keys", "Enter")

    def t(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def screen(self):
        return self.t("capture-pane", "-p").stdout.split("\n")

    def flag(self, name):
        return self.t("display-message", "-p", "#{%s}" % name).stdout.strip()

    def wait_for(self, what, condition):
        end = time.monotonic() + h.DEADLINE
        while not condition():
            if time.monotonic() > end:
                raise h.Failure("timed out waiting for %s; screen:\n%s" %
                                (what, "\n".join(self.screen())))
            time.sleep(0.05)

    def status(self):
        path = os.path.join(self.work, "status")
        self.wait_for("the end", lambda: os.path.exists(path))
        with open(path) as f:
            return int(f.read())

    def close(self):
        self.t("kill-server")
        shutil.rmtree(self.work, ignore_errors=True)
        # The server leaves its socket behind.
        folder = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        try:
            os.unlink(os.path.join(folder, self.socket))
        except OSError:
            pass


def row(screen, number):
    return screen[number - 1] if number <= len(screen) else ""


@case
def no_alternate_screen():
    """Where the terminal has no alternate screen (vt100, linux, an xterm
    that ignores it), the sheet is cleared at the end and the cursor put
    home, as the PC does when it restores its own screen."""
    for term, options in (("vt100", ()), ("linux", ()),
                          ("xterm", (("alternate-screen", "off"),))):
        what = term + (" without the alternate screen" if options else "")
        tmux = Tmux(80, 50, ["1993"], term=term, options=options)
        try:
            tmux.wait_for("the sheet", lambda: "press any key to quit" in "".join(tmux.screen()))
            tmux.t("send-keys", "x")
            check(tmux.status() == 0, what + ": status not 0")
            tmux.wait_for("the end line", lambda: "program ended" in "".join(tmux.screen()))
            screen = tmux.screen()
            check(row(screen, 1) == "program ended",
                  "%s: the prompt is not on the top row: %r" % (what, screen[:3]))
            text = "\n".join(screen)
            check("January" not in text and "press any key" not in text,
                  what + ": the sheet stays on the screen")
        finally:
            tmux.close()


@case
def centred_in_a_larger_terminal():
    """A terminal larger than 80 x 50 shows the sheet in its middle."""
    tmux = Tmux(100, 60, ["1993"])
    try:
        tmux.wait_for("the sheet", lambda: "press any key to quit" in "".join(tmux.screen()))
        screen = tmux.screen()
        check(all(row(screen, n).strip() == "" for n in range(1, 6)), "rows above the sheet not blank")
        check(re.match(r"^ {44}\d\d-\d\d-\d{4}$", row(screen, 6)) is not None,
              "the date is not at row 6, column 45: %r" % row(screen, 6))
        check(row(screen, 7).startswith(" " * 13 + "╔") and row(screen, 7).rstrip().endswith("╗"),
              "the first frame row is not centred: %r" % row(screen, 7))
        check(row(screen, 55) == " " * 28 + "zuvuza year calendar - press any key to quit",
              "the banner is not at row 55, column 29: %r" % row(screen, 55))
        check(all(row(screen, n).strip() == "" for n in range(56, 61)),
              "rows below the sheet not blank")
        check(all(len(row(screen, n).rstrip()) <= 90 for n in range(6, 56)),
              "something right of the sheet")
        tmux.t("send-keys", "x")
        check(tmux.status() == 0, "status not 0")
        check(tmux.flag("alternate_on") == "0", "still on the alternate screen")
    finally:
        tmux.close()


@case
def notice_in_a_narrow_terminal():
    """The size notice stays readable in a terminal narrower than its lines:
    wrapped, each line centred, the lines in the middle rows, nothing cut."""
    for columns, rows in ((30, 20), (16, 12), (60, 9)):
        tmux = Tmux(columns, rows, ["1993"])
        try:
            size = "%d x %d" % (columns, rows)
            tmux.wait_for("the notice", lambda: "quit." in "".join(tmux.screen()))
            screen = tmux.screen()[:rows]
            shown = [number for number, line in enumerate(screen) if line.strip()]
            top = (rows - len(shown)) // 2
            check(shown == list(range(top, top + len(shown))),
                  "%s: the notice is on rows %s, not the middle ones from %d" %
                  (size, [n + 1 for n in shown], top + 1))
            for number in shown:
                line = screen[number].rstrip()
                text = line.strip()
                check(len(line) - len(text) == (columns - len(text)) // 2,
                      "%s: row %d is not centred: %r" % (size, number + 1, line))
            lines = [line.strip() for line in tmux.screen() if line.strip()]
            text = " ".join(lines)
            check(re.sub(r"\s+", "", text) == re.sub(r"\s+", "", (
                "This terminal has %s characters; the year sheet needs 80 x 50. "
                "Enlarge the window to see it, or press any key to quit." % size)),
                "%s: the notice reads %r" % (size, text))
            check(any(size in line for line in lines), "%s: the size is broken up" % size)
            tmux.t("send-keys", "x")
            check(tmux.status() == 0, size + ": status not 0")
        finally:
            tmux.close()


@case
def tiny_notice_keeps_the_key_line():
    """However small the terminal, the notice says that a key quits, as far
    as the width allows: it is the last line to go."""
    for columns, rows, notice in ((20, 5, "The year sheet needs 80 x 50. Press any key to quit."),
                                  (10, 3, "Press any key to quit.")):
        tmux = Tmux(columns, rows, ["1993"])
        try:
            size = "%d x %d" % (columns, rows)
            tmux.wait_for("the notice", lambda: "quit." in "".join(tmux.screen()))
            lines = [line.strip() for line in tmux.screen() if line.strip()]
            check(" ".join(lines) == notice, "%s: the notice reads %r" % (size, lines))
            tmux.t("send-keys", "x")
            check(tmux.status() == 0, size + ": status not 0")
        finally:
            tmux.close()


def main():
    global PROGRAM
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: front_test.py PROGRAM CASE; cases: " + " ".join(sorted(CASES)))
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    try:
        CASES[sys.argv[2]]()
    except NotHere as reason:
        print("skipped: not in this build: %s" % reason)
        return 77
    except Missing as missing:
        if os.environ.get("CI") == "true":
            failures.append("missing under CI: %s" % missing)
        else:
            print("skipped: needs %s" % missing)
            return 77
    except h.Failure as error:
        failures.append(str(error))
        print("FAIL: " + str(error))
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
