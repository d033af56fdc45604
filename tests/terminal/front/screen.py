#!/usr/bin/env python3
"""The screen itself, in tmux at a fixed size: no alternate screen, the
sheet centred in a larger terminal, the size notice in a small one; and the
date row against the clock, on a pseudo-terminal.

    screen.py PROGRAM CASE | --list
"""

import os
import re
import sys
import time

# The harness' compiled form is not written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
from front_cases import case, check, ends_as_found, exit_code, main, program, run  # noqa: E402
from tmux_harness import Tmux, row  # noqa: E402


MONTHS = [b"January", b"February", b"March", b"April", b"May", b"June", b"July", b"August",
          b"September", b"October", b"November", b"December"]


@case
def date_row_is_today():
    """The date row is the day the run started, month first, in the time
    zone TZ gives (the date taken just before and just after the run are
    both accepted: midnight may pass between); without a year, the sheet is
    the one of that day's year."""
    zones = (("UTC0", 0), ("EAST-14", 14 * 3600), ("WEST+12", -12 * 3600))
    for zone, offset in zones:
        for args in (["1993"], []):
            what = "TZ=%s, %s" % (zone, " ".join(args) or "no year")
            before = time.time()
            with run(*args, rows=50, columns=80, env=dict(os.environ, TZ=zone)) as r:
                r.wait_sheet()
                after = time.time()
                days = [time.gmtime(moment + offset) for moment in (before, after)]
                out = r.bytes()
                dates = re.findall(rb"\d\d-\d\d-\d{4}", out)
                wanted = {time.strftime("%m-%d-%Y", day).encode() for day in days}
                check(len(dates) == 1 and dates[0] in wanted,
                      "%s: the date row shows %r, not one of %r" % (what, dates, sorted(wanted)))
                years = {b"1993"} if args else {str(day.tm_year).encode() for day in days}
                for name in MONTHS:
                    title = re.search(re.escape(name) + rb" +(\d{4})", out)
                    check(title is not None and title.group(1) in years,
                          "%s: %s's title is %r, not of %r" %
                          (what, name.decode(), title and title.group(0), sorted(years)))
                r.type(b"x")
                ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, what)


@case
def no_alternate_screen():
    """Where the terminal has no alternate screen (vt100, linux, an xterm
    that ignores it), the sheet is cleared at the end and the cursor put
    home, as the PC does when it restores its own screen."""
    for term, options in (("vt100", ()), ("linux", ()),
                          ("xterm", (("alternate-screen", "off"),))):
        what = term + (" without the alternate screen" if options else "")
        tmux = Tmux(program(), 80, 50, ["1993"], term=term, options=options)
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
    tmux = Tmux(program(), 100, 60, ["1993"])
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
    for columns, rows in ((30, 20), (16, 16), (60, 9)):
        tmux = Tmux(program(), columns, rows, ["1993"])
        try:
            size = "%d x %d" % (columns, rows)
            tmux.wait_for("the notice", lambda: "Ctrl+-)" in "".join(tmux.screen()))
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
                # tmux was asked to grow and did not: a smaller font helps too.
                "Enlarge the window or take a smaller font (the terminal's font menu, or "
                "Ctrl+-) to see it, or press any key to quit." % size)),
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
        tmux = Tmux(program(), columns, rows, ["1993"])
        try:
            size = "%d x %d" % (columns, rows)
            tmux.wait_for("the notice", lambda: "quit." in "".join(tmux.screen()))
            lines = [line.strip() for line in tmux.screen() if line.strip()]
            check(" ".join(lines) == notice, "%s: the notice reads %r" % (size, lines))
            tmux.t("send-keys", "x")
            check(tmux.status() == 0, size + ": status not 0")
        finally:
            tmux.close()


if __name__ == "__main__":
    sys.exit(main())
