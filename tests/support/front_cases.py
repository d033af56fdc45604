"""What the scripts of the program's front-end cases share: the register of
cases, the checks, a run of the built program on a pseudo-terminal, the end
every way out must reach, and the script's main.

    SCRIPT PROGRAM CASE    runs one case: 0 passed, 1 failed, 77 skipped
    SCRIPT --list          the script's cases, one a line (CMake reads them)
"""

import os
import sys

import pty_harness as h
from skipping import Missing, NotHere, not_here, skip_unless_ci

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


def program():
    return PROGRAM


def sanitized():
    """Built with the sanitizers, which need address space and descriptors
    of their own and handle a stack overflow themselves."""
    with open(PROGRAM, "rb") as f:
        return b"__asan_init" in f.read()


def run(*args, **options):
    env = dict(options.pop("env", None) or h.environment())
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
        # The size is given back before the alternate screen is left, or the
        # terminal keeps in its scrollback what the larger window showed.
        at_leave = run_.size_when_left(left) if left > entered else None
        check(at_leave in (None, (rows, columns)),
              "%sthe alternate screen left at %s, not %s" % (label, at_leave, (rows, columns)))
        check(out.rfind(h.SHOW_CURSOR) > entered, label + "the cursor was not shown again")


def restored_in_order(run_, mark, back, what=""):
    """After `mark`: the screen cleared with the cursor home, then the size
    asked back (the request `back`), then the alternate screen left."""
    out = run_.bytes()
    home = out.find(h.CLEAR_HOME, mark)
    asked = out.find(back, mark)
    left = out.find(h.LEAVE_ALTERNATE, mark)
    label = (what + ": ") if what else ""
    check(0 <= home < asked < left,
          "%snot: cleared and home, size back, alternate screen left (%d %d %d)" %
          (label, home, asked, left))
    # The size asked back was taken before the alternate screen was left.
    match = h.SIZE_REQUEST.match(back)
    wanted = (int(match.group(1)), int(match.group(2))) if match else None
    at_leave = run_.size_when_left(mark) if left >= 0 else None
    check(wanted is None or at_leave == wanted,
          "%sthe alternate screen left at %s, before the size %s came back" %
          (label, at_leave, wanted))


def exit_code(code):
    return lambda status: h.exited_with(status, code)


def killed_by(number):
    return lambda status: h.died_by(status, number)


def main():
    global PROGRAM
    script = os.path.basename(sys.argv[0])
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: %s PROGRAM CASE | --list; cases: %s" % (script, " ".join(sorted(CASES))))
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    name = sys.argv[2]
    try:
        CASES[name]()
    except NotHere as reason:
        return not_here(name, reason)
    except Missing as missing:
        status = skip_unless_ci(name, "needs %s" % missing)
        if status != 1:
            return status
        failures.append("missing under CI: %s" % missing)
    except h.Failure as error:
        failures.append(str(error))
        print("FAIL: " + str(error))
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("passed")
    return 0
