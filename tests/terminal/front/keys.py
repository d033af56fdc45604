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




# The longest the program may wait after an Escape for the rest of a
# sequence: its own delay is 25 ms; ncurses' default is a second.
ESCAPE_WAIT_BOUND_MS = 100


@case
def escape_waits_its_own_delay():
    """Escape alone ends the sheet after the program's own short wait for
    the rest of a sequence, though the environment asks ncurses for ten
    minutes (ESCDELAY). What is judged is the wait the program sleeps in
    after the key (its poll's timeout), not the time it takes to end."""
    if os.uname().machine not in h.SYSCALLS:
        raise NotHere("the number of poll on %s is not known here" % os.uname().machine)
    with run("1993", rows=50, columns=80, env=h.environment(ESCDELAY="600000")) as r:
        r.wait_sheet()
        waits = set()

        def ended_or_waits_long():
            timeout = r.poll_timeout()
            if timeout is not None:
                waits.add(timeout)
            return r.status is not None or max(waits, default=0) > ESCAPE_WAIT_BOUND_MS
        r.type(b"\x1b")
        r.wait_until("the end, or a long wait for the rest of a sequence", ended_or_waits_long)
        if check(max(waits, default=0) <= ESCAPE_WAIT_BOUND_MS,
                 "after Escape the program waits %s ms for more" % sorted(waits)):
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80)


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


def tiocsti_allowed():
    """The program may give a byte it read back to the terminal (TIOCSTI):
    as root, or where the kernel still lets everyone."""
    try:
        with open("/proc/sys/dev/tty/legacy_tiocsti") as f:
            legacy = f.read().strip() != "0"
    except OSError:
        legacy = True
    return legacy or os.geteuid() == 0


@case
def keys_are_taken_whole():
    """Every key's sequence is taken whole, whether the terminal's
    description names it or not, and a terminal's answer is no key: what was
    typed after the key that ends the sheet, and only that, stays for the
    shell."""
    cases = [
        ("xterm", b"\x1b[29~", "Menu"),
        ("xterm", b"\x1b[25~", "F13"),
        ("xterm", b"\x1b[32~", "F21"),
        ("xterm-256color", b"\x1b[57376u", "kitty's F13"),
        ("xterm-256color", b"\x1b[97;5u", "kitty's Ctrl+A"),
        ("linux", b"\x1bOP", "an xterm's F1 under TERM=linux"),
        ("linux", b"\x1b[[A", "the console's F1"),
        ("xterm", b"\x1b[1;5A", "Ctrl+Up"),
        ("xterm", b"\x1b[1;2R", "Shift+F3, which an xterm's description names"),
        ("xterm", b"\x1bx", "Alt+X"),
        ("vt100", b"\x1b[15;3~", "Alt+F5 on a vt100"),
        ("xterm", b"\x1b[?64;1;2cx", "device attributes, then a key"),
        ("xterm", b"\x1bP>|xterm(390)\x1b\\x", "a version, then a key"),
        ("xterm", b"\x1b[Ix", "focus, then a key"),
        ("xterm", b"\x1b[<0;10;5Mx", "a mouse click's report, then a key"),
    ]
    for term, key, what in cases:
        with run("1993", rows=50, columns=80, keep_left=True,
                 env=h.environment(TERM=term)) as r:
            r.wait_sheet()
            r.type(key + b"pwd\r")
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, what)
            check(r.left == b"pwd\r", "%s (%s): left for the shell %r" % (what, term, r.left))


@case
def a_character_begun_ends_the_sheet():
    """A lone Escape is the Escape key, and a UTF-8 lead byte with nothing
    after it (what a Latin-1 terminal sends for é) the key '?', once nothing
    follows within a short wait; what is typed later is the shell's. A byte
    that breaks the character also ends the sheet as '?', and stays for the
    shell where the system lets a program give it back."""
    for typed in (b"\x1b", b"\xe9", b"\xe2\x95"):
        with run("1993", rows=50, columns=80, keep_left=True) as r:
            r.wait_sheet()
            r.type(typed)
            status = r.wait_exit()
            ends_as_found(r, status, exit_code(0), 50, 80, repr(typed))
            check(r.left == b"", "%r: left for the shell %r" % (typed, r.left))
    broken = b"xls\r" if tiocsti_allowed() else b"ls\r"
    for typed in (b"\xc3xls\r", b"\xe2\x95xls\r"):
        with run("1993", rows=50, columns=80, keep_left=True) as r:
            r.wait_sheet()
            r.type(typed)
            ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, repr(typed))
            check(r.left == broken, "%r: left for the shell %r, not %r" % (typed, r.left, broken))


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
                          env=h.environment(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if not os.path.isdir(os.path.join(directory, "en_US.ISO-8859-1")):
        raise Missing("a Latin-1 locale: localedef said %r" % made.stdout[-200:])
    return directory


def locale_env(**variables):
    """The environment with no locale variable but those given."""
    return h.environment(**dict({"LANG": None}, **variables))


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
