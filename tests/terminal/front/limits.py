#!/usr/bin/env python3
"""Resource limits: stack, memory, open files, file size; each failure
told, the terminal as found.

    limits.py PROGRAM CASE | --list
"""

import os
import signal
import sys
import tempfile

# The harness' compiled form is not written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
import pty_harness as h  # noqa: E402
from front_cases import (  # noqa: E402
    case, check, ends_as_found, exit_code, restored_in_order, run, sanitized, main)
from skipping import NotHere  # noqa: E402


def fault_in_the_key_wait(fault, stderr=None):
    """The shared build of the program with the fault library preloaded:
    `fault` ("overflow", "exit") strikes inside the key wait, the terminal
    taken and the sheet on it. Gives the run, ended, and its status."""
    program = os.environ.get("ZUVUZA_SHARED_PROGRAM")
    shim = os.environ.get("ZUVUZA_FAULT_SHIM")
    if not program or not shim:
        raise NotHere("no shared build and fault library (ZUVUZA_SHARED_PROGRAM, "
                      "ZUVUZA_FAULT_SHIM)")
    env = h.environment(ZUVUZA_FAULT=fault, LD_PRELOAD=shim)
    # The sanitizers' runtime must otherwise be the first library loaded.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                 "verify_asan_link_order=0"]))
    r = h.PtyRun(program, ["1993"], rows=24, columns=80, grows=True, env=env,
                 limits={h.resource.RLIMIT_CORE: 0}, stderr=stderr)
    try:
        r.wait_until("the sheet or the end", lambda: r.status is not None or h.BANNER in r.output)
        status = r.wait_exit()
    except BaseException:
        r.close()
        raise
    return r, status


@case
def stack_overflow():
    """A crash for want of stack, in the screen library among others: the
    emergency restore runs on a stack of its own."""
    # Under AddressSanitizer a stack overflow it meets first is its report,
    # then an abort (abort_on_error) or its exit status 1 (the default).
    crashes = (signal.SIGSEGV, signal.SIGABRT) if sanitized() else (signal.SIGSEGV,)

    def crashed_by(status):
        return (any(h.died_by(status, number) for number in crashes) or
                (sanitized() and h.exited_with(status, 1)))
    crashed = 0
    for kilobytes in (16, 24, 32, 48, 64):
        with run("1993", rows=24, columns=80, grows=True,
                 limits={h.resource.RLIMIT_STACK: kilobytes * 1024}) as r:
            try:
                r.wait_until("the end or the sheet",
                             lambda: r.status is not None or h.BANNER in r.output)
            except h.Failure:
                pass
            if r.status is None:
                r.type(b"x")
            status = r.wait_exit()
            if crashed_by(status):
                crashed += 1
            ends_as_found(r, status, lambda s: h.exited_with(s, 0) or crashed_by(s),
                          what="stack of %d KiB" % kilobytes)
    check(crashed > 0, "no stack limit made the program crash: the case shows nothing")
    # The stack runs out inside the key wait, the terminal taken: restored
    # all the same, from the signal's own stack.
    r, status = fault_in_the_key_wait("overflow")
    with r:
        sheet = r.bytes().find(h.BANNER)
        check(sheet >= 0, "the stack ran out before the sheet was shown")
        restored_in_order(r, max(sheet, 0), b"\x1b[8;24;80t", "overflow in the key wait")
        ends_as_found(r, status, crashed_by, what="overflow in the key wait")


