#!/usr/bin/env python3
"""The process: failures told before the screen is touched, closed or
redirected standard files, no controlling terminal, a hang-up, a terminal
that stops taking output, another program's settings.

    process.py PROGRAM CASE | --list
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

# The harness' compiled form is not written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
import pty_harness as h  # noqa: E402
from front_cases import (  # noqa: E402
    case, check, ends_as_found, exit_code, killed_by, program, run, sanitized, main)
from skipping import Missing, NotHere  # noqa: E402


@case
def front_end_failures_are_told():
    """What keeps the sheet from the screen is told on standard error, with
    a status other than 0, the terminal untouched; never a blank wait."""
    cases = [
        ("TERM=dumb", dict(env=h.environment(TERM="dumb")), b"'dumb' has no cursor addressing"),
        ("10000 x 10000", dict(rows=10000, columns=10000), b"10000 x 10000 characters"),
        ("40000 x 3", dict(rows=3, columns=40000), b"40000 x 3 characters, is too large"),
        ("30 x 32768", dict(rows=32768, columns=30), b"30 x 32768 characters, is too large"),
        ("LINES=100000 on 0 x 0", dict(rows=0, columns=0, env=h.environment(LINES="100000")),
         b"80 x 100000 characters, is too large"),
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
    env = h.environment(TERM="dumb")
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


def asleep_or_ended(r):
    """The program has ended, or sleeps in its key wait (ppoll, no timeout)."""
    if r.status is not None:
        return True
    arguments = r.sleeping_in("ppoll")
    return arguments is not None and arguments[2] == 0


@case
def error_stop_prompt_empties_what_waits():
    """The error stop's key prompt (an overflow: 9e99) empties what waits
    before it, so a key typed ahead does not answer it, and after its key,
    so the rest of an arrow's sequence is not left for the shell."""
    if os.uname().machine not in h.SYSCALLS:
        raise NotHere("the number of ppoll on %s is not known here" % os.uname().machine)
    prompt = b"Press any key to return to system"
    for typed_ahead in (b"k", b"\x1b[B", b"yes\r"):
        what = "typed ahead %r" % typed_ahead
        with run("9e99", rows=50, columns=80, keep_left=True, typed_ahead=typed_ahead) as r:
            r.wait_for(prompt)
            r.wait_until("the key wait or the end", lambda: asleep_or_ended(r))
            check(r.status is None, "%s: the prompt took it (%s)" % (what, h.describe(r.status)))
            r.type(b"x")
            ends_as_found(r, r.wait_exit(), exit_code(255), 50, 80, what)
            check(r.left == b"", "%s: left for the shell %r" % (what, r.left))
    for key in (b"\x1b[A", b"\x1bOD", "é".encode(), b"\x1b[15~"):
        what = "%r at the prompt" % key
        with run("9e99", rows=50, columns=80, keep_left=True) as r:
            r.wait_for(prompt)
            r.wait_until("the key wait", lambda: asleep_or_ended(r))
            r.type(key)
            ends_as_found(r, r.wait_exit(), exit_code(255), 50, 80, what)
            check(r.left == b"", "%s: left for the shell %r" % (what, r.left))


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
def hang_up_behind_a_pipe():
    """Keys from a pipe that stays open, SIGHUP ignored: the terminal's
    hang-up still ends the key wait."""
    reading, writing = os.pipe()
    try:
        with run("1993", rows=50, columns=80, stdin=reading, ignore=[signal.SIGHUP]) as r:
            os.close(reading)
            reading = None
            r.wait_sheet()
            r.hang_up()
            status = r.wait_exit()
            check(h.exited_with(status, 0), "after the hang-up: " + h.describe(status))
    finally:
        os.close(writing)
        if reading is not None:
            os.close(reading)


@case
def hang_up_before_the_start():
    """A terminal already hung up when the program starts cannot show
    anything: the failed write is told, status 255 (a hang-up while the
    sheet shows ends with status 0)."""
    errors = tempfile.TemporaryFile()
    with tempfile.TemporaryDirectory(prefix="zuvuza-hang-up-") as folder:
        go = os.path.join(folder, "go")
        # The shell, which outlives the hang-up, starts the program once told.
        script = 'while [ ! -e "$1" ]; do sleep 0.01; done; exec "$0" 1993'
        with h.PtyRun("/bin/sh", ["-c", script, program(), go], rows=50, columns=80,
                      stdin="/dev/null", ignore=[signal.SIGHUP], stderr=errors.fileno(),
                      env=h.environment()) as r:
            r.hang_up()

            def hung_up():
                try:
                    os.close(os.open(r.terminal_name, os.O_RDWR | os.O_NOCTTY))
                except OSError:
                    return True
                return False
            r.wait_until("the hang-up", hung_up)
            open(go, "w").close()
            status = r.wait_exit()
            errors.seek(0)
            said = errors.read()
            check(h.exited_with(status, 255), "hung up before the start: " + h.describe(status))
            check(said.startswith(b"zuvuza: ") and said.count(b"\n") == 1,
                  "hung up before the start: standard error says %r" % said)


