#!/usr/bin/env python3
"""Terminal descriptions and what the environment says of the terminal:
odd descriptions from a private TERMINFO, the start-up's modes undone,
Emacs' shell without a type, NO_COLOR.

    descriptions.py PROGRAM CASE | --list
"""

import os
import re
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
from front_cases import case, check, ends_as_found, exit_code, killed_by, run, main  # noqa: E402
from skipping import Missing  # noqa: E402


def compile_description(folder, source):
    """Compiles terminal descriptions with tic into `folder`, a TERMINFO."""
    tic = shutil.which("tic")
    if tic is None:
        raise Missing("tic (Debian: ncurses-bin)")
    path = os.path.join(folder, "source")
    with open(path, "w") as f:
        f.write(source)
    # Its `use=xterm` from the system's database, not from the caller's.
    made = subprocess.run([tic, "-x", "-o", folder, path], env=h.environment(),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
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
        env = h.environment(TERMINFO=folder, TERM="zuvuza-long")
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
        env = h.environment(TERMINFO=folder, TERM="zuvuza-textcup")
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
        env = h.environment(TERMINFO=folder, TERM="zuvuza-fifo")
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
def descriptions_refused_or_taken_without_padding():
    """A string the program formats with numbers that reads a parameter it
    is not given (setaf's second, cup's third) is refused at start with
    the one-line message, nothing sent; padding, even a mandatory delay, is
    stripped from every string and never slept."""
    with tempfile.TemporaryDirectory(prefix="zuvuza-terminfo-") as folder:
        compile_description(folder, (
            "zuvuza-p3setaf|setaf that reads a third parameter,\n"
            "\tsetaf=\\E[3%p1%p3%+%dm, use=xterm-256color,\n"
            "zuvuza-p2setab|setab that reads a second parameter,\n"
            "\tsetab=\\E[4%p2%dm, use=xterm-256color,\n"
            "zuvuza-p3cup|cup that reads a third parameter,\n"
            "\tcup=\\E[%i%p1%d;%p2%d;%p3%dH, use=xterm,\n"
            "zuvuza-p9csr|csr that reads a ninth parameter,\n"
            "\tcsr=\\E[%i%p1%d;%p9%dr, use=xterm,\n"
            "zuvuza-slow|an xterm whose strings ask for delays,\n"
            "\tcup=\\E[%i%p1%d;%p2%dH$<1000/>, clear=\\E[H\\E[2J$<500*/>,\n"
            "\tsgr0=\\E(B\\E[m$<20>, use=xterm,\n"))
        for term, name in (("zuvuza-p3setaf", "setaf"), ("zuvuza-p2setab", "setab"),
                           ("zuvuza-p3cup", "cup"), ("zuvuza-p9csr", "csr")):
            errors = tempfile.TemporaryFile()
            env = h.environment(TERMINFO=folder, TERM=term)
            with run("1993", rows=50, columns=80, env=env, stderr=errors.fileno()) as r:
                status = r.wait_exit()
                errors.seek(0)
                said = errors.read()
                check(h.exited_with(status, 255), "%s: %s" % (term, h.describe(status)))
                want = ("zuvuza: the description of the terminal type '%s' gives %s a parameter "
                        "past the " % (term, name)).encode()
                check(said.startswith(want) and said.endswith(b": it cannot be used\n"),
                      "%s: standard error says %r" % (term, said))
                check(r.bytes() == b"", "%s: the terminal got %r" % (term, r.bytes()[:80]))
                check(r.settings_as_found(), term + ": terminal settings not as found")
        # A delay slept would hold every cursor motion a second: the sheet
        # would not come within the harness' deadline.
        env = h.environment(TERMINFO=folder, TERM="zuvuza-slow")
        with run("1993", rows=50, columns=80, env=env) as r:
            r.wait_sheet()
            check(b"$<" not in r.bytes(), "padding sent to the terminal")
            r.type(b"x")
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "padded strings")


@case
def start_up_modes_undone():
    """What the start-up sets is undone at the end, or not sent at all: no
    meta mode (xterm's smm), which nothing would reset."""
    with run("1993", rows=50, columns=80, env=h.environment(TERM="xterm")) as r:
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80)
        check(b"\x1b[?1034h" not in r.bytes(), "meta mode sent, and never reset")


@case
def emacs_shell_without_a_type():
    """TERM unset inside Emacs' shell: the dumb terminal it is (the one-line
    message, status 255); TERM unset elsewhere keeps the xterm fallback."""
    errors = tempfile.TemporaryFile()
    with run("1993", rows=50, columns=80, stderr=errors.fileno(),
             env=h.environment(INSIDE_EMACS="29.1,comint", TERM="")) as r:
        status = r.wait_exit()
        errors.seek(0)
        said = errors.read()
        check(h.exited_with(status, 255), "inside Emacs: " + h.describe(status))
        check(said.startswith(b"zuvuza: the terminal has no type") and said.count(b"\n") == 1,
              "inside Emacs: standard error says %r" % said)
        check(r.bytes() == b"", "inside Emacs: the terminal got %r" % r.bytes()[:80])
        check(r.settings_as_found(), "inside Emacs: terminal settings not as found")
    with run("1993", rows=50, columns=80, env=h.environment(TERM="")) as r:
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "TERM unset elsewhere")



@case
def no_colour_wanted():
    """NO_COLOR set and not empty: the same sheet without colours; empty, as
    if unset."""
    colour = re.compile(rb"\x1b\[(3|4)[0-7]m|\x1b\[(38|48);[25];")
    for value, coloured in (("1", False), ("", True)):
        with run("1993", rows=50, columns=80, env=h.environment(NO_COLOR=value)) as r:
            r.wait_sheet()
            r.type(b"x")
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "NO_COLOR=%r" % value)
            out = r.bytes()
            check(bool(colour.search(out)) == coloured,
                  "NO_COLOR=%r: colours %s" % (value, "missing" if coloured else "sent"))
            check("╔═".encode() in out and b"December" in out, "NO_COLOR=%r: no sheet" % value)


if __name__ == "__main__":
    sys.exit(main())
