#!/usr/bin/env python3
"""The size the program asks the terminal for, takes and gives back, and
the screen drawn anew at each change of size.

    size.py PROGRAM CASE | --list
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
from skipping import NotHere  # noqa: E402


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
    env = h.environment(KONSOLE_VERSION="221203")
    with run("1993", rows=24, columns=80, grows=True, env=env) as r:
        r.wait_for(b"80 x 24")
        check(b"80 x 50" in r.bytes(), "the notice does not give the size needed")
        check(b"\x1b[8;" not in r.bytes(), "a size request was sent to Konsole")
        r.type(b" ")
        ends_as_found(r, r.wait_exit(), exit_code(0))


VERSION, SECONDARY, PRIMARY = b"\x1b[>q", b"\x1b[>c", b"\x1b[c"


def answering(version=None, secondary=None, primary=b"\x1b[?62;22c"):
    answers = {}
    for query, answer in ((VERSION, version), (SECONDARY, secondary), (PRIMARY, primary)):
        if answer is not None:
            answers[query] = answer
    return answers


@case
def konsole_known_by_its_answers():
    """A terminal that changes its size without its window is known by its
    answers too (Konsole behind ssh, su or sudo, which drop its variable):
    no request there; terminals that grow their window, or answer nothing,
    or late, or echo the questions, are asked to grow. What is typed while
    the answers are awaited is kept for the key wait, and the answers never
    count as keys."""
    konsole = answering(b"\x1bP>|Konsole 23.08.1\x1b\\", b"\x1b[>1;115;0c")
    cases = [
        ("Konsole", konsole, False),
        ("Konsole without its version", answering(None, b"\x1b[>1;115;0c"), False),
        ("xterm", answering(b"\x1bP>|XTerm(390)\x1b\\", b"\x1b[>41;390;0c"), True),
        ("GNOME Terminal", answering(None, b"\x1b[>65;7201;1c"), True),
        ("urxvt", answering(None, b"\x1b[>85;95;0c"), True),
        ("a terminal that answers nothing", {}, True),
        ("a terminal that echoes", {VERSION: True, SECONDARY: True, PRIMARY: True}, True),
    ]
    for what, answers, grows in cases:
        with run("1993", rows=24, columns=80, grows=True, answers=answers, keep_left=True) as r:
            r.wait_for(b"zuvuza year calendar" if grows else b"80 x 24")
            check(r.bytes().find(PRIMARY) >= 0, what + ": not asked who it is")
            check(bool(r.requests) == grows, "%s: a size request %s" %
                  (what, "not sent" if grows else "sent"))
            r.type(b"xpwd\r")
            ends_as_found(r, r.wait_exit(), exit_code(0), 24, 80, what)
            check(r.left == b"pwd\r", "%s: left for the shell %r" % (what, r.left))
    # Answers that come only after the wait for them, and keys typed while
    # it lasts.
    with run("1993", rows=24, columns=80, grows=True, answers=konsole, hold_answers=True,
             keep_left=True) as r:
        r.wait_sheet()
        check(bool(r.requests), "late answers: no size request after the wait")
        r.answer_held()
        r.type(b"xpwd\r")
        ends_as_found(r, r.wait_exit(), exit_code(0), 24, 80, "late answers")
        check(r.left == b"pwd\r", "late answers: left for the shell %r" % r.left)
    with run("1993", rows=24, columns=80, grows=True, answers=konsole, hold_answers=True,
             keep_left=True) as r:
        r.wait_for(PRIMARY)
        r.type(b"xpwd\r")
        r.answer_held()
        r.wait_for(b"80 x 24")
        ends_as_found(r, r.wait_exit(), exit_code(0), 24, 80, "typed while asked")
        check(not r.requests, "typed while asked: a size request sent to Konsole")
        check(r.left == b"pwd\r", "typed while asked: left for the shell %r" % r.left)
    # Nothing is asked where nothing would be asked to grow.
    with run("1993", rows=50, columns=80, answers=konsole) as r:
        r.wait_sheet()
        check(PRIMARY not in r.bytes(), "a terminal large enough was asked who it is")
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "large enough")


@case
def repaint_after_size_change():
    """After any change of size the screen is drawn whole from a cleared
    terminal, on vt100 (no alternate screen, no colours) as on xterm."""
    for term, clear in (("vt100", b"\x1b[H\x1b[J"), ("xterm", h.CLEAR_HOME)):
        env = h.environment(TERM=term)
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




@case
def late_grow_is_given_back():
    """A terminal that carries out the grow request late (after the key,
    after an ending signal) still ends at the size it had: the size is
    asked back whenever it is the one found or the one asked for. The
    terminal holds the request until the program has ended, then carries
    out all it was asked, in order."""
    for what, moment, ending in (
            ("the key at the notice", "notice", "key"),
            ("SIGTERM once the grow is asked for", "request", "TERM"),
            ("SIGTERM at the notice", "notice", "TERM")):
        with run("1993", rows=24, columns=80, grows=True, hold_requests=True) as r:
            if moment == "request":
                r.wait_until("the size request", lambda: r.requests)
            else:
                # The notice once the grow was asked for and not carried out.
                r.wait_until("the size request", lambda: r.requests)
                r.wait_for(b"80 x 24", r.requests[0][2])
            if ending == "key":
                r.type(b"x")
                want = exit_code(0)
            else:
                r.kill(signal.SIGTERM)
                want = killed_by(signal.SIGTERM)
            status = r.wait_exit()
            check(r.carry_out_held() == 2 and
                  [q[:2] for q in r.requests] == [(50, 80), (24, 80)],
                  "%s: requests %r" % (what, r.requests))
            ends_as_found(r, status, want, what=what)

if __name__ == "__main__":
    sys.exit(main())