@case
def started_in_the_background():
    """A job started in the background takes the terminal only once it is
    in the foreground: until then it is stopped, nothing drawn; brought to
    the foreground it shows the sheet. With SIGTTOU ignored no stop can
    come: a one-line message, status 255, nothing drawn, and no spinning."""
    with run("1993", rows=50, columns=80, background=True) as r:
        r.wait_event("stopped")
        check(r.bytes() == b"", "drawn from the background: %r" % r.bytes()[:80])
        r.to_foreground()
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "brought to the foreground")
    for ignored in ([signal.SIGTTOU], [signal.SIGTTOU, signal.SIGTTIN]):
        errors = tempfile.TemporaryFile()
        with run("1993", rows=50, columns=80, background=True, ignore=ignored,
                 stderr=errors.fileno()) as r:
            status = r.wait_exit()
            errors.seek(0)
            said = errors.read()
            what = "background, %s ignored" % "+".join(signal.Signals(n).name for n in ignored)
            check(h.exited_with(status, 255), "%s: %s" % (what, h.describe(status)))
            check(said.startswith(b"zuvuza: ") and b"foreground" in said and
                  said.count(b"\n") == 1, "%s: standard error says %r" % (what, said))
            check(r.bytes() == b"", "%s: the terminal got %r" % (what, r.bytes()[:80]))
            check(r.settings_as_found(), what + ": terminal settings not as found")


@case
def dev_tty_that_is_no_terminal():
    """/dev/tty something else (here /dev/null bound over it) while standard
    input and output are the terminal: the sheet there, as without a
    controlling terminal."""
    unshare, mount = shutil.which("unshare"), shutil.which("mount")
    if unshare is None or mount is None:
        raise Missing("unshare and mount (Debian: util-linux, mount)")
    probe = subprocess.run([unshare, "-m", "true"], stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        raise NotHere("no mount namespace may be made here")
    script = 'mount --bind /dev/null /dev/tty && exec "$0" "$@"'
    with h.PtyRun(unshare, ["-m", "sh", "-c", script, program(), "1993"], rows=50, columns=80,
                  env=h.environment()) as r:
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "/dev/tty bound to /dev/null")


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



@case
def stalled_terminal_does_not_hold_the_end():
    """A terminal that takes no more output: SIGTERM still ends the run, the
    settings put back first (they need no write); then again once a write
    already blocks. The restore gives up on the terminal rather than wait
    for it: none of what it would write gets through, and the end comes
    while the terminal still takes nothing (a restore that waited would
    never end, and the wait's bound is only the harness's, for any event)."""
    for blocked_first in (False, True):
        what = "blocked in a write" if blocked_first else "at the key wait"
        with run("1993", rows=50, columns=80, hold_output=blocked_first) as r:
            if blocked_first:
                r.wait_until("the program blocked in a write",
                             lambda: r.sleeping_in("write") is not None)
            else:
                r.wait_sheet()
                r.stop_output()
            # The terminal takes nothing now: whatever comes after this was
            # taken once the program had ended.
            mark = r.wait_read()
            r.kill(signal.SIGTERM)
            try:
                status = r.wait_exit()
            finally:
                r.release_output()
            check(h.died_by(status, signal.SIGTERM), "%s: %s" % (what, h.describe(status)))
            check(r.settings_as_found(), what + ": terminal settings not as found")
            check(h.LEAVE_ALTERNATE not in r.bytes()[mark:],
                  what + ": the restore's output got through a terminal that takes none")


@case
def second_signal_waits_for_the_restore():
    """A second signal while the restore for the first one is under way
    (held up by a terminal that takes no output) does not cut in with a
    restore of its own: the run ends by the first."""
    for first, second in ((signal.SIGTERM, signal.SIGHUP), (signal.SIGHUP, signal.SIGUSR1)):
        what = "signal %d, then %d" % (first, second)
        with run("1993", rows=50, columns=80) as r:
            r.wait_sheet()
            r.stop_output()
            r.kill(first)
            # The settings come back first, before the writes that now wait.
            r.wait_until("the settings put back", r.settings_as_found)
            r.kill(second)
            r.release_output()
            status = r.wait_exit()
            check(h.died_by(status, first), "%s: %s" % (what, h.describe(status)))
            check(r.settings_as_found(), what + ": terminal settings not as found")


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


if __name__ == "__main__":
    sys.exit(main())
