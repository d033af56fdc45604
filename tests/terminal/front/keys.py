#!/usr/bin/env python3
"""What is typed: raw mode and the signal keys, the key that ends the sheet
taken alone, keys from a pipe, a Latin-1 terminal and bytes that are no
UTF-8.

    keys.py PROGRAM CASE | --list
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
from skipping import Missing, NotHere  # noqa: E402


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
def typed_ahead_stays_for_the_shell():
    """The key that ends the sheet is taken alone: what was typed after it,
    in the same burst, is left for whoever reads the terminal next."""
    for burst, left in ((b"xecho ok\r", b"echo ok\r"), (b"q" + b"y" * 2000, b"y" * 2000),
                        ("é".encode() + b"ls\r", b"ls\r")):
        with run("1993", rows=50, columns=80, keep_left=True) as r:
            r.wait_sheet()
            r.type(burst)
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, repr(burst[:12]))
            check(r.left == left, "%r: left for the shell %r, not %r" %
                  (burst[:12], (r.left or b"")[:40], left[:40]))


@case
def typed_before_the_start_is_a_key():
    """Keys typed while the shell starts the program (still in cooked mode)
    are not thrown away when raw mode is set: the first ends the sheet at
    once, the rest stays for the shell."""
    if os.uname().machine not in h.SYSCALLS:
        raise NotHere("the number of ppoll on %s is not known here" % os.uname().machine)
    for typed, left in ((b"x", b""), (b"qls", b"ls")):
        with run("1993", rows=50, columns=80, keep_left=True, typed_ahead=typed) as r:
            # Ended, or asleep in the key wait (ppoll without a timeout).
            r.wait_until("the end or the key wait", lambda: r.status is not None or (
                (r.sleeping_in("ppoll") or [0, 0, 1])[2] == 0))
            if not check(r.status is not None, "%r: thrown away, the sheet waits" % typed):
                r.type(b"x")
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, repr(typed))
            check(r.left == left, "%r: left for the shell %r, not %r" % (typed, r.left, left))


@case
def cursor_key_typed_ahead_taken_whole():
    """A cursor key's sequence (xterm's down key in keypad mode, Esc O B, or
    Esc [ B) is one key: it ends the sheet whole, and only what follows it
    is left for the shell."""
    for burst, left in ((b"\x1bOBpwd\r", b"pwd\r"), (b"\x1b[Bpwd\r", b"pwd\r"),
                        (b"\x1bOA", b"")):
        with run("1993", rows=50, columns=80, keep_left=True) as r:
            r.wait_sheet()
            r.type(burst)
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, repr(burst))
            check(r.left == left, "%r: left for the shell %r, not %r" % (burst, r.left, left))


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


if __name__ == "__main__":
    sys.exit(main())
