#!/usr/bin/env python3
"""Runs a test program as from an interactive shell: on a terminal of its
own (a pseudo-terminal, cooked as a shell leaves it, the program in its
foreground) instead of the caller's. Whatever the program's children do,
that terminal must be as found at the end: settings and size.

    on_a_terminal.py PROGRAM [ARGUMENT...]

Exit status 0 when the program passed and left the terminal as found.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_harness as h  # noqa: E402

# Bound on the whole run: a test program's own cases, on a loaded machine.
RUN_DEADLINE = 240.0


def main():
    if len(sys.argv) < 2:
        print("usage: on_a_terminal.py PROGRAM [ARGUMENT...]")
        return 2
    with h.PtyRun(sys.argv[1], sys.argv[2:], rows=24, columns=80) as r:
        status = r.wait_exit(deadline=RUN_DEADLINE)
        sys.stdout.write(r.bytes().decode(errors="replace"))
        if not (r.settings_as_found() and r.size() == (24, 80)):
            print("FAIL: the terminal was left changed: local flags %#o (found %#o), size %s" %
                  (r.local_flags(), r.cooked[3], r.size()))
            return 1
    if not h.exited_with(status, 0):
        print("FAIL: %s" % h.describe(status))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