@case
def out_of_memory():
    """Every limit on memory from the one the sheet needs down to where the
    program cannot be loaded: the terminal as found, never terminate; each
    failure told in one line, by the error stop or by the front end."""
    if sanitized():
        raise NotHere("a limit on address space: the sanitizers reserve terabytes of it")

    def attempt(kilobytes):
        r = run("1993", rows=50, columns=80, limits={h.resource.RLIMIT_AS: kilobytes * 1024})
        try:
            r.wait_until("the end or the sheet",
                         lambda: r.status is not None or h.BANNER in r.output)
            if r.status is None:
                r.type(b"x")
            return r, r.wait_exit()
        except BaseException:
            r.close()
            raise

    # The least memory the sheet needs, to a step.
    low, high = 1024, 256 * 1024
    while high - low > 32:
        middle = (low + high) // 2
        r, status = attempt(middle)
        r.close()
        if h.exited_with(status, 0):
            high = middle
        else:
            low = middle
    told = set()
    for kilobytes in range(high, max(high - 2048, 512), -24):
        r, status = attempt(kilobytes)
        what = "%d KiB" % kilobytes
        check(not h.died_by(status, signal.SIGABRT), what + ": ended by terminate")
        # 127: the loader gave up; SIGSEGV: the stack could not grow (before
        # the terminal was touched, or restored on the signal's own stack).
        ends_as_found(r, status, lambda s: any(h.exited_with(s, code) for code in (0, 127, 255))
                      or h.died_by(s, signal.SIGSEGV), 50, 80, what)
        out = r.bytes()
        if h.exited_with(status, 255):
            check(b"zuvuza: " in out or b"Out of memory in module" in out,
                  what + ": status 255 without a word why")
            told.add("ours")
        check(b"line 0, col 0" not in out, what + ": a screen library's own message")
        r.close()
    check("ours" in told, "no limit made the front end run out of memory: the case shows nothing")
    # A library that runs out of memory may call exit() itself, which does
    # not unwind: here, inside the key wait, the terminal taken.
    r, status = fault_in_the_key_wait("exit")
    with r:
        sheet = r.bytes().find(h.BANNER)
        check(sheet >= 0, "exit() came before the sheet was shown")
        restored_in_order(r, max(sheet, 0), b"\x1b[8;24;80t", "exit() in the key wait")
        ends_as_found(r, status, exit_code(3), what="exit() in the key wait")
    # The C++ runtime out of memory calls terminate: the run ends as one
    # without memory does, the terminal given back first.
    errors = tempfile.TemporaryFile()
    r, status = fault_in_the_key_wait("terminate", stderr=errors.fileno())
    with r:
        errors.seek(0)
        said = errors.read()
        restored_in_order(r, max(r.bytes().find(h.BANNER), 0), b"\x1b[8;24;80t",
                          "terminate in the key wait")
        ends_as_found(r, status, exit_code(255), what="terminate in the key wait")
        check(said == b"zuvuza: Out of memory\n",
              "terminate in the key wait: standard error says %r" % said)



def least_memory_for_the_sheet(rows=50, columns=80):
    """The least limit on address space, in KiB to 32, at which the sheet
    shows on a terminal of that size."""
    def shows(kilobytes):
        with run("1993", rows=rows, columns=columns,
                 limits={h.resource.RLIMIT_AS: kilobytes * 1024}) as r:
            r.wait_until("the end or the sheet",
                         lambda: r.status is not None or h.BANNER in r.output)
            if r.status is None:
                r.type(b"x")
            return h.exited_with(r.wait_exit(), 0)
    low, high = 1024, 256 * 1024
    while high - low > 32:
        middle = (low + high) // 2
        if shows(middle):
            high = middle
        else:
            low = middle
    return high


@case
def large_screens_in_little_memory():
    """A terminal of a million cells, at start or grown to it while the
    sheet shows, with little more memory than the 80 x 50 sheet needs: the
    sheet (or the notice), or the one-line message and status 255, the
    terminal as found; never a crash, never a screen library's message."""
    if sanitized():
        raise NotHere("a limit on address space: the sanitizers reserve terabytes of it")
    least = least_memory_for_the_sheet()
    told = 0
    for kilobytes in range(least, least + 3072, 256):
        what = "%d KiB" % kilobytes
        limits = {h.resource.RLIMIT_AS: kilobytes * 1024}
        errors = tempfile.TemporaryFile()
        for grown in (False, True):
            where = "%s, %s" % (what, "grown to 1000 x 1000" if grown else "1000 x 1000 at start")
            size = (50, 80) if grown else (1000, 1000)
            errors.seek(0)
            errors.truncate()
            with run("1993", rows=size[0], columns=size[1], limits=limits,
                     stderr=errors.fileno()) as r:
                r.wait_until("the end or the full screen",
                             lambda: r.status is not None or h.BANNER in r.output or
                             b"Enlarge" in r.output)
                if grown and r.status is None:
                    mark = len(r.bytes())
                    r.resize(1000, 1000)
                    r.wait_until("the end or the sheet anew",
                                 lambda: r.status is not None or
                                 r.output.find(h.BANNER, mark) >= 0)
                if r.status is None:
                    r.type(b"x")
                status = r.wait_exit()
                errors.seek(0)
                said = errors.read()
                check(h.exited_with(status, 0) or h.exited_with(status, 255),
                      where + ": " + h.describe(status))
                if h.exited_with(status, 255):
                    told += 1
                    check(said.startswith(b"zuvuza: ") and said.count(b"\n") == 1,
                          "%s: standard error says %r" % (where, said))
                check(r.settings_as_found(), where + ": terminal settings not as found")
                out = r.bytes()
                if h.ENTER_ALTERNATE in out:
                    check(out.rfind(h.LEAVE_ALTERNATE) > out.rfind(h.ENTER_ALTERNATE),
                          where + ": the alternate screen not left")
    check(told > 0, "no limit made a large screen run out of memory: the case shows nothing")


