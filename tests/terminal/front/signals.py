#!/usr/bin/env python3
"""Signals: those that end the program, at the key wait and during the
start-up; ignored or blocked at the start; a stop and a continue.

    signals.py PROGRAM CASE | --list
"""

import os
import signal
import sys

# The harness' compiled form is not written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
import pty_harness as h  # noqa: E402
from front_cases import (  # noqa: E402
    case, check, ends_as_found, exit_code, killed_by, restored_in_order, run, main)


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
        # The full screen was never left: entered again, xterm would save the
        # cursor anew and put the shell's cursor in the wrong place at the end.
        check(r.bytes().find(h.ENTER_ALTERNATE, mark) < 0,
              "the alternate screen entered again after SIGSTOP")
        # A stop again: the terminal given back each time, not only at the
        # first (the stop's handler is put back once continued).
        for stop in (2, 3):
            mark = len(r.bytes())
            r.kill(signal.SIGTSTP)
            r.wait_event("stopped", stop + 1)
            r.wait_read()
            what = "stop %d" % stop
            restored_in_order(r, mark, b"\x1b[8;24;80t", what)
            check(r.settings_as_found(), what + ": stopped with the terminal raw")
            check(r.size() == (24, 80), "%s: stopped at %s" % (what, r.size()))
            mark = len(r.bytes())
            r.kill(signal.SIGCONT)
            r.wait_sheet(mark)
            r.wait_until("raw mode after " + what, r.raw)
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


if __name__ == "__main__":
    sys.exit(main())
