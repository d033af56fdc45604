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


def run(*args, **options):
    return h.PtyRun(PROGRAM, list(args), **options)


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
    r = run("1993", rows=24, columns=80, grows=True)
    try:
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
        out = r.bytes()
        home = out.find(h.CLEAR_HOME, key_at)
        back = out.find(b"\x1b[8;24;80t", key_at)
        left = out.find(h.LEAVE_ALTERNATE, key_at)
        check(0 <= home < back < left,
              "not: cleared and home, size back, alternate screen left (%d %d %d)" %
              (home, back, left))
        ends_as_found(r, status, exit_code(0))
    finally:
        r.close()


@case
def grow_never_shrinks():
    """Each dimension is asked for as the larger of what the terminal has and
    what the sheet needs."""
    for rows, columns, asked in ((30, 100, b"\x1b[8;50;100t"), (60, 60, b"\x1b[8;60;80t")):
        r = run("1993", rows=rows, columns=columns, grows=True)
        try:
            r.wait_sheet()
            check(asked in r.bytes(), "at %d x %d the request is not %r: %r" %
                  (columns, rows, asked, r.requests))
            check(len(r.requests) == 1, "more than one request: %r" % r.requests)
            r.type(b"q")
            ends_as_found(r, r.wait_exit(), exit_code(0), rows, columns,
                          "%d x %d" % (columns, rows))
        finally:
            r.close()
    # Large enough already: nothing is asked.
    r = run("1993", rows=50, columns=80, grows=True)
    try:
        r.wait_sheet()
        r.type(b"q")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "80 x 50")
        check(not r.requests, "a terminal large enough was asked to resize: %r" % r.requests)
    finally:
        r.close()


@case
def user_size_kept():
    """A size the user chose during the run is not forced back."""
    r = run("1993", rows=24, columns=80, grows=True)
    try:
        sheet = r.wait_sheet()
        r.resize(55, 90)
        r.wait_sheet(sheet + 1)  # shown anew at the new size
        r.type(b"x")
        status = r.wait_exit()
        check(len(r.requests) == 1, "the size was asked back over the user's: %r" % r.requests)
        ends_as_found(r, status, exit_code(0), 55, 90)
    finally:
        r.close()


@case
def konsole_gets_no_request():
    """Konsole changes its terminal's size without its window: no request
    there, the notice instead."""
    env = dict(os.environ, KONSOLE_VERSION="221203")
    r = run("1993", rows=24, columns=80, grows=True, env=env)
    try:
        r.wait_for(b"80 x 24")
        check(b"80 x 50" in r.bytes(), "the notice does not give the size needed")
        check(b"\x1b[8;" not in r.bytes(), "a size request was sent to Konsole")
        r.type(b" ")
        ends_as_found(r, r.wait_exit(), exit_code(0))
    finally:
        r.close()


@case
def repaint_after_size_change():
    """After any change of size the screen is drawn whole from a cleared
    terminal, on vt100 (no alternate screen, no colours) as on xterm."""
    for term, clear in (("vt100", b"\x1b[H\x1b[J"), ("xterm", h.CLEAR_HOME)):
        env = dict(os.environ, TERM=term)
        r = run("1993", rows=24, columns=80, grows=True, env=env)
        try:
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
        finally:
            r.close()


def main():
    global PROGRAM
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: front_test.py PROGRAM CASE; cases: " + " ".join(sorted(CASES)))
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    try:
        CASES[sys.argv[2]]()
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