@case
def small_stack():
    """The stack a terminal program is given at the least (128 KiB: tput and
    less start with it) is enough for the sheet."""
    if sanitized():
        raise NotHere("the sanitizers' frames are larger than the program's own")
    with run("1993", rows=50, columns=80, env=h.environment(TERM="xterm-256color"),
             limits={h.resource.RLIMIT_STACK: 128 * 1024}) as r:
        r.wait_sheet()
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "a stack of 128 KiB")


@case
def descriptor_limits():
    """Any limit on open files, with the terminal on standard input and
    output: the sheet, or a message that names the cause and status 255;
    never a silent run without the screen, never a terminal type blamed."""
    if sanitized():
        raise NotHere("the sanitizers need descriptors of their own")
    env = h.environment(TERM="xterm-256color")
    shown = set()
    for limit in range(3, 9):
        errors = tempfile.TemporaryFile()
        with run("1993", rows=50, columns=80, env=env, stderr=errors.fileno(),
                 limits={h.resource.RLIMIT_NOFILE: limit}) as r:
            r.wait_until("the end or the sheet",
                         lambda: r.status is not None or h.BANNER in r.output)
            sheet = h.BANNER in r.bytes()
            if sheet:
                r.type(b"x")
            status = r.wait_exit()
            errors.seek(0)
            said = errors.read()
            what = "ulimit -n %d" % limit
            if sheet:
                shown.add(limit)
                ends_as_found(r, status, exit_code(0), 50, 80, what)
            else:
                check(h.exited_with(status, 255), "%s: no sheet and %s" % (what, h.describe(status)))
                check(said.startswith(b"zuvuza: ") and b"(Too many open files)" in said and
                      b"nor" not in said and said.count(b"\n") == 1,
                      "%s: standard error says %r" % (what, said))
                check(r.settings_as_found(), what + ": terminal settings not as found")
    check(8 in shown, "not even 8 descriptors show the sheet: %r" % sorted(shown))


@case
def file_size_limit():
    """ulimit -f 0: nothing the terminal needs goes through a file; a write
    to a redirected standard output past the limit is told as the failed
    write it is; SIGXFSZ does not end the run."""
    if sanitized():
        raise NotHere("the sanitizers write their reports to files")
    limits = {h.resource.RLIMIT_FSIZE: 0}
    with run("1993", rows=50, columns=80, limits=limits) as r:
        r.wait_sheet()
        r.kill(signal.SIGXFSZ)  # ignored
        r.type(b"x")
        ends_as_found(r, r.wait_exit(), exit_code(0), 50, 80, "on the terminal")
    with tempfile.TemporaryDirectory(prefix="zuvuza-fsize-") as folder:
        output = os.path.join(folder, "out")
        open(output, "w").close()
        # Standard error a pipe: a file would be under the limit too.
        reading, writing = os.pipe()
        with run("1993", rows=50, columns=80, limits=limits, stderr=writing,
                 stdout=output) as r:
            os.close(writing)
            r.wait_for(b"December")  # the date and the banner go to the file
            r.type(b"x")
            status = r.wait_exit()
            said = os.read(reading, 4096)
            os.close(reading)
            ends_as_found(r, status, exit_code(255), 50, 80, "standard output to a file")
            check(said == b"zuvuza: standard output: File too large\n",
                  "standard output to a file: standard error says %r" % said)


if __name__ == "__main__":
    sys.exit(main())
